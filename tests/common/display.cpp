/*
 * If DISPLAY is set, tries to open that X display, closes it at once, and keeps the outcome for
 * later calls in the process.
 */
#include "tests/common/display.h"

#include <X11/Xlib.h>

#include <cstdlib>

std::string display_missing_reason() {
  static const std::string reason = [] {
    const char *name = getenv("DISPLAY");
    if (!name || !name[0]) return std::string("no X display: DISPLAY is unset (run under xvfb-run)");
    Display *display = XOpenDisplay(name);
    if (!display) return "no X display: cannot open DISPLAY=" + std::string(name);
    XCloseDisplay(display);
    return std::string();
  }();
  return reason;
}
