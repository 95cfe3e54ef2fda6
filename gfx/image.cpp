// Mip chains and the text-header image readers (PPM, PGM, Z6, Z7).
#include "gfx/image.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/fs.h"
#include "core/fs_scanf.h"

namespace {

int next_side(int side) { return side > 1 ? side / 2 : 1; }

// A header number preceded by white space and "#" comment lines; -1 when
// there is none.
int read_header_number(FileStream *stream) {
  fs_skip_comments(stream);
  int value = fs_read_int(stream);
  return value == INT_MIN ? -1 : value;
}

// Sides from a file: never 0, never beyond what any texture can hold, never
// more pixels than the caller takes.
bool sides_ok(int width, int height, size_t max_pixels) {
  return width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
         (size_t)width * (size_t)height <= max_pixels;
}

// A maximum of 0 would divide by zero; above 255 the samples are not bytes.
bool maximum_ok(int maximum) { return maximum > 0 && maximum <= 255; }

// Clamped before scaling: a text sample may be any number, and one above the
// maximum would overflow the product.
uint8_t scale_sample(int sample, int maximum) {
  sample = sample < 0 ? 0 : sample > maximum ? maximum : sample;
  return (uint8_t)(sample * 255 / maximum);
}

// The body of a PPM or PGM: count samples scaled to bytes. False when the
// data ends more than the slack short of them; a smaller lack reads as black.
bool read_samples(FileStream *stream, uint8_t *out, size_t count, bool binary, int maximum) {
  size_t done = 0;
  if (binary) {
    fs_getc(stream);  // the one byte after the maximum
    while (done < count) {
      size_t piece = count - done < (1u << 30) ? count - done : (1u << 30);
      int got = fs_read(stream, out + done, (int)piece);
      if (got <= 0) break;
      done += (size_t)got;
    }
    if (maximum != 255) {
      for (size_t i = 0; i < done; i++) out[i] = scale_sample(out[i], maximum);
    }
  } else {
    // A sample that cannot be read leaves every later one unreadable too.
    for (; done < count; done++) {
      fs_skip_comments(stream);
      int sample = fs_read_int(stream);
      if (sample == INT_MIN) break;
      out[done] = scale_sample(sample, maximum);
    }
  }
  if (count - done > IMAGE_SHORT_SLACK) return false;
  memset(out + done, 0, count - done);
  return true;
}

// Z6/Z7 pixels into level 0 of chain; false when the data runs out more than
// the slack short of the last pixel (the bytes missing within it read as 255).
bool decode_z(FileStream *stream, uint8_t *chain, int w, int h, int stored, int d) {
  // Predictions use all four channels even when fewer are kept, so the two
  // rows in play are decoded whole.
  uint8_t *rows = (uint8_t *)xmalloc((size_t)w * 8);
  uint8_t *above = rows;
  uint8_t *row = rows + (size_t)w * 4;
  size_t left = (size_t)w * (size_t)h * (size_t)stored;
  bool ended = false;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t *p = row + (size_t)x * 4;
      for (int c = 0; c < 4; c++) {
        int predicted;
        if (x == 0 && y == 0) {
          predicted = 0;
        } else if (y == 0) {
          predicted = p[c - 4];
        } else if (x == 0) {
          predicted = above[c];
        } else {
          predicted = p[c - 4] + above[(size_t)x * 4 + c] - above[(size_t)x * 4 + c - 4];
          predicted = predicted < 0 ? 0 : predicted > 255 ? 255 : predicted;
        }
        int residual = 0;
        if (c < stored) {
          residual = fs_getc(stream);
          if (residual < 0 && !ended) {
            ended = true;
            if (left > IMAGE_SHORT_SLACK) {
              free(rows);
              return false;
            }
          }
          left--;
        }
        p[c] = (uint8_t)(predicted + (residual & 0xFF));
      }
      memcpy(chain + ((size_t)y * w + x) * d, p, (size_t)d);
    }
    uint8_t *t = above;
    above = row;
    row = t;
  }
  free(rows);
  return true;
}

}  // namespace

size_t image_chain_bytes(int width, int height, int bytes_per_pixel) {
  size_t pixels = 1;
  for (int w = width, h = height; w > 1 || h > 1; w = next_side(w), h = next_side(h)) {
    pixels += (size_t)w * (size_t)h;
  }
  return pixels * (size_t)bytes_per_pixel;
}

uint8_t *image_chain_alloc(int width, int height, int bytes_per_pixel) {
  return (uint8_t *)xmalloc(image_chain_bytes(width, height, bytes_per_pixel));
}

