// The console page: one input line whose finished lines are chat for the
// server or commands introduced by "/" or "\", with a history of earlier
// lines and a scroll back through the message ring.
#pragma once

#include "gfx/widget.h"

struct SliderWidget;

enum {
  CONSOLE_INPUT_MAX = 119,
  CONSOLE_HISTORY_LINES = 100,
  CONSOLE_HISTORY_BYTES = 120,
  CONSOLE_SCROLL_MAX = 950,
};

extern TextFieldWidget console_input;
// Line 0 is the one being written while older lines are browsed; lines
// 1 .. count - 1 are earlier lines, newest first.
extern char console_history[CONSOLE_HISTORY_LINES][CONSOLE_HISTORY_BYTES];
extern int console_history_count;
extern int console_history_position;
extern int console_scroll;     // ring lines the page is scrolled back
extern double chat_last_time;  // game_clock of the last chat let through

// What the commands reach in the game shell, which lives above this
// library and fills the record in at start-up. A null entry makes its
// commands do nothing.
struct ConsoleShell {
  SliderWidget *field_of_view;
  int *spy;
  int *draw_fps;
  int *draw_time;
  int *draw_ping;
  int *billboard_lookahead;
  int *message_lines;
  int *draw_render_stats;
  int *track_reload_requested;
  int *frame_time_histogram;  // 8 buckets
  int *viewed_slot;
  // 1 when the named setup was read, or written whole.
  int (*read_setup)(const char *argument);
  int (*write_setup)(const char *argument);
  // The player's setup pushed into the viewed bike when it is the player's.
  void (*apply_setup)(void);
  // The render statistics' kept maxima start again.
  void (*render_stats_reset)(void);
  // The track list's display name of a folder, or null.
  const char *(*track_long_name)(const char *folder);
};
extern ConsoleShell console_shell;

// One key press for the console page; Esc never arrives here.
void console_key(int key);
// 1 when the line was used (the caller clears it and keeps it in the
// history), 0 when it stays in the input line.
int console_execute(const char *line);
// A line that is not a command: sent to the server, 1 when used.
int console_chat(const char *line);
// The "sendfile" command with its whole line.
void console_send_file(const char *line);

// Input, history, scroll and flood clock back to their start; tests.
void console_input_reset(void);
