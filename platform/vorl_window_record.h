// The window record, shared by the window and input modules of the platform
// library only; the game holds a VorlWindow pointer and nothing more.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>

#include "platform/vorl_array.h"
#include "platform/vorl_event_queue.h"
#include "platform/vorl_input.h"
#include "platform/vorl_window.h"

enum {
  VORL_WINDOW_GL = 1,  // may switch display modes
  VORL_WINDOW_THREADED = 2,
  VORL_WINDOW_FULL_SCREEN = 4,  // full screen now
  VORL_WINDOW_ALWAYS = 8,
};

struct VorlWindow {
  SDL_Window *window;
  VorlFrame frame;
  int client_width, client_height;
  int colour_bits;
  int full_screen_width, full_screen_height;
  const char *title;
  // Recursive, as the window's own mutex is: messages handled inside a
  // frame may take it again on the same thread to change the client size.
  std::recursive_mutex frame_mutex;
  int frame_held;
  InputDevice *input_devices;
  InputDevice *mouse;  // the system mouse among them, when listed
  GrowableArray axis_name_collector;
  const char **axis_names;
  std::mutex queue_mutex;
  InputEventQueue event_queue;
  int64_t message_stamp_us;  // the latest stamp given to a key, character or button message
  int close_flag;
  int lost;  // destroyed from outside: nothing more is shown
  int skip_frames;
  int present_due;  // an ended frame waits for its swap
  unsigned char flags;
  SDL_GLContext gl_context;
  char *title_text;
};

// Handles every pending window message (the input side calls it before each
// event read, which is where key and mouse events enter the queue).
void vorl_window_handle_messages(VorlWindow *window);

// Starts SDL subsystems with the library's hints set first (SDL leaves
// SIGINT and SIGTERM alone, so they keep their default effect). 1 on
// success; each success is balanced by SDL_QuitSubSystem.
int vorl_sdl_start(Uint32 subsystems);

// SDL's video, started at the first need and kept; 1 when it is up.
int vorl_video_start(void);
