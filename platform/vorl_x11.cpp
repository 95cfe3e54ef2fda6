#include "platform/vorl_x11.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/vorl_log.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

VorlDisplayLostHook display_lost_hook = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler earlier_handler = nullptr;
bool handler_installed = false;
Display *watched_display = nullptr;
Window watched = 0;
int lost = 0;

// Xlib's own handler ends the process at the first error. Requests on the
// watched window fail once someone else destroyed it, and so do some on
// what SDL kept of it; the game must then still shut down the ordinary way.
// Every other error goes on as before.
int on_x_error(Display *display, XErrorEvent *error) {
  if (lost || (watched && error->resourceid == watched)) {
    lost = 1;
    return 0;
  }
  return earlier_handler ? earlier_handler(display, error) : 0;
}

// Xlib calls this with the connection already broken: nothing more can be
// asked of the server, and returning would let Xlib end the process. The
// cause is the server's side (errno then tells nothing useful).
int on_display_lost(Display *display) {
  char text[512];
  snprintf(text, sizeof text,
           "The X connection to \"%.200s\" is broken: the X server ended, or the game's connection was killed",
           DisplayString(display));
  if (display_lost_hook) display_lost_hook(text);
  vorl_log("%s\n", text);
  _exit(1);
}

bool x11_info(SDL_Window *window, SDL_SysWMinfo *info) {
  SDL_VERSION(&info->version);
  return window && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}
#endif

}  // namespace

unsigned long vorl_x11_visual_id(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!x11_info(window, &info)) return 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual) return 0;
  return XVisualIDFromVisual(attributes.visual);
#else
  (void)window;
  return 0;
#endif
}

void vorl_x11_watch(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!x11_info(window, &info)) return;
  if (!handler_installed) {
    earlier_handler = XSetErrorHandler(on_x_error);
    handler_installed = true;
  }
  watched_display = info.info.x11.display;
  watched = info.info.x11.window;
  lost = 0;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

void vorl_x11_unwatch(void) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Requests on a window already lost still fail while SDL lets go of it.
  if (!lost) watched = 0;
  SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
#endif
}

int vorl_x11_gone(void) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (lost || !watched || !watched_display) return lost;
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  // The failed request's error, about the watched window, sets lost.
  if (!XGetGeometry(watched_display, watched, &root, &x, &y, &width, &height, &border, &depth)) lost = 1;
  return lost;
#else
  return 0;
#endif
}

int vorl_x11_lost(const SDL_SysWMmsg *message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message && message->subsystem == SDL_SYSWM_X11 && watched) {
    const XEvent &event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == watched) lost = 1;
  }
  return lost;
#else
  (void)message;
  return 0;
#endif
}

void vorl_x11_set_display_lost_hook(VorlDisplayLostHook hook) { display_lost_hook = hook; }

void vorl_x11_catch_display_loss(void) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char *driver = SDL_GetCurrentVideoDriver();
  if (driver && strcmp(driver, "x11") == 0) XSetIOErrorHandler(on_display_lost);
#endif
}
