// The cameras' smoothed ground height: full weight inside the radius, a
// linear fall to 0 one cell further out, edges repeated beyond the field.
#include <gtest/gtest.h>

#include <cmath>

#include "../common/test_terrain.h"
#include "terrain/terrain.h"

namespace {

// Flat at 0 with one spike of 10 at vertex (3, 2) and a raised far corner,
// on a field of 9 x 9 vertices of one foot.
struct SpikeField : ::testing::Test {
  Terrain *t = test_terrain_make(2, 1.0f, [](float x, float z) {
    if (x == 3 && z == 2) return 10.0f;
    if (x == 8 && z == 8) return 4.0f;
    return x == 0 && z == 0 ? -2.0f : 0.0f;
  });
  void TearDown() override { test_terrain_free(t); }
};

struct SmoothedCase {
  const char *name;
  float x, z, radius;
  float expected;
};

TEST_F(SpikeField, WeightsFallLinearlyOutsideTheRadius) {
  // Around (2, 2) with radius 1: the centre and its four edge neighbours
  // (distance 1, not below r, so (2 - 1) / (2 - 1) = 1) weigh 1, the four
  // corners (2 - sqrt 2) / 1 = 0.5857864; the spike sits on an edge
  // neighbour: 10 / (5 + 4 x 0.5857864).
  const float corner = 2 - sqrtf(2);
  const SmoothedCase cases[] = {
      {"radius 0 on a vertex is that vertex", 3, 2, 0, 10},
      {"radius 0 halfway along x is the mean", 3.5f, 2, 0, 5},
      {"radius 0 halfway along z is the mean", 3, 2.5f, 0, 5},
      {"spike at an edge neighbour", 2, 2, 1, 10 / (5 + 4 * corner)},
      {"spike at a corner of the ring", 2, 1, 1, 10 * corner / (5 + 4 * corner)},
      {"far beyond a corner repeats the corner", -300, -300, 2, -2},
      {"far beyond the opposite corner", 400, 400, 1, 4},
  };
  for (const SmoothedCase &c : cases) {
    EXPECT_NEAR(terrain_height_smoothed(t, c.x, c.z, c.radius), c.expected, 1e-5f) << c.name;
  }
}

TEST(SmoothedHeight, ALinearRampIsKeptExactlyBySymmetry) {
  Terrain *t = test_terrain_make(3, 2.0f, [](float x, float z) { return 0.5f * x - 0.25f * z; });
  EXPECT_NEAR(terrain_height_smoothed(t, 13, 9, 4), 0.5f * 13 - 0.25f * 9, 1e-4f);
  test_terrain_free(t);
}

TEST_F(SpikeField, BrokenInputsGiveAFiniteHeight) {
  const float broken[][3] = {{NAN, 2, 1}, {2, INFINITY, 1}, {2, 2, NAN}, {1e30f, -1e30f, 1e30f}};
  for (const auto &b : broken) EXPECT_TRUE(std::isfinite(terrain_height_smoothed(t, b[0], b[1], b[2])));
}

}  // namespace
