#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/game_clock.h"
#include "platform/vorl_log.h"

char console_ring[CONSOLE_LINES][CONSOLE_LINE_BYTES];
int console_ring_next = 0;
int console_visible = 0;
double console_expire = 0.0;

namespace {

int default_line_limit() { return 5; }

int (*line_limit_source)(void) = default_line_limit;

}  // namespace

void console_set_line_limit_source(int (*source)(void)) { line_limit_source = source ? source : default_line_limit; }

int console_message(const char *text) {
  size_t length = strlen(text);
  const char *reset = strchr(text, 27) ? "\033[0m" : "";
  if (length > 0 && text[length - 1] == '\n') {
    vorl_log("%s%s", text, reset);
  } else {
    vorl_log("%s%s\n", text, reset);
  }

  char *line = console_ring[console_ring_next];
  console_ring_next = (console_ring_next + 1) % CONSOLE_LINES;
  snprintf(line, CONSOLE_LINE_BYTES, "%s", text);

  // The limit is taken fresh each time: lowering the setting must pull the
  // visible count down, not only stop it growing.
  int limit = line_limit_source();
  if (limit < 0) limit = 0;
  console_visible = console_visible + 1 < limit ? console_visible + 1 : limit;
  console_expire = game_clock + 2.0;
  return console_visible;
}

int console_messagef(const char *format, ...) {
  char stack_text[1024];
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  int length = vsnprintf(stack_text, sizeof stack_text, format, args);
  va_end(args);
  // The log keeps a long line whole; only the ring cuts it. Without the
  // memory for it the log gets what the stack buffer holds.
  char *text = stack_text;
  if (length >= (int)sizeof stack_text) {
    char *whole = static_cast<char *>(malloc((size_t)length + 1));
    if (whole) {
      vsnprintf(whole, (size_t)length + 1, format, copy);
      text = whole;
    }
  }
  va_end(copy);
  int visible = console_message(text);
  if (text != stack_text) free(text);
  return visible;
}

void console_clear(void) {
  for (auto &line : console_ring) line[0] = 0;
}
