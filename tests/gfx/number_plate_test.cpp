// The number plate's pixels: the plate colour where no digit covers it and
// a transparent white ring round every level, so the plate's edge never
// bleeds into the model around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gfx/image.h"
#include "gfx/texture_extras.h"

namespace {

TEST(NumberPlate, PlateColourInsideAndAClearRingOnEveryLevel) {
  const unsigned char plate[3] = {250, 200, 20}, number[3] = {0, 0, 0};
  const int side = 16;
  uint8_t *chain = image_chain_alloc(side, side, 4);
  texture_number_plate_pixels("", chain, side, side, plate, number);
  const uint8_t *level = chain;
  for (int w = side; w >= 1; w /= 2) {
    SCOPED_TRACE(w);
    auto pixel = [&](int x, int y) { return level + ((size_t)y * w + x) * 4; };
    const uint8_t *corner = pixel(0, 0), *edge = pixel(w - 1, w / 2);
    EXPECT_EQ(memcmp(corner, "\xff\xff\xff\x00", 4), 0);
    EXPECT_EQ(memcmp(edge, "\xff\xff\xff\x00", 4), 0);
    if (w >= 4) {
      // Inside the ring of level 0 the plate colour stands, and the next
      // levels average it with the ring.
      const uint8_t *inside = pixel(w / 2, w / 2);
      if (w == side) {
        EXPECT_EQ(inside[0], 250);
        EXPECT_EQ(inside[1], 200);
        EXPECT_EQ(inside[2], 20);
      }
      EXPECT_EQ(inside[3], 0);
    }
    level += (size_t)w * w * 4;
  }
  free(chain);
}

}  // namespace
