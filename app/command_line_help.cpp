/*
 * Keeps the help text of the options and prints it in two columns, name with placeholder on the
 * left and description on the right. The texts are apart from the option table that does the
 * parsing, and only the names and their order tie the two together. An option added to one
 * therefore needs a row at the same place in the other.
 */
#include "app/command_line_help.h"

namespace {

// The placeholder is empty for options that take no value. Ranges in the texts repeat limits set
// in the parser, such as 0..4 for "--texture-detail" or the one second behind "up to 1000", so a
// changed limit has to be changed here as well.
const OptionHelp option_help[] = {
    {"--fugly", "", "draw with flat shading"},
    {"--nosound", "", "open no audio device: the game runs silent"},
    {"--novertexarrays", "", "draw models without vertex arrays"},
    {"--learn", "", "let the autopilot keep the racing lines it learns (written to the home folder)"},
    {"--nolearn", "", "do not keep learned racing lines (the default)"},
    {"--nommx", "", "behave as on a processor without MMX"},
    {"--debug", "", "write more to the log"},
    {"--super-debug", "", "write still more to the log"},
    {"--practice", "", "every autopilot rider rides the steady test personality"},
    {"--warp", "", "run races at a hundred steps a frame, one after another, unattended"},
    {"--texture-detail", "N", "coarser model and ground textures: N detail levels fewer (0..4)"},
    {"--ground-texture-detail", "N", "coarser ground textures: N detail levels fewer (0..4)"},
    {"--roostfrequency", "N", "how much dirt the wheels throw (0..1000)"},
    {"--erode", "X", "how deep the wheels cut ruts into the ground (0..100, 0 off)"},
    {"--detail", "X", "the ground's level-of-detail tolerance (smaller is finer)"},
    {"--max-detail-distance", "X", "accepted for old scripts; does nothing"},
    {"--lod-scale", "X", "scale of the model level-of-detail distances"},
    {"--lod-bias", "X", "bias of the model level-of-detail choice"},
    {"--lock-fps", "N", "advance exactly 1/N s of race per frame drawn (for recordings)"},
    {"--fake-lag", "MS", "online: delay every packet by MS milliseconds (up to 1000)"},
    {"--fake-loss", "PERCENT", "online: drop that share of the packets (0..100)"},
    {"--record-audio", "FILE", "mix the sound into FILE (raw unsigned 8-bit stereo, 88320 Hz) instead of playing it"},
    {"--record-video", "", "write every frame drawn to standard output as a binary PPM (P6) picture"},
    {"--rotate-lineup", "N", "after each Start, move every gate's rider N gates on"},
    {"--editor", "", "enable the track editor (Tab from the on-bike view)"},
    {"--hidden-pause", "", "do not show \"Paused\" while paused"},
    {"--hidden-hud", "", "draw no HUD"},
    {"--bikes", "ANY", "accepted for old scripts; does nothing"},
    {"--width", "N", "window width in the Windowed video mode"},
    {"--height", "N", "window height in the Windowed video mode"},
    {"--depth", "N", "colour depth in bits asked of the window"},
    {"--draw-fps", "0|1", "show the frame rate"},
    {"--draw-time", "0|1", "show the race time"},
    {"--draw-ping", "0|1", "show the ping to the server"},
    {"--draw-render-stats", "0|1", "show the drawing statistics"},
    {"--accurate-skip", "", "seek forward in demos step by step, exactly"},
    {"--track", "FOLDER", "start on that track, a race of one autopilot rider running behind the menu"},
    {"--connect", "HOST[:PORT]", "race online on that server (port 19800 by default)"},
    {"--password", "TEXT", "the server's password"},
    {"--chase-center", "X,Y,Z", "the point on the bike the chase camera looks at (feet; 0,2.52,0.52)"},
    {"--open-home", "", "open the home folder in the desktop's file browser and end"},
    {"--glfinish", "", "wait for the graphics card at the end of every frame"},
    {"--print-orientation", "", "print the on-bike camera's position and the bike's axes every frame"},
    {"--help", "", "print this list and end"},
    {"--version", "", "print the build stamp and end"},
};

}  // namespace

// The index runs as in command_line_option_name, so the same number gives the same option in both.
// The result points into the static table: it stays valid and is not the caller's to free.
const OptionHelp *command_line_option_help(int index) {
  int count = (int)(sizeof option_help / sizeof option_help[0]);
  return index >= 0 && index < count ? &option_help[index] : nullptr;
}

// Writes to the stream it is given; "--help" passes standard output.
void command_line_print_help(FILE *out) {
  fprintf(out, "usage: dorvane [option]... [demo file]\n");
  fprintf(out, "An option with a value takes it as the next argument or after \"=\"; \"--\" ends the options.\n");
  for (const OptionHelp &help : option_help) {
    char left[64];
    // Name and placeholder are joined first so that the padding below applies to both together.
    // The space between them is left out when there is no placeholder. snprintf cuts anything over
    // 63 characters instead of overrunning the buffer.
    snprintf(left, sizeof left, "%s%s%s", help.name, help.value[0] ? " " : "", help.value);
    // The width of 30 is a minimum: a longer left side would not be cut but would push its
    // description out of line. The widest row, "--ground-texture-detail N", has 25 characters.
    fprintf(out, "  %-30s %s\n", left, help.text);
  }
}
