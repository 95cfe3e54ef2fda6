// The span routines against values worked by hand from the integer rules:
// b' = b * 257, (x * y) = (x y) >> 16.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>
#include <vector>

#include "gfx/span_blend.h"

namespace {

uint32_t texel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &out, const Rgb &p) {
  return out << "(" << (int)p.r << ", " << (int)p.g << ", " << (int)p.b << ")";
}

struct BlendCase {
  const char *name;
  uint32_t texel;
  Rgb under;
  Rgb expected;
};

// The blend of one texel over one pixel, the same in both routines.
const BlendCase blend_cases[] = {
    {"alpha 0 leaves the pixel", texel(255, 255, 255, 0), {1, 2, 3}, {1, 2, 3}},
    {"alpha 255 replaces it", texel(9, 8, 7, 255), {200, 200, 200}, {9, 8, 7}},
    // (51400 * 32896) = 25800, >> 8 = 100; (25700 * 32896) = 12900, >> 8 = 50.
    {"half over black", texel(200, 100, 0, 128), {0, 0, 0}, {100, 50, 0}},
    // (65535 * 32639) = 32638, >> 8 = 127.
    {"black half over white", texel(0, 0, 0, 128), {255, 255, 255}, {127, 127, 127}},
    // red (65535 * 16448) = 16447 -> 64; green (65535 * 49087) = 49086 -> 191.
    {"quarter red over green", texel(255, 0, 0, 64), {0, 255, 0}, {64, 191, 0}},
};

TEST(SpanBlend, OneTexelOverOnePixelInBothRoutines) {
  for (const BlendCase &c : blend_cases) {
    Rgb nearest = c.under, bilinear = c.under;
    span_blend_nearest_mmx(&nearest.r, 1, &c.texel, 1, 1, 0, 0, 0, 0);
    span_blend_bilinear_mmx(&bilinear.r, 1, &c.texel, 1, 1, 0x8000, 0x8000, 0, 0);
    EXPECT_EQ(nearest, c.expected) << c.name;
    // A one-texel image filters to the texel itself (weight 65534 of 65535:
    // (51400 * 65534) = 51398, >> 8 = 200), so both routines agree.
    EXPECT_EQ(bilinear, c.expected) << c.name;
  }
}

// A 3 x 2 image whose opaque texels carry their column in red and their row
// in green.
struct Image {
  std::vector<uint32_t> texels;
  int width, height;
};

Image grid_image(int width, int height) {
  Image image{{}, width, height};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) image.texels.push_back(texel((uint32_t)x * 60, (uint32_t)y * 60, 7, 255));
  return image;
}

struct NearestCase {
  const char *name;
  int32_t u, v;
  Rgb expected;
};

TEST(SpanBlend, NearestLimitsCoordinatesAsUnsigned) {
  Image image = grid_image(3, 2);
  const NearestCase cases[] = {
      {"inside", 0x1FFFF, 0x0, {60, 0, 7}},
      {"v = -1 reads the last row", 0x10000, -1, {60, 60, 7}},
      {"u past the width reads the last column", 7 << 16, 0, {120, 0, 7}},
      {"negative u is large, so the last column", -0x10000, 0x10000, {120, 60, 7}},
  };
  for (const NearestCase &c : cases) {
    Rgb pixel{0, 0, 0};
    span_blend_nearest_mmx(&pixel.r, 1, image.texels.data(), image.width, image.height, c.u, c.v, 0, 0);
    EXPECT_EQ(pixel, c.expected) << c.name;
  }
}

TEST(SpanBlend, NearestStepsAlongTheSpan) {
  Image image = grid_image(3, 2);
  Rgb row[4] = {};
  // Diagonal: (0, 0), (1, 1), (2, 1 limited), (2 limited, 1 limited).
  span_blend_nearest_mmx(&row[0].r, 4, image.texels.data(), 3, 2, 0, 0, 0x10000, 0x10000);
  EXPECT_EQ(row[0], (Rgb{0, 0, 7}));
  EXPECT_EQ(row[1], (Rgb{60, 60, 7}));
  EXPECT_EQ(row[2], (Rgb{120, 60, 7}));
  EXPECT_EQ(row[3], (Rgb{120, 60, 7}));
}

TEST(SpanBlend, BilinearFiltersBetweenTexels) {
  const uint32_t two[2] = {texel(0, 0, 0, 255), texel(255, 255, 255, 255)};
  Rgb pixel{10, 10, 10};
  // u = 1.0 is the boundary of the two texels: fx = 0x8000, so w00 =
  // (32767 * 65535) = 32766 and w10 = (32768 * 65535) = 32767; red =
  // (65535 * 32767) = 32766 -> 127; alpha 32765 + 32766 = 65531 -> 255.
  span_blend_bilinear_mmx(&pixel.r, 1, two, 2, 1, 0x10000, 0x8000, 0, 0);
  EXPECT_EQ(pixel, (Rgb{127, 127, 127}));
}

TEST(SpanBlend, BilinearLimitsBoundTheSampleButNotTheWalk) {
  // Texel centres of a 4 x 1 image: red 0, 64, 128, 192. The span starts two
  // texels left of the image and walks right one texel a pixel, so pixel k
  // samples texel k - 2: the first two take the left edge, and the walk is
  // not pulled back by the limit (written back, pixel 1 would show 64).
  const uint32_t row[4] = {texel(0, 0, 0, 255), texel(64, 0, 0, 255), texel(128, 0, 0, 255), texel(192, 0, 0, 255)};
  Rgb out[6] = {};
  span_blend_bilinear_mmx(&out[0].r, 6, row, 4, 1, -2 * 0x10000 + 0x8000, 0x8000, 0x10000, 0);
  // At a centre: (16448 * 65534) = 16447 -> 64, 32894 -> 128, 49342 -> 192;
  // at the right limit x = 2, fx = 65535, w10 = 65534: 192 again.
  const uint8_t reds[6] = {0, 0, 0, 64, 128, 192};
  for (int k = 0; k < 6; k++) EXPECT_EQ(out[k].r, reds[k]) << "pixel " << k;
}

