// The game's one window with its OpenGL context, the frame lock and the
// display-mode switch.
#pragma once

#include "platform/vorl_display_modes.h"

struct VorlWindow;

struct VorlFrame {
  void *pixels;  // NULL for a GL window
  int width;
  int height;
  int pitch;  // 0 for a GL window
  int reserved;
};

// Create flags: the low byte is the colour depth in bits (a minimum).
enum {
  VORL_FLAG_FRAMEBUFFER = 0x100,  // no OpenGL; the GL opener never sets it
  VORL_FLAG_FULL_SCREEN = 0x200,
};

// Opens the window (0 x 0: the desktop size) with a compatibility-profile
// context made current on the calling thread. NULL on failure, logged.
VorlWindow *vorl_gl_open(const char *title, int width, int height, unsigned flags, int alpha_bits, int depth_bits,
                         int stencil_bits, int accum_bits);
void vorl_gl_close(VorlWindow *window);

// A frame to draw into, with the frame lock held, or NULL while the window
// cannot show one (minimised, hidden, switching modes); then do not call
// vorl_end_frame. The frame ended last is shown first.
VorlFrame *vorl_begin_frame(VorlWindow *window);
// Hands the frame to the driver to be shown and releases the lock; 0
// without a GL context. It is shown when the next frame begins, or at
// vorl_present.
int vorl_end_frame(VorlWindow *window);
// Shows the frame ended last now, for a caller that begins no frame soon
// after (a loading screen before a long load).
void vorl_present(VorlWindow *window);

// Asks for full screen (flags with 0x200) or a window of width x height;
// the switch happens when the window's messages are next handled. 1.
int vorl_set_video_mode(VorlWindow *window, int width, int height, unsigned flags);

// 1 while a GL context is current on this thread: every GL call on a load
// path asks first, so loaders run headless too.
int vorl_gl_context_current(void);
// The address of a driver entry point by name, NULL when the driver lacks it
// or no context is current.
void *vorl_gl_proc_address(const char *name);

// 1 once a window of the process was destroyed by someone else; it was
// logged and queued as the close box, and the program ends with status 1.
int vorl_window_destroyed_from_outside(void);
// The options are logged again by the next window; tests only.
void vorl_window_reset_for_tests(void);

// The halves of open and close: the window and its input side.
VorlWindow *vorl_window_create(const char *title, int width, int height, unsigned flags);
void vorl_window_destroy(VorlWindow *window);
