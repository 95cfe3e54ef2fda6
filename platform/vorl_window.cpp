#include "platform/vorl_window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/vorl_keys.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window_record.h"
#include "platform/vorl_x11.h"

namespace {

enum {
  MESSAGE_FULL_SCREEN = 0x8006,
  MESSAGE_WINDOWED = 0x8007,
};

// The pixel format the GL opener asks of the next window; SDL needs it
// before the window exists, because the window's visual is chosen with it.
struct GlRequest {
  int colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
};
GlRequest gl_request;

thread_local int gl_context_current = 0;
Uint32 private_message_type = (Uint32)-1;
bool options_logged = false;
int threaded_option = 0;
int destroyed_from_outside = 0;

void desktop_size(int *width, int *height, int *known) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    *width = mode.w;
    *height = mode.h;
    if (known) *known = 1;
  } else {
    *width = 640;
    *height = 480;
    if (known) *known = 0;
  }
}

void set_gl_attributes(const GlRequest &request) {
  int colour = request.colour_bits == 32 ? 24 : request.colour_bits;
  // Each size is a minimum: a deeper visual is always welcome.
  int red = 0, green = 0, blue = 0;
  if (colour >= 24) {
    red = green = blue = 8;
  } else if (colour >= 16) {
    red = blue = 5;
    green = colour == 16 ? 6 : 5;
  } else if (colour >= 8) {
    red = green = 3;
    blue = 2;
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.stencil_bits);
  int accum = request.accum_bits / 4;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accum);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accum);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accum);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accum);
}

// Full screen at the listed mode that best holds width x height; the
// desktop's own mode when that is the one.
int change_display_mode(VorlWindow *window, int width, int height) {
  int desktop_width, desktop_height, desktop_known;
  desktop_size(&desktop_width, &desktop_height, &desktop_known);
  int chosen_width, chosen_height;
  int change = vorl_display_mode_choose(vorl_display_modes(), desktop_known, desktop_width, desktop_height, width,
                                        height, &chosen_width, &chosen_height);
  window->full_screen_width = chosen_width;
  window->full_screen_height = chosen_height;
  if (!change) return SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  SDL_DisplayMode wanted{}, found{};
  wanted.w = chosen_width;
  wanted.h = chosen_height;
  int display = SDL_GetWindowDisplayIndex(window->window);
  if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &found)) return 0;
  if (SDL_SetWindowDisplayMode(window->window, &found) != 0) return 0;
  return SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN) == 0;
}

void enter_full_screen(VorlWindow *window, int width, int height) {
  if (!(window->flags & VORL_WINDOW_GL)) return;
  window->flags &= ~VORL_WINDOW_FULL_SCREEN;
  change_display_mode(window, width, height);
  window->flags |= VORL_WINDOW_FULL_SCREEN;
}

void enter_windowed(VorlWindow *window, int width, int height) {
  window->flags &= ~VORL_WINDOW_FULL_SCREEN;
  if (!(window->flags & VORL_WINDOW_GL)) return;
  SDL_SetWindowFullscreen(window->window, 0);
  if (width == 0 || height == 0) desktop_size(&width, &height, nullptr);
  SDL_SetWindowSize(window->window, width, height);
  SDL_SetWindowPosition(window->window, 0, 0);
  SDL_ShowWindow(window->window);
}

int open_window(VorlWindow *window, unsigned flags) {
  if (!vorl_video_start()) {
    vorl_error("Can't register window class\n");
    return 0;
  }
  if (private_message_type == (Uint32)-1) private_message_type = SDL_RegisterEvents(1);
  if (window->client_width == 0 || window->client_height == 0) {
    desktop_size(&window->client_width, &window->client_height, nullptr);
  }
  Uint32 window_flags = SDL_WINDOW_HIDDEN;
  if (window->flags & VORL_WINDOW_GL) {
    set_gl_attributes(gl_request);
    window_flags |= SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  }
  vorl_log("Creating window\n");
  window->window = SDL_CreateWindow(window->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    window->client_width, window->client_height, window_flags);
  if (!window->window) {
    vorl_log("%s\n", SDL_GetError());
    vorl_error("Can't create window!\n");
    return 0;
  }
  if (flags & VORL_FLAG_FULL_SCREEN) {
    enter_full_screen(window, window->client_width, window->client_height);
  }
  SDL_ShowWindow(window->window);
  SDL_RaiseWindow(window->window);
  SDL_StartTextInput();
  return 1;
}

