#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bike/terrain_triangle.h"

namespace {

// A right triangle in the plane y = 0, wound so its normal points up.
const float FLOOR[3][3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};

float length(const float v[3]) { return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(SphereTriangle, FaceDepthIsRadiusMinusHeight) {
  struct Case {
    float height, expected;
  } cases[] = {{0.5f, 0.0f}, {0.25f, 0.25f}, {0.0f, 0.5f}, {-0.25f, 0.75f}, {2.0f, -1.5f}};
  for (const Case &c : cases) {
    float centre[3] = {1, c.height, 1}, point[3], normal[3];
    float depth = collide_sphere_triangle(point, normal, centre, 0.5f, FLOOR);
    EXPECT_FLOAT_EQ(depth, c.expected) << "height " << c.height;
    EXPECT_FLOAT_EQ(normal[1], 1.0f);
    EXPECT_FLOAT_EQ(point[1], c.height - 0.5f);
  }
}

TEST(SphereTriangle, DeepUnderTheFaceStillPushesUpAndBesideItIsNoContact) {
  float point[3], normal[3];
  float deep[3] = {1, -3, 1};
  EXPECT_FLOAT_EQ(collide_sphere_triangle(point, normal, deep, 0.5f, FLOOR), 3.5f);
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  EXPECT_TRUE(std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]));
  float beside[3] = {-1, -3, 1};
  EXPECT_LT(collide_sphere_triangle(point, normal, beside, 0.5f, FLOOR), 0.0f);
}

TEST(SphereTriangle, OutsideAnEdgeTheFirstEdgeItProjectsOntoIsMeasured) {
  // Outside the long edge, nearest to it (1.41 away), but its projection
  // falls within edge 0 (the x = 0 side), which is what is measured.
  float centre[3] = {3, 0, 3}, point[3], normal[3];
  float depth = collide_sphere_triangle(point, normal, centre, 4.0f, FLOOR);
  EXPECT_NEAR(depth, 1.0f, 1e-6f);
  EXPECT_NEAR(normal[0], 1.0f, 1e-6f);
  EXPECT_NEAR(point[0], -1.0f, 1e-6f);
}

TEST(SphereTriangle, PastACornerUsesTheNearestVertex) {
  // Beyond the corner (4, 0, 0): no edge parameter lies in 0..1.
  float centre[3] = {4.3f, 0.4f, -0.3f}, point[3], normal[3];
  float depth = collide_sphere_triangle(point, normal, centre, 1.0f, FLOOR);
  float distance = sqrtf(0.09f + 0.16f + 0.09f);
  EXPECT_NEAR(depth, 1.0f - distance, 1e-6f);
  EXPECT_NEAR(length(normal), 1.0f, 1e-6f);
  EXPECT_NEAR(normal[1], 0.4f / distance, 1e-5f);
}

// A vertical wheel rolling along x: axis along z, ring radius 1, tube 0.2.
const float AXIS[3] = {0, 0, 1};

