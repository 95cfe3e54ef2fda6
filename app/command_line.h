// The command line: the option matcher, the option table, and the globals the
// options set for the rest of the game.
#pragma once

#include "autopilot/lines.h"  // learn_lines
#include "bike/roost.h"
#include "bike/ruts.h"
#include "gfx/settings.h"        // the graphics globals the options override
#include "gfx/span_blend.h"      // has_mmx
#include "net/net.h"             // connect_address, server_password, fake_lag_seconds, fake_loss_percent
#include "platform/vorl_log.h"   // verbose
#include "race/demo.h"           // command_line_demo
#include "render/render_init.h"  // flat_shading

struct MainLoopState;

struct OptionCursor {
  int remaining;
  char **next;
  int stopped;  // "--" seen: nothing after it is an option
};

// 1 when the cursor's next argument is the option (consumed); value_place is
// null for an option without a value, else it receives the value (null when
// the option was the last argument).
int option_match(OptionCursor *cursor, const char *option, const char **value_place);

// Applies every option to the globals and the loop state. -1 to go on, or the
// exit status the program must end with (after printing why).
int command_line_parse(int argc, char **argv, MainLoopState *state);

// "--help" and "--version" print their answer before anything starts, so
// they open no log and need no data: the exit status 0 once one was
// answered, else -1. The arguments are walked as the parse walks them, so a
// value that happens to read "--help" stays a value.
int command_line_answer_info(int argc, char **argv);

// The option names in the order they are tried, null past the last.
const char *command_line_option_name(int index);

extern const char *start_track_name;  // "--track", or null
extern const char *record_audio_name;

extern int editor_enabled;
extern int practice_mode;
extern int accurate_skip;
extern int print_orientation;
extern int rotate_lineup;
extern int draw_render_stats;
extern int nosound;

// Derived from the graphics settings; the options override them.