void clean_up(VorlWindow *window) {
  vorl_x11_unwatch();
  vorl_input_close(window);
  if (window->window) {
    vorl_log("Destroying window\n");
    // Leaving full screen gives the desktop its own mode back.
    SDL_DestroyWindow(window->window);
    window->window = nullptr;
  }
  vorl_log("Window shutdown complete\n");
}

void free_record(VorlWindow *window) {
  free(window->title_text);
  delete window;
}

void stamp_of(VorlWindow *window, Uint32 timestamp, int64_t *seconds, int32_t *microseconds) {
  int64_t now_seconds;
  int32_t now_micros;
  vorl_time(&now_seconds, &now_micros);
  // SDL stamps in milliseconds of its own clock; the age of the message
  // carries it over to ours. A stamp from the future counts as now.
  Uint32 age_ms = SDL_GetTicks() - timestamp;
  if (age_ms > 60000) age_ms = 0;
  int64_t micros = now_seconds * 1000000 + now_micros - (int64_t)age_ms * 1000;
  if (micros < 0) micros = 0;
  // The two clocks' milliseconds do not turn over together, so a message
  // carried over just after SDL's turned can come out up to a millisecond
  // before the one carried over just before it. SDL hands messages over in
  // the order they came, and the queue keeps stamp order: a message is never
  // stamped before the one ahead of it, or keys would swap.
  if (micros < window->message_stamp_us) micros = window->message_stamp_us;
  window->message_stamp_us = micros;
  *seconds = micros / 1000000;
  *microseconds = (int32_t)(micros % 1000000);
}

// The characters the keyboard's control keys type.
int control_character(SDL_Scancode key, Uint16 modifiers) {
  switch (key) {
    case SDL_SCANCODE_BACKSPACE: return (modifiers & KMOD_CTRL) ? 127 : 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}

// Decodes one UTF-8 sequence; 0 at the end or for a malformed one, which
// skips one byte.
unsigned next_code_point(const unsigned char **text) {
  const unsigned char *at = *text;
  unsigned first = *at++;
  unsigned value = first;
  int follow = 0;
  if (first >= 0xF0 && first < 0xF8) {
    value = first & 0x07;
    follow = 3;
  } else if (first >= 0xE0) {
    value = first & 0x0F;
    follow = 2;
  } else if (first >= 0xC0) {
    value = first & 0x1F;
    follow = 1;
  } else if (first >= 0x80) {
    *text = at;
    return 0;
  }
  if (first >= 0xF8) {
    *text = at;
    return 0;
  }
  for (int i = 0; i < follow; i++) {
    if ((*at & 0xC0) != 0x80) {
      *text = at;
      return 0;
    }
    value = (value << 6) | (*at++ & 0x3F);
  }
  *text = at;
  return value;
}

void handle_key(VorlWindow *window, const SDL_KeyboardEvent &key, int down) {
  int scan = vorl_scan_code_from_sdl(key.keysym.scancode);
  if (scan == 0) return;
  // Alt combinations and F10 are system keys, which the game never sees.
  if ((key.keysym.mod & KMOD_ALT) || scan == 0x38 || scan == 0x138 || scan == 0x44) return;
  int64_t seconds;
  int32_t microseconds;
  stamp_of(window, key.timestamp, &seconds, &microseconds);
  vorl_push_event(window, VORL_KEY_BASE + scan, down, seconds, microseconds);
  int character = down ? control_character(key.keysym.scancode, key.keysym.mod) : 0;
  if (character) vorl_push_event(window, character, 1, seconds, microseconds);
}

void handle_text(VorlWindow *window, const SDL_TextInputEvent &text) {
  int64_t seconds;
  int32_t microseconds;
  stamp_of(window, text.timestamp, &seconds, &microseconds);
  const unsigned char *at = (const unsigned char *)text.text;
  const unsigned char *end = at + strnlen(text.text, sizeof text.text);
  while (at < end) {
    unsigned code_point = next_code_point(&at);
    // Characters are single bytes in the game; anything wider has no code.
    if (code_point >= 1 && code_point <= 255) vorl_push_event(window, (int)code_point, 1, seconds, microseconds);
  }
}

void handle_mouse_button(VorlWindow *window, const SDL_MouseButtonEvent &button, int down) {
  int code;
  switch (button.button) {
    case SDL_BUTTON_LEFT: code = VORL_MOUSE_LEFT; break;
    case SDL_BUTTON_MIDDLE: code = VORL_MOUSE_MIDDLE; break;
    case SDL_BUTTON_RIGHT: code = VORL_MOUSE_RIGHT; break;
    default: code = 0; break;  // the side buttons are the mouse device's alone
  }
  int64_t seconds;
  int32_t microseconds;
  stamp_of(window, button.timestamp, &seconds, &microseconds);
  if (code) vorl_push_event(window, code, down, seconds, microseconds);
  vorl_mouse_button(window, button.button, down, seconds, microseconds);
}

void set_skip_frames(VorlWindow *window, int skip) {
  std::lock_guard<std::recursive_mutex> lock(window->frame_mutex);
  window->skip_frames = skip;
}

// In full screen the display is the game's only while it has the focus:
// leaving gives the desktop its own mode back and folds the window away,
// coming back takes the full-screen mode again.
void handle_focus(VorlWindow *window, bool gained) {
  if (!(window->flags & VORL_WINDOW_FULL_SCREEN)) return;
  set_skip_frames(window, 1);
  if (gained) {
    SDL_RestoreWindow(window->window);
    enter_full_screen(window, window->full_screen_width, window->full_screen_height);
  } else {
    SDL_SetWindowFullscreen(window->window, 0);
    SDL_MinimizeWindow(window->window);
  }
  set_skip_frames(window, 0);
}

// Someone else destroyed the window: the game hears it as the close box,
// and ends the way it always does, with its settings written.
void handle_lost_window(VorlWindow *window) {
  if (window->lost) return;
  window->lost = 1;
  destroyed_from_outside = 1;
  vorl_log("Unexpected destroy message!\n");
  vorl_push_event_now(window, VORL_CLOSE, 1);
}

void handle_window_event(VorlWindow *window, const SDL_WindowEvent &event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      handle_focus(window, true);
      vorl_mouse_focus_changed(window);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      handle_focus(window, false);
      vorl_mouse_focus_changed(window);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (window->gl_context) {
        std::lock_guard<std::recursive_mutex> lock(window->frame_mutex);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window->window, &width, &height);
        if (width > 0 && height > 0) {
          window->client_width = width;
          window->client_height = height;
        }
      }
      vorl_log("WM_SIZE message %dx%d\n", window->client_width, window->client_height);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The window stays: the game decides what closing means.
      vorl_push_event_now(window, VORL_CLOSE, 1);
      break;
    default: break;
  }
}