void image_downsample_level(uint8_t *level, int width, int height, int bytes_per_pixel, int flags) {
  const int d = bytes_per_pixel;
  uint8_t *out = level + (size_t)width * (size_t)height * (size_t)d;
  bool max_alpha = (flags & IMAGE_MAX_ALPHA) != 0;
  if (width > 1 && height > 1) {
    int w2 = width / 2, h2 = height / 2;
    for (int y = 0; y < h2; y++) {
      for (int x = 0; x < w2; x++) {
        const uint8_t *p[4] = {
            level + ((size_t)(2 * y) * width + 2 * x) * d,
            level + ((size_t)(2 * y) * width + 2 * x + 1) * d,
            level + ((size_t)(2 * y + 1) * width + 2 * x) * d,
            level + ((size_t)(2 * y + 1) * width + 2 * x + 1) * d,
        };
        uint8_t *o = out + ((size_t)y * w2 + x) * d;
        if (d == 4) {
          int t = p[0][3] + p[1][3] + p[2][3] + p[3][3];
          int top = 0;
          for (int k = 0; k < 4; k++) top = p[k][3] > top ? p[k][3] : top;
          for (int c = 0; c < 3; c++) {
            if (t == 0 || t == 1020) {
              o[c] = (uint8_t)((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
            } else {
              int s = 0;
              for (int k = 0; k < 4; k++) s += p[k][c] * p[k][3];
              o[c] = (uint8_t)(s / t);
            }
          }
          o[3] = (uint8_t)(max_alpha ? top : t / 4);
        } else {
          for (int c = 0; c < d; c++) o[c] = (uint8_t)((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
        }
      }
    }
    return;
  }
  int n = width > height ? width : height;
  for (int i = 0; i < n / 2; i++) {
    const uint8_t *a = level + (size_t)(2 * i) * d;
    const uint8_t *b = a + d;
    uint8_t *o = out + (size_t)i * d;
    if (d == 4) {
      int t = a[3] + b[3];
      for (int c = 0; c < 3; c++) {
        o[c] = (uint8_t)((t == 0 || t == 510) ? (a[c] + b[c]) / 2 : (a[c] * a[3] + b[c] * b[3]) / t);
      }
      o[3] = (uint8_t)(max_alpha ? (a[3] > b[3] ? a[3] : b[3]) : t / 2);
    } else {
      for (int c = 0; c < d; c++) o[c] = (uint8_t)((a[c] + b[c]) / 2);
    }
  }
}

void image_build_mips(uint8_t *pixels, int width, int height, int bytes_per_pixel, int flags) {
  uint8_t *level = pixels;
  while (width > 1 || height > 1) {
    image_downsample_level(level, width, height, bytes_per_pixel, flags);
    level += (size_t)width * (size_t)height * (size_t)bytes_per_pixel;
    width = next_side(width);
    height = next_side(height);
  }
}

void image_build_mips_rgb(uint8_t *pixels, int width, int height) { image_build_mips(pixels, width, height, 3, 0); }

void image_build_mips_rgba(uint8_t *pixels, int width, int height) { image_build_mips(pixels, width, height, 4, 0); }

int image_read_ppm(const char *magic, FileStream *stream, uint8_t **pixels, int *width, int *height,
                   size_t max_pixels) {
  bool binary = strcmp(magic, "P6") == 0;
  if (!binary && strcmp(magic, "P3") != 0) return 0;
  int w = read_header_number(stream);
  int h = read_header_number(stream);
  int maximum = read_header_number(stream);
  if (!sides_ok(w, h, max_pixels) || !maximum_ok(maximum)) return 0;
  uint8_t *chain = image_chain_alloc(w, h, 3);
  if (!read_samples(stream, chain, (size_t)w * (size_t)h * 3, binary, maximum)) {
    free(chain);
    return 0;
  }
  image_build_mips(chain, w, h, 3, 0);
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

int image_read_pgm(FileStream *stream, uint8_t **pixels, int *width, int *height) {
  char magic[16];
  if (fs_scanf(stream, "%15s", magic) != 1) return 0;
  bool binary = strcmp(magic, "P5") == 0;
  if (!binary && strcmp(magic, "P2") != 0) return 0;
  int w = read_header_number(stream);
  int h = read_header_number(stream);
  int maximum = read_header_number(stream);
  if (!sides_ok(w, h, IMAGE_MAX_PIXELS) || !maximum_ok(maximum)) return 0;
  uint8_t *grey = (uint8_t *)xmalloc((size_t)w * (size_t)h);
  if (!read_samples(stream, grey, (size_t)w * (size_t)h, binary, maximum)) {
    free(grey);
    return 0;
  }
  *pixels = grey;
  *width = w;
  *height = h;
  return 1;
}

int image_read_z(const char *magic, FileStream *stream, uint8_t **pixels, int *width, int *height, int bytes_per_pixel,
                 size_t max_pixels) {
  int stored;
  if (strcmp(magic, "Z6") == 0) {
    stored = 3;
  } else if (strcmp(magic, "Z7") == 0) {
    stored = 4;
  } else {
    return 0;
  }
  int w = read_header_number(stream);
  int h = read_header_number(stream);
  if (!sides_ok(w, h, max_pixels)) return 0;
  fs_getc(stream);  // the one separator byte after the height's digits
  uint8_t *chain = image_chain_alloc(w, h, bytes_per_pixel);
  if (!decode_z(stream, chain, w, h, stored, bytes_per_pixel)) {
    free(chain);
    return 0;
  }
  image_build_mips(chain, w, h, bytes_per_pixel, 0);
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

int image_read_rgb_stream(FileStream *stream, uint8_t **pixels, int *width, int *height) {
  char magic[16];
  if (fs_scanf(stream, "%15s", magic) != 1) return 0;
  if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0) return image_read_ppm(magic, stream, pixels, width, height);
  if (strcmp(magic, "Z6") == 0 || strcmp(magic, "Z7") == 0) {
    return image_read_z(magic, stream, pixels, width, height, 3);
  }
  return 0;
}