TEST(WheelTriangle, RingAboveTheFaceWithinTheTube) {
  float centre[3] = {2, 1.1f, 1}, point[3], normal[3];
  float depth = collide_wheel_triangle(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR);
  EXPECT_NEAR(depth, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  EXPECT_NEAR(point[1], -0.1f, 1e-5f);  // the ring point over the foot, less the tube
}

TEST(WheelTriangle, RingCuttingTheFaceIsTubePlusLowestPointDepth) {
  float centre[3] = {2, 0.7f, 1}, point[3], normal[3];
  float depth = collide_wheel_triangle(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR);
  EXPECT_NEAR(depth, 0.3f + 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  EXPECT_FLOAT_EQ(collide_wheel_triangle_simple(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR), depth);
}

TEST(WheelTriangle, RingCuttingPastAnEdgeTakesTheTubeAsSunkToItsAxis) {
  // The ring's lowest point is under the face, but the line from the centre
  // down meets the plane outside the x = 0 edge, which crosses the ring.
  float centre[3] = {-0.5f, 0.5f, 2}, point[3], normal[3];
  float depth = collide_wheel_triangle(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR);
  EXPECT_FLOAT_EQ(depth, 0.2f - 0.00000095367431640625f);
  EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
  EXPECT_GE(normal[1], 0.0f);
}

TEST(WheelTriangle, WholeRingUnderTheFaceReportsTwiceTheRadiusStraightUp) {
  float centre[3] = {2, -1.5f, 1}, point[3], normal[3];
  float depth = collide_wheel_triangle(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR);
  EXPECT_FLOAT_EQ(depth, 2.0f);
  EXPECT_FLOAT_EQ(normal[0], 0.0f);
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  EXPECT_FLOAT_EQ(point[1], -2.5f);
}

TEST(WheelTriangle, OffTheFaceTheSimpleTestGivesNothingAndTheFullOneMeasures) {
  // Lowest point beyond the triangle's x = 4 - z edge, ring well clear.
  float centre[3] = {6, 1.1f, 1}, point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
  EXPECT_EQ(collide_wheel_triangle_simple(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR), 0.0f);
  float depth = collide_wheel_triangle(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR);
  EXPECT_LT(depth, 0.0f);
  EXPECT_TRUE(std::isfinite(depth));
  EXPECT_TRUE(std::isfinite(normal[0]) && std::isfinite(normal[1]) && std::isfinite(normal[2]));
}

TEST(WheelTriangle, RingLyingFlatOnTheFaceHasNoNaN) {
  float up[3] = {0, 1, 0}, centre[3] = {1.5f, 0.1f, 1.5f}, point[3], normal[3];
  float depth = collide_wheel_triangle(point, normal, centre, up, 1.0f, 0.2f, FLOOR);
  EXPECT_TRUE(std::isfinite(depth));
  EXPECT_GT(depth, 0.0f);
}

TEST(CircleTriangleDistance, EdgeAlongTheAxisStillFindsTheNearestPoint) {
  // The circle lies in the plane z = 5 around (2, 3, 5); edge 0 of the
  // triangle runs along z, parallel to the axis.
  float centre[3] = {2, 3, 5}, point[3], normal[3];
  const float n[3] = {0, 16, 0};
  float d = collide_circle_triangle_distance(point, normal, centre, AXIS, 1.0f, 0.2f, FLOOR, n);
  EXPECT_FLOAT_EQ(point[1], 0.0f);
  float on_circle[3];
  geom_closest_point_on_circle(on_circle, centre, AXIS, 1.0f, point);
  float gap[3] = {on_circle[0] - point[0], on_circle[1] - point[1], on_circle[2] - point[2]};
  EXPECT_NEAR(d, length(gap), 1e-4f);
  // No worse than the corner (0, 0, 4), whose distance to the ring is known.
  float s = 1 / sqrtf(13.0f);
  float corner = sqrtf((2 - 2 * s) * (2 - 2 * s) + (3 - 3 * s) * (3 - 3 * s) + 1);
  EXPECT_LE(d, corner + 1e-4f);
  EXPECT_TRUE(std::isfinite(normal[0]) && std::isfinite(normal[1]) && std::isfinite(normal[2]));
}

TEST(CircleGeometry, ClosestPointAndPlaneHelpers) {
  float centre[3] = {0, 0, 0}, out[3];
  float p[3] = {3, 4, 7};
  geom_closest_point_on_circle(out, centre, AXIS, 2.0f, p);
  EXPECT_NEAR(out[0], 1.2f, 1e-6f);
  EXPECT_NEAR(out[1], 1.6f, 1e-6f);
  EXPECT_NEAR(out[2], 0.0f, 1e-6f);
  // On the axis: the first fixed direction, (R, 0, 0).
  float on_axis[3] = {0, 0, 3};
  geom_closest_point_on_circle(out, centre, AXIS, 2.0f, on_axis);
  EXPECT_FLOAT_EQ(out[0], 2.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  float m[3] = {0, 5, 0}, o[3] = {0, 1, 0}, q[3] = {3, -2, 1};
  EXPECT_FLOAT_EQ(geom_point_plane_distance(o, m, q), 3.0f);
  float d[3] = {1, 0, 0};
  EXPECT_EQ(geom_line_plane_intersect(out, q, d, o, m), 0);
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  float down[3] = {0, -1, 0};
  EXPECT_EQ(geom_line_plane_intersect(out, q, down, o, m), 1);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
}

// The early rejection must only ever skip triangles the full test finds no
// contact with. Random tyres over random ground-like triangles, many of them
// near the edge of the tyre's reach, at small and large coordinates.
// A ground cell's two triangles from its corners (x, z), (x, z+1), (x+1, z),
// (x+1, z+1): one cell split along its diagonal.
void cell_triangle_pair(const float corner[4][3], float triangles[2][3][3]) {
  const int order[2][3] = {{0, 1, 2}, {3, 2, 1}};
  for (int t = 0; t < 2; t++)
    for (int v = 0; v < 3; v++)
      for (int k = 0; k < 3; k++) triangles[t][v][k] = corner[order[t][v]][k];
}

// A random tyre over one random ground cell, the cell often at the edge of
// the tyre's reach, at small and large coordinates, some cells steep.
struct TyreOverCell {
  float ring, tube, centre[3], axis[3];
  float triangles[2][3][3];
};

TyreOverCell random_tyre_over_cell(std::mt19937 &random, int round) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float offsets[] = {0.0f, 37.5f, 900.0f, 3000.0f};
  float offset = offsets[round % 4];
  TyreOverCell c;
  c.ring = 0.8f + 0.6f * (unit(random) + 1) / 2;
  c.tube = 0.1f + 0.3f * (unit(random) + 1) / 2;
  c.centre[0] = offset + unit(random);
  c.centre[1] = offset / 8 + c.ring + c.tube * unit(random) * 2;
  c.centre[2] = offset + unit(random);
  // Mostly upright and rolling, sometimes leaning far, sometimes any way.
  c.axis[0] = unit(random);
  c.axis[1] = 0.3f * unit(random);
  c.axis[2] = unit(random);
  if (round % 7 == 0) c.axis[1] = 2 * unit(random);
  float cell = 1.0f + 3.0f * (unit(random) + 1) / 2;
  float x0 = floorf((c.centre[0] + 2 * unit(random)) / cell) * cell;
  float z0 = floorf((c.centre[2] + 2 * unit(random)) / cell) * cell;
  float ground = offset / 8 + 0.6f * unit(random);
  float corner[4][3] = {{x0, 0, z0}, {x0, 0, z0 + cell}, {x0 + cell, 0, z0}, {x0 + cell, 0, z0 + cell}};
  // Every fifth cell a steep face, whose plane passes over or near the
  // centre however far the cell lies.
  float rise = round % 5 == 1 ? 4.0f : 0.8f;
  for (auto &k : corner) k[1] = ground + rise * unit(random);
  cell_triangle_pair(corner, c.triangles);
  return c;
}

TEST(WheelTriangle, OutOfReachOnlyWhereTheFullTestFindsNothingDeeper) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int rejected = 0, near_rejected = 0, kept_in_contact = 0;
  for (int round = 0; round < 400000; round++) {
    TyreOverCell c = random_tyre_over_cell(random, round);
    // Half the time a contact is already known, as the search's later
    // triangles see it: only deeper ones may pass.
    float deepest = round % 2 ? 0 : c.tube * (unit(random) + 1) / 2;
    for (const auto &triangle : c.triangles) {
      float point[3], normal[3];
      float depth = collide_wheel_triangle(point, normal, c.centre, c.axis, c.ring, c.tube, triangle);
      float simple = collide_wheel_triangle_simple(point, normal, c.centre, c.axis, c.ring, c.tube, triangle);
      if (!collide_wheel_triangle_out_of_reach(c.centre, c.axis, c.ring, c.tube, deepest, triangle)) {
        kept_in_contact += depth > deepest;
        continue;
      }
      rejected++;
      near_rejected += depth > deepest - 0.05f;
      ASSERT_FALSE(depth > deepest) << "round " << round;
      ASSERT_FALSE(simple > deepest) << "round " << round;
    }
  }
  // The test has to have met both outcomes, close to the boundary too.
  EXPECT_GT(rejected, 100000);
  EXPECT_GT(near_rejected, 1000);
  EXPECT_GT(kept_in_contact, 10000);
}

// The search's form gives the full test's depth, point and normal bit for
// bit wherever that depth is over the deepest so far, and never claims a
// deeper one elsewhere; a deepest just under or at the full depth finds the
// boundary itself.
TEST(WheelTriangle, BeyondTheDeepestAgreesWithTheFullTest) {
  std::mt19937 random(20261220);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int agreed = 0, refused = 0;
  for (int round = 0; round < 400000; round++) {
    TyreOverCell c = random_tyre_over_cell(random, round);
    for (const auto &triangle : c.triangles) {
      float point[3], normal[3];
      float depth = collide_wheel_triangle(point, normal, c.centre, c.axis, c.ring, c.tube, triangle);
      const float deepests[] = {0, c.tube * (unit(random) + 1) / 2, nextafterf(depth, -INFINITY), depth};
      for (float deepest : deepests) {
        if (!(deepest >= 0)) continue;
        float beyond_point[3], beyond_normal[3];
        float beyond = collide_wheel_triangle_beyond(beyond_point, beyond_normal, c.centre, c.axis, c.ring, c.tube,
                                                     deepest, triangle);
        if (!(depth > deepest)) {
          ASSERT_FALSE(beyond > deepest) << "round " << round;
          refused++;
          continue;
        }
        ASSERT_EQ(memcmp(&beyond, &depth, sizeof depth), 0) << "round " << round;
        ASSERT_EQ(memcmp(beyond_point, point, sizeof point), 0) << "round " << round;
        ASSERT_EQ(memcmp(beyond_normal, normal, sizeof normal), 0) << "round " << round;
        agreed++;
      }
    }
  }
  EXPECT_GT(agreed, 100000);
  EXPECT_GT(refused, 100000);
}

// The same for spheres, from well over the ground to sunk into it.
TEST(SphereTriangle, OutOfReachOnlyWhereTheFullTestFindsNoContact) {
  std::mt19937 random(20261219);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float offsets[] = {0.0f, 37.5f, 900.0f, 3000.0f};
  int rejected = 0, near_rejected = 0, kept_in_contact = 0;
  for (int round = 0; round < 400000; round++) {
    float offset = offsets[round % 4];
    float radius = 0.2f + 0.8f * (unit(random) + 1) / 2;
    float ground = offset / 8 + 0.6f * unit(random);
    float centre[3] = {offset + unit(random), ground + 1.5f * unit(random) + radius, offset + unit(random)};
    float cell = 1.0f + 3.0f * (unit(random) + 1) / 2;
    float x0 = floorf((centre[0] + 1.5f * unit(random)) / cell) * cell;
    float z0 = floorf((centre[2] + 1.5f * unit(random)) / cell) * cell;
    float corner[4][3] = {{x0, 0, z0}, {x0, 0, z0 + cell}, {x0 + cell, 0, z0}, {x0 + cell, 0, z0 + cell}};
    for (auto &c : corner) c[1] = ground + 0.8f * unit(random);
    float triangles[2][3][3];
    cell_triangle_pair(corner, triangles);
    for (const auto &triangle : triangles) {
      float point[3], normal[3];
      float depth = collide_sphere_triangle(point, normal, centre, radius, triangle);
      if (!collide_sphere_triangle_out_of_reach(centre, radius, triangle)) {
        kept_in_contact += depth > 0;
        continue;
      }
      rejected++;
      near_rejected += depth > -0.05f;
      ASSERT_FALSE(depth > 0) << "round " << round;
    }
  }
  EXPECT_GT(rejected, 100000);
  EXPECT_GT(near_rejected, 1000);
  EXPECT_GT(kept_in_contact, 10000);
}

}  // namespace