void handle_private_message(VorlWindow *window, const SDL_UserEvent &message) {
  unsigned argument = (unsigned)(uintptr_t)message.data1;
  int width = (int)(argument >> 16);
  int height = (int)(argument & 0xffff);
  set_skip_frames(window, 1);
  if (message.code == MESSAGE_FULL_SCREEN) {
    enter_full_screen(window, width, height);
    window->flags |= VORL_WINDOW_FULL_SCREEN;
  } else if (message.code == MESSAGE_WINDOWED) {
    enter_windowed(window, width, height);
  }
  set_skip_frames(window, 0);
}

// Names the cause when the game gets no display, in the log and on standard
// error, where a player who started it from a terminal looks first.
void report_no_display(const char *sdl_reason) {
  const char *name = getenv("DISPLAY");
  char text[640];
  if (name && name[0]) {
    snprintf(text, sizeof text, "Can't open the display \"%.256s\": %.256s", name, sdl_reason);
  } else {
    snprintf(text, sizeof text, "Can't open a display (DISPLAY is not set): %.256s", sdl_reason);
  }
  vorl_log("%s\n", text);
  fprintf(stderr, "%s\n", text);
}

// SDL falls back to a window in memory without a word on why the display
// failed, and its last error is then about something else; asked for the X
// display alone it says what went wrong there.
void report_display_fallback(void) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  char reason[256] = "SDL chose a window in memory";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    snprintf(reason, sizeof reason, "%s", SDL_GetError());
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  report_no_display(reason);
}

}  // namespace

int vorl_sdl_start(Uint32 subsystems) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window decides itself what losing the focus in full screen does.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(subsystems) != 0) {
    vorl_log("SDL: %s\n", SDL_GetError());
    return 0;
  }
  return 1;
}

