// The command line: the option matcher, the option table, and the globals the
// options set for the rest of the game.
#pragma once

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

extern const char *command_line_demo;
extern const char *connect_address;
extern const char *server_password;
extern const char *start_track_name;  // "--track", or null
extern const char *record_audio_name;

extern int editor_enabled;
extern int learn_lines;
extern int verbose;
extern int draw_immediate;
extern int flat_shading;
extern int practice_mode;
extern int has_mmx;
extern int accurate_skip;
extern int print_orientation;
extern int rotate_lineup;
extern int fake_loss_percent;
extern float fake_lag_seconds;
extern int draw_render_stats;
extern int nosound;

// Derived from the graphics settings; the options override them.
extern float ground_lod_tolerance;
extern int ground_texture_min_level;
extern int texture_reduce_levels;
extern int roost_frequency;
extern float erosion_amount;
extern float model_lod_scale;
extern float model_lod_bias;
