/*
 * Holds the console's input line and the history recalled into it. Enter passes the line to
 * console_execute, and a nonzero result moves it into the history and clears the input; up and
 * down browse, the page keys scroll, and other keys go to the text widget.
 * console_history_position names the history line that the input buffer currently stands for.
 */
#include "ui/console.h"

#include <cstdio>
#include <cstring>

namespace {

char input_text[CONSOLE_INPUT_MAX + 1];

void history_set(int line, const char *text) { snprintf(console_history[line], CONSOLE_HISTORY_BYTES, "%s", text); }

// The text must not point into input_text, which is cleared before the copy.
void input_set(const char *text) {
  memset(input_text, 0, sizeof input_text);
  snprintf(input_text, sizeof input_text, "%s", text);
  console_input.cursor = (int)strlen(input_text);
}

// Browsing stores the line being left, so an edit of an old line survives.
void browse(int delta) {
  history_set(console_history_position, input_text);
  int position = console_history_position + delta;
  // The count is at least 1, so both clamps together give a valid index; at either end the same
  // line is loaded again.
  if (position > console_history_count - 1) position = console_history_count - 1;
  if (position < 0) position = 0;
  console_history_position = position;
  input_set(console_history[position]);
}

void keep_finished_line(void) {
  history_set(0, input_text);
  console_history_count++;
  if (console_history_count > CONSOLE_HISTORY_LINES) console_history_count = CONSOLE_HISTORY_LINES;
  // Copied from the oldest down, so no line is overwritten before it has moved; once 100 lines are
  // held, the oldest drops out.
  for (int k = console_history_count - 1; k >= 1; k--)
    memcpy(console_history[k], console_history[k - 1], CONSOLE_HISTORY_BYTES);
  console_history[0][0] = 0;
  input_set("");
  console_history_position = 0;
}

}  // namespace

TextFieldWidget console_input = {"> ", CONSOLE_INPUT_MAX, input_text, 0, 1, {0, 0, 0, 0}};
char console_history[CONSOLE_HISTORY_LINES][CONSOLE_HISTORY_BYTES];
int console_history_count = 1;
int console_history_position = 0;
int console_scroll = 0;
double chat_last_time = 0.0;
ConsoleShell console_shell;

void console_key(int key) {
  if ((ui_keys.enter && key == ui_keys.enter) || (ui_keys.keypad_enter && key == ui_keys.keypad_enter)) {
    if (console_execute(input_text)) keep_finished_line();
  } else if (ui_keys.up && key == ui_keys.up) {
    browse(1);
  } else if (ui_keys.down && key == ui_keys.down) {
    browse(-1);
  } else if (ui_keys.page_up && key == ui_keys.page_up) {
    if (console_scroll < CONSOLE_SCROLL_MAX) console_scroll++;
  } else if (ui_keys.page_down && key == ui_keys.page_down) {
    if (console_scroll > 0) console_scroll--;
  } else {
    widget_text_key(&console_input, key);
  }
}

void console_input_reset(void) {
  input_set("");
  memset(console_history, 0, sizeof console_history);
  console_history_count = 1;
  console_history_position = 0;
  console_scroll = 0;
  chat_last_time = 0.0;
}
