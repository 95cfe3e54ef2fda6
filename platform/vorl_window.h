// The game's one window with its OpenGL context, and the frame lock.
#pragma once

struct VorlWindow;

struct VorlFrame {
  void *pixels;
  int width;
  int height;
  int pitch;
  int reserved;
};

VorlWindow *vorl_gl_open(const char *title, int width, int height, unsigned flags, int alpha_bits,
                         int depth_bits, int stencil_bits, int accum_bits);
void vorl_gl_close(VorlWindow *window);
VorlFrame *vorl_begin_frame(VorlWindow *window);
int vorl_end_frame(VorlWindow *window);
