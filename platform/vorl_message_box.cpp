#include "platform/vorl_message_box.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool display_available() {
  const char *x11 = getenv("DISPLAY");
  const char *wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && x11[0]) || (wayland && wayland[0]);
}

}  // namespace

int vorl_message_box(const char *title, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The text also goes to standard error, where it survives the box.
  size_t length = strlen(text);
  fprintf(stderr, "%s: %s%s", title, text, length && text[length - 1] == '\n' ? "" : "\n");
  if (display_available()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
  return 1;  // the OK button
}