int vorl_video_start(void) {
  // Started once and kept to the end of the process, with the GL library
  // loaded: closing either unloads the GL driver, and a new window would
  // then load it all again.
  static int started = -1;
  if (started < 0) {
    started = vorl_sdl_start(SDL_INIT_VIDEO);
    // Without a display SDL falls back to drawing into memory, a window no
    // one can see; the game counts that as no window, unless asked for it.
    const char *driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const char *asked = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) &&
        !(asked && strcmp(asked, driver) == 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      started = 0;
      report_display_fallback();
    } else if (!started) {
      report_no_display(SDL_GetError());
    }
    if (started) {
      SDL_GL_LoadLibrary(nullptr);
      vorl_x11_catch_display_loss();
    }
  }
  return started;
}

void vorl_window_handle_messages(VorlWindow *window) {
  if (!window || !window->window) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (window->close_flag) continue;
    switch (event.type) {
      case SDL_KEYDOWN: handle_key(window, event.key, 1); break;
      case SDL_KEYUP: handle_key(window, event.key, 0); break;
      case SDL_TEXTINPUT: handle_text(window, event.text); break;
      case SDL_MOUSEBUTTONDOWN: handle_mouse_button(window, event.button, 1); break;
      case SDL_MOUSEBUTTONUP: handle_mouse_button(window, event.button, 0); break;
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) vorl_mouse_motion(window, event.motion.xrel, event.motion.yrel, 0);
        break;
      case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
          int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
          vorl_mouse_motion(window, 0, 0, notches);
        }
        break;
      case SDL_WINDOWEVENT: handle_window_event(window, event.window); break;
      case SDL_SYSWMEVENT:
        if (vorl_x11_lost(event.syswm.msg)) handle_lost_window(window);
        break;
      default:
        if (event.type == private_message_type) handle_private_message(window, event.user);
        break;
    }
  }
  // A request on the window may have failed before its destroy message came.
  if (!window->close_flag && vorl_x11_lost(nullptr)) handle_lost_window(window);
}

VorlWindow *vorl_window_create(const char *title, int width, int height, unsigned flags) {
  VorlWindow *window = new (std::nothrow) VorlWindow{};
  if (window) window->title_text = strdup(title ? title : "");
  vorl_display_modes();
  if (!options_logged) {
    options_logged = true;
    threaded_option = vorl_option_bool("threaded", 0);
    vorl_log("Options:\n");
    vorl_log("%10s [%s]\n", "threaded:", threaded_option ? "on" : "off");
    // SDL hands window messages to the thread that made the window, so
    // they stay on this one whatever the option says.
    if (threaded_option) vorl_log("Window messages are handled on the main thread\n");
  }
  if (!window || !window->title_text) {
    if (window) free_record(window);
    return nullptr;
  }
  window->title = window->title_text;
  window->client_width = width;
  window->client_height = height;
  window->colour_bits = (int)(flags & 0xff);
  window->flags = VORL_WINDOW_ALWAYS;
  if (!(flags & VORL_FLAG_FRAMEBUFFER)) window->flags |= VORL_WINDOW_GL;
  if (threaded_option) window->flags |= VORL_WINDOW_THREADED;
  if (!open_window(window, flags)) {
    clean_up(window);
    free_record(window);
    return nullptr;
  }
  vorl_input_open(window);
  vorl_x11_watch(window->window);
  window->frame.reserved = 0;
  return window;
}

void vorl_window_destroy(VorlWindow *window) {
  if (!window) return;
  window->close_flag = 1;
  clean_up(window);
  free_record(window);
}

VorlWindow *vorl_gl_open(const char *title, int width, int height, unsigned flags, int alpha_bits, int depth_bits,
                         int stencil_bits, int accum_bits) {
  flags &= ~(unsigned)VORL_FLAG_FRAMEBUFFER;
  gl_request = GlRequest{(int)(flags & 0xff), alpha_bits, depth_bits, stencil_bits, accum_bits};
  // SDL picks the visual when it makes the window, so the format is asked
  // for first; the window's failures say why none fits.
  VorlWindow *window = vorl_window_create(title, width, height, flags);
  if (!window) return nullptr;
  vorl_log("Choosing pixel format\n");
  unsigned long format = vorl_x11_visual_id(window->window);
  if (!format) format = SDL_GetWindowPixelFormat(window->window);
  if (!format || format == SDL_PIXELFORMAT_UNKNOWN) {
    vorl_log("No suitable pixel formats found\n");
    vorl_window_destroy(window);
    return nullptr;
  }
  vorl_log("Setting pixel format %d\n", (int)format);
  vorl_log("Creating OpenGL context\n");
  window->gl_context = SDL_GL_CreateContext(window->window);
  if (!window->gl_context) {
    vorl_log("Couldn't create OpenGL context\n");
    vorl_log("%s\n", SDL_GetError());
    vorl_window_destroy(window);
    return nullptr;
  }
  gl_context_current = 1;
  int width_now = 0, height_now = 0;
  SDL_GL_GetDrawableSize(window->window, &width_now, &height_now);
  if (width_now > 0 && height_now > 0) {
    window->client_width = width_now;
    window->client_height = height_now;
  }
  return window;
}

