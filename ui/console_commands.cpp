/*
 * Runs the console's slash commands and hands other lines to console_chat. console_execute walks
 * the commands table in order, match finds the text behind the command word, and the row's
 * function receives it. The functions change simulation globals or go through console_shell, whose
 * entries they test for null before use. Their result goes back to the caller: 1 uses the line up,
 * even when the message reports a failure, and 0 leaves it in the input.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/rider_record.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/vec.h"
#include "net/net.h"
#include "net/reliable.h"
#include "race/demo.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/camera.h"
#include "sound/engine_sound.h"
#include "track/track.h"
#include "ui/camera_keys.h"
#include "ui/console.h"

namespace {

// An exact row allows nothing after its word, not even a space. A prefix row takes whatever
// follows, so "bbopt50" works like "bbopt 50". A word row skips leading space and needs a space or
// the end after its word.
enum Match { MATCH_EXACT, MATCH_PREFIX, MATCH_WORD };

// The bounds a typed number must keep; beyond them the value is refused.
constexpr int BILLBOARD_LOOKAHEAD_MAX = 1000;
constexpr int MESSAGE_LINES_MAX = 100;
constexpr int TRACK_INFO_NAME_BYTES = 1100;

// arguments points just behind the matched word, leading space included; line is the whole typed
// line with its slash, which only send_file reads.
struct ConsoleCommand {
  const char *word;
  Match match;
  // 1 when the line was used.
  int (*run)(const char *arguments, const char *line);
};

const char *skip_space(const char *text) {
  while (isspace((unsigned char)*text)) text++;
  return text;
}

void say_toggle(const char *what, int *flag) {
  *flag = !*flag;
  console_messagef("%.60s %s", what, *flag ? "ON" : "OFF");
}

// A null flag is left alone without a message, and the line still counts as used.
int toggle(const char *what, int *flag) {
  if (flag) say_toggle(what, flag);
  return 1;
}

// Null when the shell gave no slot pointer, the slot is out of range or it has no rider. A
// non-null result therefore also proves that console_shell.viewed_slot can be read.
RiderRecord *viewed_bike(void) {
  if (!console_shell.viewed_slot) return nullptr;
  int slot = *console_shell.viewed_slot;
  return slot >= 0 && slot < MAX_RIDERS ? riders[slot] : nullptr;
}

int save_track_info(const char *, const char *) {
  if (!track_dir) return 1;
  // The file is named after the folder: only a folder the scan found (and
  // so passed the name check) may name it.
  const char *long_name = console_shell.track_long_name ? console_shell.track_long_name(track_dir) : nullptr;
  if (!long_name) {
    console_messagef("Track info not saved: \"%s\" is not in the track list", track_dir);
    return 1;
  }
  char name[TRACK_INFO_NAME_BYTES];
  // snprintf returns the length it needed, so a result of at least the buffer size means the name
  // was cut; nothing is opened under a shortened name.
  int n = snprintf(name, sizeof name, "@%s.trackinfo", track_dir);
  if (n < 0 || (size_t)n >= sizeof name) return 1;
  FileStream *stream = fs_open(name, "wb");
  if (!stream) return 1;
  fs_printf(stream, "dir=%s\n", track_dir);
  fs_printf(stream, "longname=%s\n", long_name);
  fs_printf(stream, "firstlap=%d\n", gate_sequence_first_lap);
  fs_printf(stream, "normallap=%d\n", gate_sequence_lap);
  fs_printf(stream, "gatecount=%d\n", start_gate_count);
  fs_printf(stream, "hash=");
  // Two digits per byte with a leading zero, so 0x0a is written as "0a" and the hash has a fixed
  // length.
  for (uint8_t byte : track_digest) fs_printf(stream, "%02x", byte);
  fs_printf(stream, "\n");
  fs_close(stream);
  console_messagef("Track info saved to %s.trackinfo", track_dir);
  return 1;
}

// Unlike the toggles this only switches the display on; running it again just repeats the reset.
int render_stats(const char *, const char *) {
  if (console_shell.draw_render_stats) *console_shell.draw_render_stats = 1;
  if (console_shell.render_stats_reset) console_shell.render_stats_reset();
  return 1;
}

int toggle_spy(const char *, const char *) { return toggle("Spy mode", console_shell.spy); }
int toggle_keycam(const char *, const char *) { return toggle("Keycam mode", &keycam_mode); }
int toggle_fps(const char *, const char *) { return toggle("FPS display", console_shell.draw_fps); }
int toggle_time(const char *, const char *) { return toggle("Time display", console_shell.draw_time); }
int toggle_ping(const char *, const char *) { return toggle("Ping display", console_shell.draw_ping); }

// A typed count inside 0..max; anything else is refused with a line.
int bounded_count(const char *text, int max, int *value) {
  int v;
  // Text without a number fails silently and leaves *value alone, so a bare "bbopt" or
  // "messagelines" only reports the current setting.
  if (sscanf(text, "%d", &v) != 1) return 0;
  if (v < 0 || v > max) {
    console_messagef("The value must be from 0 to %d", max);
    return 0;
  }
  *value = v;
  return 1;
}

int billboard_window(const char *arguments, const char *) {
  if (!console_shell.billboard_lookahead) return 1;
  bounded_count(arguments, BILLBOARD_LOOKAHEAD_MAX, console_shell.billboard_lookahead);
  // Prints the value in force whether or not the new one was taken: "bbopt 2000" shows the bounds
  // message and then the unchanged window.
  console_messagef("Billboard optimization window is now %d", *console_shell.billboard_lookahead);
  return 1;
}

int pipe(const char *arguments, const char *) {
  RiderRecord *bike = viewed_bike();
  if (!bike) return 0;
  const char *class_name = bike_get_class_name(bike);
  // The class picks the starting values; a bike without a class name gets the second set.
  int four_stroke = class_name && (strcmp(class_name, "250f") == 0 || strcmp(class_name, "450f") == 0);
  float length = four_stroke ? 5.0f : 1.75f, spread = four_stroke ? 0.9182072f : 0.3f;
  float gain = four_stroke ? -0.85f : -0.75f;
  int first = 0, last = 15;
  // sscanf stops at the first item it cannot read and leaves the rest at their defaults: "pipe 3
  // 0.5" on a 450f gives length 3, spread 0.5, gain -0.85, first 0 and last 15.
  sscanf(arguments, "%f %f %f %d %d", &length, &spread, &gain, &first, &last);
  // Typed numbers never reach the delay arithmetic unless finite.
  if (!std::isfinite(length) || !std::isfinite(spread) || !std::isfinite(gain)) {
    console_message("Pipe values must be finite numbers");
    return 1;
  }
  // viewed_bike found a rider, so the slot pointer is set and its value lies within 0 ..
  // MAX_RIDERS - 1.
  engine_sound_set_pipe(&engine_sounds[*console_shell.viewed_slot].profile, length, spread, gain, first, last);
  console_message("Pipe updated");
  return 1;
}

// Sets only the name, and only while a recording is running outside time trial; no file is touched
// here.
int name_demo(const char *arguments, const char *) {
  if (time_trial_mode || !demo_writer) {
    console_message("Not currently recording a demo");
    return 1;
  }
  const char *word = skip_space(arguments);
  size_t length = 0;
  while (word[length] && !isspace((unsigned char)word[length])) length++;
  // The 8 is the seven characters of ".dvdemo" plus the terminating null, counted even when the
  // suffix was typed. It also guarantees that the copy into name below fits.
  if (length + 8 > sizeof demo_save_name) {
    console_message("Name too long");
    return 1;
  }
  char name[sizeof demo_save_name];
  memcpy(name, word, length);
  name[length] = 0;
  // The recording is written under this name: it must stay a plain file
  // name of the home folder.
  if (!fs_name_ok(name)) {
    console_messagef("Bad demo name \"%s\"", name);
    return 1;
  }
  // "run" becomes "run.dvdemo", while "run.dvdemo" stays as typed. The length test comes first,
  // because a shorter word would put the comparison before the start of name.
  int has_suffix = length >= 7 && strcmp(name + length - 7, ".dvdemo") == 0;
  // The length check above leaves room for the suffix.
  int written = snprintf(demo_save_name, sizeof demo_save_name, "%s%s", name, has_suffix ? "" : ".dvdemo");
  if (written < 0 || (size_t)written >= sizeof demo_save_name) {
    demo_save_name[0] = 0;
    console_message("Name too long");
    return 1;
  }
  console_message("Demo name updated");
  return 1;
}

int camera_angle(const char *arguments, const char *) {
  if (!viewed_bike()) return 0;
  float yaw, pitch;
  if (sscanf(arguments, "%f %f", &yaw, &pitch) != 2 || !std::isfinite(yaw) || !std::isfinite(pitch)) {
    console_message("Usage: camangle <yaw> <pitch>");
    return 1;
  }
  free_camera.yaw_rate = free_camera.pitch_rate = 0;
  // Typed in degrees and kept in radians, as camera_add_keyframe expects: 90 becomes 1.5708.
  free_camera.yaw = (float)(yaw * PI / 180);
  free_camera.pitch = (float)(pitch * PI / 180);
  console_message("Camera aimed");
  return 1;
}

int field_of_view(const char *arguments, const char *) {
  // A missing slider and a refused value both end in the usage message.
  if (console_shell.field_of_view && widget_slider_set(console_shell.field_of_view, arguments)) {
    console_message("fov set");
  } else {
    console_message("Usage: fov <degrees>");
  }
  return 1;
}

// Prints the eight counters and zeroes them, so each call covers the time since the previous one.
int frame_histogram(const char *, const char *) {
  int *buckets = console_shell.frame_time_histogram;
  if (!buckets) return 1;
  char text[128];
  size_t used = 0;
  for (int i = 0; i < 8; i++) {
    // The labels halve from bucket to bucket: bucket 0 prints as "128=", bucket 7 as "1=".
    int n = snprintf(text + used, sizeof text - used, "%d=%d ", 128 >> i, buckets[i]);
    // snprintf reports the length it wanted, which can exceed what fitted. Adding at most the free
    // space less one keeps used at 127 or below, so the next call still has room for its
    // terminating null.
    if (n > 0) used += (size_t)n < sizeof text - used ? (size_t)n : sizeof text - used - 1;
    buckets[i] = 0;
  }
  console_message(text);
  return 1;
}

int force_reload(const char *, const char *) {
  if (console_shell.track_reload_requested) *console_shell.track_reload_requested = 1;
  console_message("Track will be reloaded on next restart");
  return 1;
}

int read_setup(const char *arguments, const char *) {
  // A missing callback counts as a failed read.
  int read = console_shell.read_setup && console_shell.read_setup(arguments);
  console_message(read ? "Setup updated" : "Error reading setup");
  net_rider_info_dirty = 1;
  if (console_shell.apply_setup) console_shell.apply_setup();
  return 1;
}

int write_setup(const char *arguments, const char *) {
  if (console_shell.write_setup && console_shell.write_setup(arguments)) console_message("Setup written");
  return 1;
}

int add_key(const char *, const char *) {
  camera_add_keyframe();
  console_message("Keyframe added");
  return 1;
}

int delete_key(const char *, const char *) {
  camera_delete_keyframe();
  console_message("Keyframe deleted");
  return 1;
}

int clear_keys(const char *, const char *) {
  // Dropping the count is enough; the array keeps its storage for later keys.
  camera_keys.count = 0;
  console_message("Keyframes cleared");
  return 1;
}

int list_keys(const char *, const char *) {
  camera_list_keyframes();
  return 1;
}

// Gets the whole line because console_send_file skips the command word itself.
int send_file(const char *, const char *line) {
  console_send_file(line);
  return 1;
}

int message_line_count(const char *arguments, const char *) {
  if (!console_shell.message_lines) return 1;
  bounded_count(arguments, MESSAGE_LINES_MAX, console_shell.message_lines);
  console_messagef("Maximum showing messages is now %d", *console_shell.message_lines);
  return 1;
}

// Rows match in this order, so a longer word must come before a prefix
// row that would take it.
const ConsoleCommand commands[] = {
    {"savetrackinfo", MATCH_EXACT, save_track_info},
    {"renderstats", MATCH_EXACT, render_stats},
    {"togglespy", MATCH_EXACT, toggle_spy},
    {"bbopt", MATCH_PREFIX, billboard_window},
    {"pipe", MATCH_PREFIX, pipe},
    {"namedemo", MATCH_PREFIX, name_demo},
    {"camangle", MATCH_PREFIX, camera_angle},
    {"fov", MATCH_PREFIX, field_of_view},
    {"fpshist", MATCH_PREFIX, frame_histogram},
    {"forcereload", MATCH_EXACT, force_reload},
    {"readsetup", MATCH_PREFIX, read_setup},
    {"writesetup", MATCH_PREFIX, write_setup},
    {"addkey", MATCH_EXACT, add_key},
    {"deletekey", MATCH_EXACT, delete_key},
    {"rmkey", MATCH_EXACT, delete_key},
    {"clearkeys", MATCH_EXACT, clear_keys},
    {"listkeys", MATCH_EXACT, list_keys},
    {"togglekeycam", MATCH_EXACT, toggle_keycam},
    {"togglefps", MATCH_EXACT, toggle_fps},
    {"toggletime", MATCH_EXACT, toggle_time},
    {"toggleping", MATCH_EXACT, toggle_ping},
    {"sendfile", MATCH_WORD, send_file},
    {"messagelines", MATCH_WORD, message_line_count},
};

// The arguments of a matching row, or null.
const char *match(const ConsoleCommand *command, const char *text) {
  size_t n = strlen(command->word);
  switch (command->match) {
    case MATCH_EXACT: return strcmp(text, command->word) == 0 ? text + n : nullptr;
    case MATCH_PREFIX: return strncmp(text, command->word, n) == 0 ? text + n : nullptr;
    case MATCH_WORD: {
      // "/ messagelines 5" matches despite the space, while "messagelines5" does not, because a
      // digit follows the word directly.
      const char *at = skip_space(text);
      if (strncmp(at, command->word, n) != 0) return nullptr;
      return at[n] == 0 || isspace((unsigned char)at[n]) ? at + n : nullptr;
    }
  }
  return nullptr;
}

// Slashes and spaces fail this test, so a name cannot lead into another folder. The cast matters
// because isalnum is undefined for negative char values.
int name_character_ok(char c) { return isalnum((unsigned char)c) || c == '_' || c == '.'; }

}  // namespace

int console_execute(const char *line) {
  if (line[0] != '/' && line[0] != '\\') return console_chat(line);
  const char *text = line + 1;
  for (const ConsoleCommand &command : commands) {
    // The first matching row decides: when its function returns 0, no later row is tried.
    const char *arguments = match(&command, text);
    if (arguments) return command.run(arguments, line);
  }
  // An unknown command stays in the input line for correction, without a message.
  return 0;
}

void console_send_file(const char *line) {
  const char *name = skip_space(line);
  while (*name && !isspace((unsigned char)*name)) name++;
  name = skip_space(name);
  // The name runs to the end of the line, so a second word or a trailing space is refused here.
  for (const char *c = name; *c; c++) {
    if (!name_character_ok(*c)) {
      console_message("Filename may only contain alphanumeric characters, '_' or '.'");
      return;
    }
  }
  // The name must fit the buffer together with its "@outgoing/" folder and the terminating null.
  if (strlen("@outgoing/") + strlen(name) + 1 > sizeof send_file_name_command) {
    console_message("Filename too long");
    return;
  }
  // Read before net_send_file, which may replace the stream.
  int was_sending = send_file_stream != nullptr;
  // The file sender refuses names that fail the name check ("", "." and
  // ".."), the offline case and files that do not open, each with its line.
  if (!net_send_file(name)) return;
  if (was_sending) console_message("Stopping previous transfer");
  console_message("Sending file");
}
