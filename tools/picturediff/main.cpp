// picturediff <before.png> <after.png> [<map.png>]: how many pixels of two
// pictures of one frame differ and by how much at most in a channel, with
// the count of differing pixels by that largest difference. With a map
// named, writes the differences over the first picture dimmed to grey: the
// brighter the red, the larger the difference. Exits 0 when the pictures
// are the same pixel for pixel, 1 when they differ, 2 when they cannot be
// compared.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/image.h"

namespace {

// The counts are kept by largest difference in steps of this many levels.
constexpr int kBand = 16;

int largest_difference(const uint8_t *a, const uint8_t *b) {
  int largest = 0;
  for (int c = 0; c < 3; c++) {
    int d = abs((int)a[c] - (int)b[c]);
    if (d > largest) largest = d;
  }
  return largest;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: picturediff <before.png> <after.png> [<map.png>]\n");
    return 2;
  }
  uint8_t *a = nullptr, *b = nullptr;
  int aw, ah, bw, bh;
  if (!image_read_png_rgba(argv[1], &a, &aw, &ah) || !image_read_png_rgba(argv[2], &b, &bw, &bh)) {
    fprintf(stderr, "picturediff: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  if (aw != bw || ah != bh) {
    fprintf(stderr, "picturediff: %dx%d against %dx%d\n", aw, ah, bw, bh);
    return 2;
  }
  size_t pixels = (size_t)aw * (size_t)ah;
  std::vector<uint8_t> map(pixels * 3);
  int bands[256 / kBand] = {};
  size_t differing = 0;
  int largest = 0;
  for (size_t i = 0; i < pixels; i++) {
    const uint8_t *p = a + 4 * i, *q = b + 4 * i;
    int d = largest_difference(p, q);
    uint8_t *m = &map[3 * i];
    if (d > 0) {
      differing++;
      bands[d / kBand]++;
      if (d > largest) largest = d;
      m[0] = (uint8_t)(d * 4 + 64 > 255 ? 255 : d * 4 + 64);
      m[1] = m[2] = 0;
    } else {
      m[0] = m[1] = m[2] = (uint8_t)((p[0] + p[1] + p[2]) / 12);
    }
  }
  printf("%zu of %zu pixels differ, by at most %d in a channel", differing, pixels, largest);
  for (int band = 0; band < 256 / kBand; band++) {
    if (bands[band]) printf("; %d by %d-%d", bands[band], band == 0 ? 1 : band * kBand, band * kBand + kBand - 1);
  }
  printf("\n");
  // Pictures are read top row first and written bottom row first, as GL
  // reads a frame back.
  size_t row = (size_t)aw * 3;
  for (int y = 0; y < ah / 2; y++) {
    std::swap_ranges(map.begin() + (ptrdiff_t)(row * (size_t)y), map.begin() + (ptrdiff_t)(row * (size_t)(y + 1)),
                     map.begin() + (ptrdiff_t)(row * (size_t)(ah - 1 - y)));
  }
  int written = argc == 4 ? image_write_png_rgb(argv[3], map.data(), aw, ah) : 1;
  free(a);
  free(b);
  if (!written) {
    fprintf(stderr, "picturediff: cannot write %s\n", argv[3]);
    return 2;
  }
  return differing ? 1 : 0;
}
