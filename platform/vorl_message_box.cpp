#include "platform/vorl_message_box.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int vorl_message_box(const char *title, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t length = strlen(text);
  fprintf(stderr, "%s: %s%s", title, text, length && text[length - 1] == '\n' ? "" : "\n");
  return 1;
}