void vorl_gl_close(VorlWindow *window) {
  if (!window) return;
  if (window->gl_context) {
    vorl_log("Deleting OpenGL context\n");
    SDL_GL_MakeCurrent(window->window, nullptr);
    SDL_GL_DeleteContext(window->gl_context);
    window->gl_context = nullptr;
    gl_context_current = 0;
  }
  vorl_window_destroy(window);
}

VorlFrame *vorl_begin_frame(VorlWindow *window) {
  if (!window || !window->gl_context || window->lost) return nullptr;
  // A minimised or hidden window has nothing on screen to draw into.
  if (SDL_GetWindowFlags(window->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return nullptr;
  window->frame_mutex.lock();
  if (window->skip_frames) {
    window->frame_mutex.unlock();
    return nullptr;
  }
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window->window, &width, &height);
  if (width <= 0 || height <= 0) {
    width = window->client_width;
    height = window->client_height;
  }
  window->frame = VorlFrame{nullptr, width, height, 0, 0};
  window->frame_held++;
  vorl_present(window);
  if (window->lost) {
    window->frame_held--;
    window->frame_mutex.unlock();
    return nullptr;
  }
  return &window->frame;
}

int vorl_end_frame(VorlWindow *window) {
  if (!window || !window->gl_context) return 0;
  // A swap on a graphics card is queued and returns while the card draws;
  // the software renderer's swap waits until every pixel is filled. The
  // frame is handed to the renderer's threads here and swapped when the
  // next one begins, so that whatever the caller does in between (the
  // race's steps) runs while the frame is filled.
  if (!window->lost) {
    glFlush();
    window->present_due = 1;
  }
  // Only a lock that begin-frame took is released: ending a frame that was
  // never begun must not unlock a mutex this thread does not hold.
  if (window->frame_held > 0) {
    window->frame_held--;
    window->frame_mutex.unlock();
  }
  return 1;
}

void vorl_present(VorlWindow *window) {
  if (!window || !window->gl_context || !window->present_due) return;
  window->present_due = 0;
  if (window->lost) return;
  SDL_GL_SwapWindow(window->window);
  // After a swap the driver asks the window for its size at the next draw;
  // for a window destroyed from outside that request fails and the frame
  // drawn then has crashed the software renderer's threads. So the window
  // is looked for at once, and a window gone is drawn into no more.
  if (vorl_x11_gone()) handle_lost_window(window);
}

int vorl_set_video_mode(VorlWindow *window, int width, int height, unsigned flags) {
  if (!window || private_message_type == (Uint32)-1) return 1;
  SDL_Event message{};
  message.type = private_message_type;
  message.user.windowID = window->window ? SDL_GetWindowID(window->window) : 0;
  message.user.code = (flags & VORL_FLAG_FULL_SCREEN) ? MESSAGE_FULL_SCREEN : MESSAGE_WINDOWED;
  unsigned argument = ((unsigned)width & 0xffff) << 16 | ((unsigned)height & 0xffff);
  message.user.data1 = (void *)(uintptr_t)argument;
  SDL_PushEvent(&message);
  return 1;
}

int vorl_gl_context_current(void) { return gl_context_current; }

int vorl_window_destroyed_from_outside(void) { return destroyed_from_outside; }

void vorl_window_reset_for_tests(void) {
  options_logged = false;
  destroyed_from_outside = 0;
}

void *vorl_gl_proc_address(const char *name) { return gl_context_current ? SDL_GL_GetProcAddress(name) : nullptr; }

#if defined(__SANITIZE_ADDRESS__)
// The system's D-Bus client, which SDL's video start-up connects, keeps a
// block for the life of the process; the leak checker of sanitizer builds is
// told so, and stays strict for our own code.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
