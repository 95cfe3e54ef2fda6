// The texture and image caches. Images are CPU mip chains and need no
// OpenGL; textures are uploads and exist only while a context is current.
#include "gfx/texture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "platform/vorl_log.h"
#include "platform/vorl_array.h"

int texture_generation = 0;
unsigned long texture_memory_used = 0;

namespace {

struct ImageEntry {
  int width;
  int height;
  int bytes_per_pixel;
  uint8_t *pixels;
  int generation;
  int bytes;
  char *name;
};

GrowableArray images;  // of ImageEntry *

int next_power_of_two(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

int next_side(int side) { return side > 1 ? side / 2 : 1; }

// Reads the image at any depth the file holds; 0 when nothing reads it.
int read_any_image(const char *name, uint8_t **pixels, int *width, int *height, int *depth) {
  FileStream *stream = fs_open(name, "rb");
  if (!stream) {
    if (verbose) console_messagef("Can't open texture \"%.900s\"", name);
    return 0;
  }
  char magic[16];
  int ok = 0;
  if (fs_scanf(stream, "%15s", magic) == 1) {
    if (strcmp(magic, "Z7") == 0 || strcmp(magic, "Z6") == 0) {
      *depth = magic[1] == '7' ? 4 : 3;
      ok = image_read_z(magic, stream, pixels, width, height, *depth);
    } else if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0) {
      *depth = 3;
      ok = image_read_ppm(magic, stream, pixels, width, height);
    }
  }
  fs_close(stream);
  if (ok) return 1;
  return image_read_png(name, pixels, width, height, depth, nullptr);
}

// Drops up to reduce top levels while both sides stay above 128, resamples
// to powers of two, widens to RGBA; always returns a whole chain.
uint8_t *prepare_image(uint8_t *chain, int *width, int *height, int depth, int reduce) {
  int w = *width, h = *height;
  size_t offset = 0;
  for (int r = 0; r < reduce && w > 128 && h > 128; r++) {
    offset += (size_t)w * (size_t)h * (size_t)depth;
    w = next_side(w);
    h = next_side(h);
  }
  const uint8_t *level = chain + offset;
  int pw = next_power_of_two(w), ph = next_power_of_two(h);
  uint8_t *out = image_chain_alloc(pw, ph, 4);
  for (int y = 0; y < ph; y++) {
    for (int x = 0; x < pw; x++) {
      const uint8_t *s = level + ((size_t)(y * h / ph) * w + (size_t)(x * w / pw)) * depth;
      uint8_t *d = out + ((size_t)y * pw + x) * 4;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = depth == 4 ? s[3] : 255;
    }
  }
  image_build_mips(out, pw, ph, 4, 0);
  free(chain);
  *width = pw;
  *height = ph;
  return out;
}

}  // namespace

int texture_gl_ready(void) {
  // The platform does not report a current context yet, so every run is
  // headless as far as textures go.
  return 0;
}

int texture_load(const char *name) {
  (void)name;
  // Textures are uploads; with no current context there is nothing to load.
  return 0;
}

int image_load(const char *name, uint8_t **pixels, int *width, int *height) {
  if (!name) return 0;
  int reduce = texture_reduce_levels;
  if (name[0] == '!') {
    reduce = 0;
    name++;
  }
  ImageEntry **entries = vorl_array_items<ImageEntry *>(&images);
  for (int i = 0; i < images.count; i++) {
    ImageEntry *e = entries[i];
    if (strcmp(e->name, name) != 0) continue;
    if (e->generation != 0) e->generation = texture_generation;
    *pixels = e->pixels;
    *width = e->width;
    *height = e->height;
    return 1;
  }
  uint8_t *chain;
  int w, h, depth;
  if (!read_any_image(name, &chain, &w, &h, &depth)) return 0;
  chain = prepare_image(chain, &w, &h, depth, reduce);
  ImageEntry *e = (ImageEntry *)xmalloc(sizeof(ImageEntry));
  *e = ImageEntry{w, h, 4, chain, texture_generation, w * h * 4, xstrdup(name)};
  if (!images.data) vorl_array_create(&images, sizeof(ImageEntry *), 16);
  if (!vorl_array_push(&images, &e)) {
    // Unregistered, the chain would have no owner to free it.
    free(e->name);
    free(e->pixels);
    free(e);
    return 0;
  }
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

int texture_upload(const uint8_t *pixels, int width, int height, int bytes_per_pixel, int flags) {
  (void)pixels, (void)width, (void)height, (void)bytes_per_pixel, (void)flags;
  // Uploading needs a current context (see texture_gl_ready).
  return 0;
}

int texture_upload_plain(const uint8_t *pixels, int width, int height, int bytes_per_pixel) {
  return texture_upload(pixels, width, height, bytes_per_pixel, 0);
}

int texture_upload_no_mips(const uint8_t *pixels, int width, int height, int bytes_per_pixel) {
  return texture_upload(pixels, width, height, bytes_per_pixel, TEXTURE_NO_MIPS);
}

void texture_new_generation(void) {
  texture_generation++;
  model_generation++;
  texture_memory_used = 0;
}

void texture_delete(int texture) {
  if (texture <= 0 || !texture_gl_ready()) return;
  GLuint id = (GLuint)texture;
  glDeleteTextures(1, &id);
}

const char *texture_name(int texture) {
  (void)texture;
  // No texture is registered while none can be uploaded.
  return nullptr;
}

const char *image_name(const uint8_t *pixels) {
  if (!pixels) return nullptr;
  ImageEntry **entries = vorl_array_items<ImageEntry *>(&images);
  for (int i = 0; i < images.count; i++) {
    if (entries[i]->pixels == pixels) return entries[i]->name;
  }
  return nullptr;
}

void textures_reset_for_tests(void) {
  ImageEntry **entries = vorl_array_items<ImageEntry *>(&images);
  for (int i = 0; i < images.count; i++) {
    free(entries[i]->name);
    free(entries[i]->pixels);
    free(entries[i]);
  }
  vorl_array_free(&images);
}
