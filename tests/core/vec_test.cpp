#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/vec.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The two clamps differ only in what a NaN becomes: clampf passes it on
// (the physics relies on that staying as it always was), clamp_nan_low
// turns it into the low end so that a later conversion to an integer is
// defined.
TEST(Vec, ClampsHoldTheRangeAndDifferOnlyForNaN) {
  struct Case {
    float v, lo, hi, expected;
  } cases[] = {
      {-2, -1, 1, -1}, {2, -1, 1, 1}, {0.25f, -1, 1, 0.25f}, {-1, -1, 1, -1}, {1, -1, 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(clampf(c.v, c.lo, c.hi), c.expected) << c.v;
    EXPECT_EQ(clamp_nan_low(c.v, c.lo, c.hi), c.expected) << c.v;
    EXPECT_EQ(clamp_nan_low((double)c.v, (double)c.lo, (double)c.hi), (double)c.expected) << c.v;
  }
  EXPECT_TRUE(std::isnan(clampf(kNaN, 0, 1)));
  EXPECT_EQ(clamp_nan_low(kNaN, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(clamp_nan_low((double)kNaN, 0.0, 1.0), 0.0);
  EXPECT_EQ(clampi(-5, 0, 9), 0);
  EXPECT_EQ(clampi(12, 0, 9), 9);
  EXPECT_EQ(lerp_range(10, 20, 2), 20);
  EXPECT_EQ(lerp_range(10, 20, -1), 10);
}

// A zero or broken length must never divide: the vector stays as it was.
TEST(Vec, NormaliseLeavesAVectorWithoutLengthAlone) {
  float zero[3] = {0, 0, 0};
  EXPECT_FALSE(normalise3(zero));
  EXPECT_EQ(zero[0], 0);
  EXPECT_EQ(zero[1], 0);
  EXPECT_EQ(zero[2], 0);
  float broken[3] = {kNaN, 1, 0};
  EXPECT_FALSE(normalise3(broken));
  EXPECT_EQ(broken[1], 1);
  double d[3] = {0, 3, 4};
  EXPECT_TRUE(normalise3(d));
  EXPECT_DOUBLE_EQ(d[1], 0.6);
  EXPECT_DOUBLE_EQ(d[2], 0.8);
  float f[3] = {0, -3, 4};
  EXPECT_TRUE(normalise3(f));
  EXPECT_FLOAT_EQ(length3(f), 1);
}

// Callers write the product over one of its inputs.
TEST(Vec, CrossIntoAnInputGivesTheSameProduct) {
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  float out[3];
  cross3(out, x, y);
  EXPECT_EQ(out[2], 1);
  float a[3] = {1, 2, 3}, b[3] = {-2, 0.5f, 4};
  float expected[3];
  cross3(expected, a, b);
  cross3(a, a, b);
  for (int i = 0; i < 3; i++) EXPECT_EQ(a[i], expected[i]);
  EXPECT_EQ(dot3(expected, b), 0);
  double wide[3];
  const float p[3] = {1e8f, 0, 0}, q[3] = {1, 0, 0};
  sub3(wide, p, q);
  EXPECT_EQ(wide[0], 99999999.0);  // in float the difference rounds back to 1e8
}

// The cell and height queries take their cells from these instead of the
// library's floorf and ceilf: the same whole numbers on both sides of zero,
// at and a float away from every whole number, and at -0.
TEST(Vec, FloorAndCeilAsIntsMatchTheLibrary) {
  std::vector<float> values = {-0.0f, 0.0f, 1e-30f, -1e-30f, 0.5f, -0.5f, 257.99998f, -1.0000001f, 600.25f, -600.25f};
  for (int k = -520; k <= 520; k++) {
    float whole = (float)k;
    values.push_back(whole);
    values.push_back(std::nextafter(whole, -INFINITY));
    values.push_back(std::nextafter(whole, INFINITY));
    values.push_back(whole + 0.5f);
  }
  for (float v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(floor_int(v), (int)floorf(v));
    EXPECT_EQ(ceil_int(v), (int)ceilf(v));
  }
}

}  // namespace
