// What the texture manager's files share: the cached texture records and the
// upload that scales an image to powers of two and drops detail levels.
#pragma once

#include <cstddef>
#include <cstdint>

// The most pixels a texture or cached image may have at powers of two: the
// data set's largest is 512 x 256, and no texture this big ever needs more.
// Image files are read with this as their limit, so a file that claims more
// costs nothing.
constexpr size_t TEXTURE_MAX_PIXELS = (size_t)4096 * 4096;

// A load that failed is kept too, with texture 0, so that a bad file is read
// once a generation however many things name it.
struct TextureEntry {
  unsigned int texture;
  int generation;  // generation that last used it; 0 = permanent
  int bytes;       // texture_memory_used growth its load caused
  char *text;      // the image's PNG text, or NULL; owned
  char *name;      // loaded under (after links, without "!"); owned
};

// The first cached entry of that OpenGL texture, or NULL.
TextureEntry *texture_find_entry(unsigned int texture);

// Uploads a chain resampled to powers of two by nearest sampling when a side
// is not one, with up to reduce top levels dropped while both sides are
// above 128. 0 on failure; the caller keeps the chain.
int texture_upload_resampled(const uint8_t *pixels, int width, int height, int bytes_per_pixel, int reduce, int flags);

// A chain of the powers of two at or above width and height, level 0 taken
// by nearest sampling from the level given, widened to out_depth bytes per
// pixel (alpha 255), its smaller levels built. xmalloc'd; null, after a
// console line, when it would have more than TEXTURE_MAX_PIXELS.
uint8_t *texture_resample_pow2(const uint8_t *level, int width, int height, int bytes_per_pixel, int out_depth,
                               int *out_width, int *out_height);

int texture_is_pow2(int side);
