/*
 * Fetches a one-pixel image from the X server and scales its red field to 0-255 by the image's own
 * mask.
 */
#include "tests/platform/shown_pixel.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

int shown_red_at(int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  XImage *image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long pixel = XGetPixel(image, 0, 0), mask = image->red_mask;
  XDestroyImage(image);
  if (!mask) return -1;
  while (!(mask & 1)) mask >>= 1, pixel >>= 1;
  // A mask of 0xF800 is down to 31 here, so a full field gives 31 * 255 / 31 = 255.
  return (int)((pixel & mask) * 255 / mask);
}
