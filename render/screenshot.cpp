/*
 * Reads the window's pixels back and writes them as a numbered PNG, reporting on the console. The
 * file list is searched only for the first number; later ones come from the counter.
 */
#include "render/screenshot.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/fs.h"
#include "gfx/image.h"

namespace {

int screenshot_counter = 0;

}  // namespace

int screenshot_next_number(const char *const *names, int *counter) {
  if (*counter >= 1) return (*counter)++;
  int highest = *counter;
  for (const char *const *name = names; name && *name; name++) {
    unsigned number;
    // A result of 1 needs only the digits to be read, whatever follows them, so names ending in
    // .png count too.
    if (sscanf(*name, "screenshot%u.ppm", &number) == 1 && (int)number > highest && number < 100000000u) {
      highest = (int)number;
    }
  }
  *counter = highest + 2;
  return highest + 1;
}

void render_screenshot(int width, int height) {
  int number = screenshot_next_number(fs_list_names(), &screenshot_counter);
  char name[64], shown[64];
  snprintf(name, sizeof name, "@screenshot%03d.png", number);
  snprintf(shown, sizeof shown, "screenshot%03d.png", number);
  uint8_t *pixels = width > 0 && height > 0 ? (uint8_t *)malloc((size_t)width * (size_t)height * 3) : nullptr;
  if (pixels) {
    // Rows must be packed to fit the buffer: at width 5 a row is 15 bytes, which OpenGL's default
    // alignment would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    int written = image_write_png_rgb(name, pixels, width, height);
    free(pixels);
    // A file that could not be written is not reported as saved.
    if (!written) {
      console_messagef("Can't write \"%s\"\n", shown);
      return;
    }
  }
  console_messagef("Saved \"%s\"", shown);
}
