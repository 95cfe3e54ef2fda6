/*
 * Checks the 3 x 3 matrix of track_object_orientation over flat ground, with the terrain global
 * pointed at a small field and then put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "terrain/terrain.h"
#include "track/track.h"

namespace {

TEST(ObjectOrientation, LevelGroundIsAYawRotation) {
  static float flat_heights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::unique_ptr<Terrain> t(new Terrain());
  t->heights = flat_heights;
  t->vertices_per_side = 3;
  t->cell_size = 2;
  Terrain *global = terrain;
  terrain = t.get();
  float m[9];
  track_object_orientation(m, 1.0f, 1.0f, 0.5f);
  terrain = global;
  const float c = cosf(0.5f), s = sinf(0.5f);
  const float expected[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
  // An angle of 4.0, beyond pi, is not applied as a yaw: the result is the identity, whose ones
  // sit at indices 0, 4 and 8.
  track_object_orientation(m, 0, 0, 4.0f);
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(m[i], i % 4 == 0 ? 1.0f : 0.0f);
}

}  // namespace
