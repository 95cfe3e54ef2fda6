/*
 * Reads the current frame as packed RGB and writes it to standard output as one image.
 */
#include "app/video_capture.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

void video_capture_frame(int width, int height) {
  if (width <= 0 || height <= 0) return;
  size_t row_bytes = (size_t)width * 3;
  unsigned char *pixels = (unsigned char *)malloc(row_bytes * (size_t)height);
  if (!pixels) return;
  // The default alignment of 4 would pad a 5-pixel row from 15 bytes to 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  printf("P6\n%d %d\n255\n", width, height);
  // GL rows run bottom up; the image's run top down.
  for (int row = height - 1; row >= 0; row--) fwrite(pixels + (size_t)row * row_bytes, 1, row_bytes, stdout);
  fflush(stdout);
  free(pixels);
}