TEST(SpanBlend, BilinearOnOneTexelWideImagesStaysInside) {
  // A 1 x 3 column and a 3 x 1 row: no second texel exists along the short
  // side, so any coordinate there gives the column's own texels.
  const uint32_t column[3] = {texel(10, 0, 0, 255), texel(20, 0, 0, 255), texel(30, 0, 0, 255)};
  Rgb pixel{0, 0, 0};
  span_blend_bilinear_mmx(&pixel.r, 1, column, 1, 3, 5 << 16, 0x18000, 0, 0);
  EXPECT_EQ(pixel.r, 20);
  pixel = {0, 0, 0};
  span_blend_bilinear_mmx(&pixel.r, 1, column, 3, 1, 0x28000, 9 << 16, 0, 0);
  EXPECT_EQ(pixel.r, 30);
}

struct ModulateCase {
  const char *name;
  uint8_t shade;
  uint8_t pixel;
  uint8_t expected;
};

TEST(SpanBlend, ModulateIsTwiceTheLight) {
  // Uniform light: s = (shade' * 65534); result ((s * d') >> 7).
  const ModulateCase cases[] = {
      // s = 32895; (32895 * 25700) = 12899, >> 7 = 100.
      {"half intensity keeps the pixel", 128, 100, 100},
      // s = 65533; (65533 * 25700) = 25699, >> 7 = 200.
      {"full light doubles it", 255, 100, 200},
      {"and stops at 255", 255, 200, 255},
      // s = 16447; (16447 * 51400) = 12899 -> 100.
      {"a quarter halves it", 64, 200, 100},
      {"no light is black", 0, 200, 0},
  };
  for (const ModulateCase &c : cases) {
    uint8_t shading[2 * 2 * 3];
    for (uint8_t &s : shading) s = c.shade;
    uint8_t pixel[3] = {c.pixel, c.pixel, c.pixel};
    span_modulate_bilinear_mmx(pixel, 1, shading, 2, 0, 0, 0);
    EXPECT_EQ(pixel[0], c.expected) << c.name;
    EXPECT_EQ(pixel[2], c.expected) << c.name;
  }
}

TEST(SpanBlend, ModulateFiltersAlongTheRowAndKeepsItsRow) {
  // Row 0: dark, bright; row 1: bright, bright. At u = 0.5, v = 0 only row 0
  // counts: s = (65535 * 32767) = 32766; (32766 * 25700) = 12849 -> 100.
  uint8_t shading[2 * 2 * 3] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  uint8_t pixels[2 * 3] = {100, 100, 100, 100, 100, 100};
  span_modulate_bilinear_mmx(pixels, 2, shading, 2, 0x8000, 0, -0x8000);
  EXPECT_EQ(pixels[0], 100);
  // The second pixel steps back to u = 0: the dark texel alone.
  EXPECT_EQ(pixels[3], 0);
}

// The start-up test, from has_mmx's start value of 0, must agree with what
// the processor itself reports: bit 23 of EDX from CPUID leaf 1, read here
// on its own. Without that leaf the portable loops stay in use.
TEST(SpanBlend, ProcessorTestAgreesWithTheProcessorsOwnReport) {
  int leaf = 0;
  unsigned d = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0;
  leaf = __get_cpuid(1, &a, &b, &c, &d);
#endif
  uint32_t edx = 0;
  ASSERT_EQ(cpuid_leaf1_edx(&edx), leaf);
  if (leaf) {
    EXPECT_EQ(edx, d);
  }
  has_mmx = 0;
  cpu_has_mmx();
  EXPECT_EQ(has_mmx, leaf ? (int)((d >> 23) & 1) : 0);
}

// The answer a fake processor gives to CPUID leaf 1. The word is written
// even when the leaf is missing, so that only the read's result can keep it
// from counting.
int fake_leaf_read = 0;
uint32_t fake_edx = 0;
int fake_cpuid_leaf1(uint32_t *edx) {
  *edx = fake_edx;
  return fake_leaf_read;
}

// What the start-up test makes of the processor's answer: only the MMX bit
// counts, and only when the leaf could be read at all.
TEST(SpanBlend, ProcessorTestTakesTheMmxBitAlone) {
  struct Case {
    int leaf_read;
    uint32_t edx;
    int expected;
  } cases[] = {
      {1, 1u << 23, 1},
      {1, ~(1u << 23), 0},  // every other feature, but no MMX
      {1, 0x178BFBFFu, 1},  // a typical processor's word
      {1, 0x178BFBFFu & ~(1u << 23), 0},
      {0, 0xFFFFFFFFu, 0},  // no leaf 1: whatever the word held
  };
  for (const Case &c : cases) {
    fake_leaf_read = c.leaf_read;
    fake_edx = c.edx;
    has_mmx = 0;
    cpu_has_mmx(fake_cpuid_leaf1);
    EXPECT_EQ(has_mmx, c.expected) << c.leaf_read << " " << std::hex << c.edx;
  }
}

}  // namespace
