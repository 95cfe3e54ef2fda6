// The texture manager: image files turned into OpenGL textures and CPU images,
// each cached by name. Texture ids are OpenGL texture names, 0 on failure;
// without a current OpenGL context every texture load and upload fails.
#pragma once

#include <cstdint>

enum {
  TEXTURE_REPEAT_S = 1,
  TEXTURE_REPEAT_T = 2,
  TEXTURE_COMPRESS = 4,
  TEXTURE_NO_MIPS = 8,
};

extern int texture_generation;
extern unsigned long texture_memory_used;

// A new track's loads begin a new generation of textures and models (the
// purge frees what the previous track alone used) and a fresh memory count.
void texture_new_generation(void);

// A leading "!" loads without detail reduction.
int texture_load(const char *name);
// The RGBA mip chain of an image, cached; the chain belongs to the cache.
int image_load(const char *name, uint8_t **pixels, int *width, int *height);

int texture_upload(const uint8_t *pixels, int width, int height, int bytes_per_pixel, int flags);
int texture_upload_plain(const uint8_t *pixels, int width, int height, int bytes_per_pixel);
int texture_upload_no_mips(const uint8_t *pixels, int width, int height, int bytes_per_pixel);
void texture_delete(int texture);

// Name a cached texture or image was loaded under, or nullptr.
const char *texture_name(int texture);
const char *image_name(const uint8_t *pixels);

// Drops the textures and images of generations older than the current one
// (generation 0 stays), with the animations they showed.
void textures_purge(void);

// 1 while an OpenGL context is current on this thread: GL calls are made
// only then.
int texture_gl_ready(void);

// Forgets every cached texture, image, link and animation; tests only.
void textures_reset_for_tests(void);
