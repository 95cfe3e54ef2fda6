/*
 * Checks the terrain queries (height, ground type, surface normal, friction, rolling resistance),
 * the shading and the deformation against values worked out by hand for tiny fields. SmallField
 * fills its own arrays and lends them to a Terrain, so it has to outlive every query on that
 * record. The Shading fixture adds shadow and shading buffers and puts the global track_lighting
 * back after each test. One test goes further and compares heights and normals with what
 * collide_sphere_triangle reports for the same cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "bike/terrain_triangle.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "terrain/track_lighting.h"

namespace {

// A small field built in memory: N vertices per side, height h(i, j).
struct SmallField {
  // The record only borrows its data: heights and tilemap point into the two vectors below.
  // Replacing a vector's storage means setting the matching pointer again.
  std::unique_ptr<Terrain> record{new Terrain()};
  std::vector<float> heights;
  std::vector<uint8_t> tilemap;
  Terrain *t() { return record.get(); }
  // Vertices are stored row by row along z, so vertex (i, j) lies at j * n + i; with n = 5, vertex
  // (2, 1) is heights[7].
  SmallField(int n, float cell, float (*h)(int, int)) {
    heights.resize((size_t)n * n);
    for (int j = 0; j < n; j++) {
      for (int i = 0; i < n; i++) heights[(size_t)j * n + i] = h(i, j);
    }
    // A tile covers two cells per side, so 5 vertices make 4 cells and 2 x 2 tiles. Their types
    // are numbered in row order, which lets a test tell from the type which tile was read.
    int tiles = (n - 1) / 2;
    tilemap.resize((size_t)tiles * tiles);
    for (int i = 0; i < tiles * tiles; i++) tilemap[i] = (uint8_t)i;
    record->heights = heights.data();
    record->tilemap = tilemap.data();
    record->vertices_per_side = n;
    record->cell_size = cell;
  }
};

// Heights with no symmetry, so every triangle of a cell gives a different
// plane: H(i, j) = i * i + 3 j + (i * j) % 5.
float lumpy(int i, int j) { return (float)(i * i + 3 * j + (i * j) % 5); }

// Takes the normal n as the cross product of two edges and solves n . (p - a) = 0 for the height
// of p. It divides by n[1], so the triangle must not be vertical.
float plane_height(const float a[3], const float b[3], const float c[3], float x, float z) {
  float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  return a[1] - (n[0] * (x - a[0]) + n[2] * (z - a[2])) / n[1];
}

// Each expected value starts from the vertex at the triangle's right angle and adds a quarter of
// the rise along both of its legs. For the first case the heights are H(1, 0) = 1, H(2, 0) = 4 and
// H(1, 1) = 5, so the result is 1 + 0.75 + 1 = 2.75.
TEST(TerrainHeight, EachParitySplitsAlongItsOwnDiagonal) {
  SmallField f(5, 2.0f, lumpy);
  auto H = [&](int i, int j) { return lumpy(i, j); };
  struct Case {
    float x, z, expected;
  } cases[] = {
      // Cell (1, 0), odd: split (2, 0)-(1, 1). Near corner (1, 0): first triangle.
      {2.5f, 0.5f, H(1, 0) + 0.25f * (H(2, 0) - H(1, 0)) + 0.25f * (H(1, 1) - H(1, 0))},
      // Same cell past the diagonal: the triangle around (2, 1).
      {3.5f, 1.5f, H(2, 1) + 0.25f * (H(1, 1) - H(2, 1)) + 0.25f * (H(2, 0) - H(2, 1))},
      // Cell (1, 1), even: split (1, 1)-(2, 2). v <= u: the triangle at (2, 1).
      {3.5f, 2.5f, H(2, 1) + 0.25f * (H(1, 1) - H(2, 1)) + 0.25f * (H(2, 2) - H(2, 1))},
      // v > u: the triangle at (1, 2).
      {2.5f, 3.5f, H(1, 2) + 0.25f * (H(2, 2) - H(1, 2)) + 0.25f * (H(1, 1) - H(1, 2))},
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(terrain_height_at(f.t(), c.x, c.z), c.expected) << c.x << "," << c.z;
}

// Both planes contain the split, so along it the height is a straight line between the two end
// vertices, whichever triangle the query picks. The step 0.125 is exact in binary, so the loop
// reaches s = 1 and tests both ends.
TEST(TerrainHeight, BothTrianglesAgreeOnTheDiagonal) {
  SmallField f(5, 2.0f, lumpy);
  // Even cell (1, 1): diagonal from (1, 1) to (2, 2); odd cell (2, 1): from (3, 1) to (2, 2).
  for (float s = 0; s <= 1.0f; s += 0.125f) {
    // Runs from height 5 at (1, 1) to 14 at (2, 2), so s = 0.5 expects 9.5.
    float on_even = terrain_height_at(f.t(), 2 + 2 * s, 2 + 2 * s);
    float expected_even = lumpy(1, 1) + s * (lumpy(2, 2) - lumpy(1, 1));
    EXPECT_NEAR(on_even, expected_even, 1e-4f);
    // x falls while z rises, because the odd cell is split the other way: from height 15 at (3, 1)
    // to 14 at (2, 2).
    float on_odd = terrain_height_at(f.t(), 6 - 2 * s, 2 + 2 * s);
    float expected_odd = lumpy(3, 1) + s * (lumpy(2, 2) - lumpy(3, 1));
    EXPECT_NEAR(on_odd, expected_odd, 1e-4f);
  }
}

TEST(TerrainHeight, OutsideTheFieldBorderHeightsContinue) {
  SmallField f(5, 2.0f, lumpy);
  // West of the field along row z = 3 (between vertex rows 1 and 2).
  float inside_edge = terrain_height_at(f.t(), 0.0f, 3.0f);
  // Only x is held at the border while z still interpolates: halfway between heights 3 at (0, 1)
  // and 6 at (0, 2), which is 4.5.
  EXPECT_FLOAT_EQ(terrain_height_at(f.t(), -7.0f, 3.0f), inside_edge);
  EXPECT_FLOAT_EQ(terrain_height_at(f.t(), -1e9f, 3.0f), inside_edge);
  // Past a corner the corner's height.
  EXPECT_FLOAT_EQ(terrain_height_at(f.t(), 100.0f, 100.0f), lumpy(4, 4));
  // Each axis is held on its own, so both end at vertex (0, 0), whose height is 0.
  EXPECT_FLOAT_EQ(terrain_height_at(f.t(), -3.0f, -5.0f), lumpy(0, 0));
}

// Converting NaN or an out-of-range float to int is undefined in C++, so such coordinates must be
// dealt with before a cell index is formed. The loops try all 25 pairs, so a bad x also meets a
// bad z.
TEST(TerrainHeight, BrokenCoordinatesNeverIndexOutside) {
  SmallField f(5, 2.0f, lumpy);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float bad[] = {nan, inf, -inf, 3e38f, -3e38f};
  for (float x : bad) {
    for (float z : bad) {
      EXPECT_TRUE(std::isfinite(terrain_height_at(f.t(), x, z)));
      int g = terrain_ground_type_at(f.t(), x, z);
      // The four tiles hold types 0 to 3, so a value outside that range cannot have come from the
      // tilemap.
      EXPECT_GE(g, 0);
      EXPECT_LT(g, 4);
      float n[3];
      terrain_surface_normal(f.t(), x, z, n);
      EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[2]));
    }
  }
}

TEST(TerrainHeight, GroundTypeIsTheTileUnderThePoint) {
  SmallField f(5, 2.0f, lumpy);  // 2 x 2 tiles of 4 ft, types 0..3 row by row
  EXPECT_EQ(terrain_ground_type_at(f.t(), 1.0f, 1.0f), 0);
  EXPECT_EQ(terrain_ground_type_at(f.t(), 5.0f, 1.0f), 1);
  EXPECT_EQ(terrain_ground_type_at(f.t(), 1.0f, 5.0f), 2);
  // Off the field the nearest tile counts: x = 50 gives the last column and z = -50 the first row,
  // which is type 1.
  EXPECT_EQ(terrain_ground_type_at(f.t(), 50.0f, -50.0f), 1);
}

// The collision triangles of a cell, wound with their normal up, as the
// contact code builds them.
void cell_triangles(const SmallField &f, int i, int j, float tri[2][3][3]) {
  // t picks the diagonal. For an even cell t = 1 and both triangles share (i, j)-(i + 1, j + 1);
  // for an odd cell t = 0 and they share (i, j + 1)-(i + 1, j).
  int t = ((i + j) & 1) == 0 ? 1 : 0;
  const int corners[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j + t}}, {{i + 1, j + 1}, {i + 1, j}, {i, j + 1 - t}}};
  for (int k = 0; k < 2; k++) {
    for (int v = 0; v < 3; v++) {
      int a = corners[k][v][0], b = corners[k][v][1];
      // The cell size 2 and the height function lumpy are fixed here and not read from f, so the
      // result matches only a field built with those two.
      tri[k][v][0] = (float)a * 2.0f;
      tri[k][v][1] = lumpy(a, b);
      tri[k][v][2] = (float)b * 2.0f;
    }
  }
  (void)f;
}

// The four sample points of a cell avoid both possible splits, u = v and u + v = 1, by at least
// 0.05, so it is clear which triangle each one belongs to.
TEST(TerrainHeight, AgreesWithTheCollisionTriangles) {
  SmallField f(5, 2.0f, lumpy);
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 4; i++) {
      float tri[2][3][3];
      cell_triangles(f, i, j, tri);
      for (float u : {0.2f, 0.65f}) {
        for (float v : {0.15f, 0.7f}) {
          float x = (i + u) * 2.0f, z = (j + v) * 2.0f;
          float h = terrain_height_at(f.t(), x, z);
          // A small sphere centred on the surface: exactly one triangle of
          // the cell holds it, at depth equal to its radius.
          float centre[3] = {x, h, z}, point[3], normal[3];
          float d0 = collide_sphere_triangle(point, normal, centre, 0.1f, tri[0]);
          float d1 = collide_sphere_triangle(point, normal, centre, 0.1f, tri[1]);
          // If neither depth is 0.1 this falls back to d1, and the next check fails and names the
          // cell.
          float inside = fabsf(d0 - 0.1f) < 1e-4f ? d0 : d1;
          EXPECT_NEAR(inside, 0.1f, 1e-4f) << i << "," << j << " " << u << "," << v;
          int which = fabsf(d0 - 0.1f) < 1e-4f ? 0 : 1;
          EXPECT_NEAR(h, plane_height(tri[which][0], tri[which][1], tri[which][2], x, z), 1e-3f);
          // The surface normal is that triangle's.
          collide_sphere_triangle(point, normal, centre, 0.1f, tri[which]);
          // The first two sphere calls share their output arrays, so the call above runs again to
          // fill normal for the matching triangle.
          float n[3];
          terrain_surface_normal(f.t(), x, z, n);
          // The terrain normal is scaled to length 1 before the comparison, so the test does not
          // depend on the length it comes back with.
          float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          EXPECT_NEAR(n[0] / l, normal[0], 1e-4f);
          EXPECT_NEAR(n[2] / l, normal[2], 1e-4f);
        }
      }
    }
  }
}

// The speeds are 5, about 15.8 and 100. The middle one has 250 as its square, and (250 - 100) /
// (400 - 100) = 0.5 gives 0.75, where interpolating in plain speed would give about 0.71. Outside
// the keys the end values hold. The unused keys are 0 with value 9, so running on past key 20
// would show. The fast case moves only along y, so the vertical part of the velocity counts too.
TEST(GroundCurves, FrictionInterpolatesInSquaredSpeed) {
  std::unique_ptr<Terrain> t(new Terrain());
  const float keys[8] = {10, 20, 0, 0, 0, 0, 0, 0}, values[8] = {1.0f, 0.5f, 9, 9, 9, 9, 9, 9};
  memcpy(t->friction_speed[3], keys, sizeof keys);
  memcpy(t->friction_value[3], values, sizeof values);
  float slow[3] = {3, 0, 4}, mid[3] = {0, 0, sqrtf(250.0f)}, fast[3] = {0, 100, 0};
  EXPECT_FLOAT_EQ(terrain_friction(t.get(), 3, slow), 1.0f);
  EXPECT_NEAR(terrain_friction(t.get(), 3, mid), 0.75f, 1e-5f);  // halfway in squared speed
  EXPECT_FLOAT_EQ(terrain_friction(t.get(), 3, fast), 0.5f);
}

// Speed 15 lies halfway between keys 10 and 20, so both coefficients are midway: 6 and 12. Below
// the first key and above the last the end values hold.
TEST(GroundCurves, RollingResistanceIsLinearInSpeed) {
  std::unique_ptr<Terrain> t(new Terrain());
  t->roll_speed[1][0] = 10;
  t->roll_speed[1][1] = 20;
  t->roll_resist[1][0] = {4, 8};
  t->roll_resist[1][1] = {8, 16};
  EXPECT_FLOAT_EQ(terrain_roll_resist(t.get(), 1, 5).a, 4);
  RollResist mid = terrain_roll_resist(t.get(), 1, 15);
  EXPECT_FLOAT_EQ(mid.a, 6);
  EXPECT_FLOAT_EQ(mid.b, 12);
  EXPECT_FLOAT_EQ(terrain_roll_resist(t.get(), 1, 500).b, 16);
}

// A flat 5 x 5 field with one shadow byte and three colour bytes per vertex, hence 25 and 75. The
// tests overwrite the global track_lighting, so it is saved first and restored in TearDown.
class Shading : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = track_lighting;
    shadows.assign(25, 0);
    shading.assign(75, 0);
    f.t()->shadows = shadows.data();
    f.t()->shading = shading.data();
    f.t()->render_method = 1;
  }
  void TearDown() override { track_lighting = saved; }
  // Static, so that it converts to the plain function pointer SmallField takes.
  static float flat(int, int) { return 3.0f; }
  SmallField f{5, 2.0f, flat};
  std::vector<uint8_t> shadows, shading;
  TrackLighting saved;
};

TEST_F(Shading, FlatGroundFacesUpAndTakesSunPlusAmbient) {
  float n[3];
  terrain_vertex_normal(f.t(), 2, 2, n);
  EXPECT_FLOAT_EQ(n[1], 1.0f);
  terrain_vertex_normal(f.t(), 0, 4, n);  // the border repeats its heights
  EXPECT_FLOAT_EQ(n[1], 1.0f);
  track_lighting.sun_vector[0] = 0, track_lighting.sun_vector[1] = 1, track_lighting.sun_vector[2] = 0;
  for (int c = 0; c < 3; c++) track_lighting.sun_color[c] = 0.5f, track_lighting.ambient[c] = 0.25f;
  // Vertex (2, 2) is entry 2 * 5 + 2 = 12, and its colour starts at byte 36.
  shadows[12] = 255;  // the middle vertex fully shadowed
  terrain_recompute_shading(f.t(), 0, 0, 4, 4);
  EXPECT_EQ(shading[0], 95);       // 255 * (0.5 + 0.25) / 2, truncated
  // 255 * 0.25 / 2 = 31.875, truncated.
  EXPECT_EQ(shading[12 * 3], 31);  // ambient only
}

// Ambient light alone gives 255 * 0.5 / 2 = 63.75, stored as 63; adding the sun colour would give
// 191. The buffer starts at 99 so that a vertex left out shows, and the rectangle reaches far past
// the field, so it has to be cut to it.
TEST_F(Shading, AZeroOrBrokenSunLeavesAmbientLight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float suns[][3] = {{0, 0, 0}, {nan, nan, nan}};
  for (const auto &sun : suns) {
    // sun is a reference to an array, so sizeof covers all three floats.
    memcpy(track_lighting.sun_vector, sun, sizeof sun);
    for (int c = 0; c < 3; c++) track_lighting.sun_color[c] = 1, track_lighting.ambient[c] = 0.5f;
    shading.assign(75, 99);
    terrain_recompute_shading(f.t(), -10, -10, 100, 100);
    for (uint8_t v : shading) EXPECT_EQ(v, 63);
  }
}

TEST_F(Shading, DeformShapesARoundBumpOnTheFieldOnly) {
  // SmallField does not set the height limits, so they are set to the flat height before the bump
  // raises the maximum.
  f.t()->max_height = f.t()->min_height = 3;
  int before = f.t()->deform_count;
  terrain_deform(f.t(), 4.0f, 4.0f, 4.0f, 2.0f);              // centre vertex (2, 2), radius 2 cells
  EXPECT_FLOAT_EQ(f.heights[2 * 5 + 2], 5.0f);                // full amount at the centre
  // The weight is 2D^3 - 3D^2 + 1, with D the distance over the radius: 1 at the centre, 0.5
  // halfway and 0 at the radius.
  EXPECT_FLOAT_EQ(f.heights[2 * 5 + 3], 3.0f + 2.0f * 0.5f);  // D = 1/2: 2/8 - 3/4 + 1
  EXPECT_FLOAT_EQ(f.heights[2 * 5 + 0], 3.0f);                // exactly at the radius: weight 0
  EXPECT_FLOAT_EQ(f.t()->max_height, 5.0f);
  EXPECT_EQ(f.t()->modified, 1);
  EXPECT_EQ(f.t()->deform_count, before + 1);
  // At the corner: only the vertices on the field change.
  terrain_deform(f.t(), 0.0f, 0.0f, 4.0f, -1.0f);
  // The first bump did not reach this corner, about 5.7 ft from its centre, so the height goes
  // from 3 to 2.
  EXPECT_FLOAT_EQ(f.heights[0], 2.0f);
}

TEST_F(Shading, LockedOrZeroOrBrokenDeformationsKeepTheHeights) {
  std::vector<float> before = f.heights;
  int count = f.t()->deform_count;
  terrain_deform(f.t(), 4.0f, 4.0f, 4.0f, 0.0f);
  // An amount of 0 is not even counted as a deformation, unlike the locked case below.
  EXPECT_EQ(f.t()->deform_count, count);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  terrain_deform(f.t(), nan, 4.0f, 4.0f, 1.0f);
  terrain_deform(f.t(), 4.0f, 4.0f, 1e30f, 1.0f);  // huge but finite: every vertex lies within it
  // The height is exactly 3 + 1: the NaN centre added nothing, and the huge radius gave this
  // vertex the full amount although 1e30 squared overflows a float.
  EXPECT_FLOAT_EQ(f.heights[0], 4.0f);
  f.heights = before;
  // Assigning a vector may replace its storage, so the record gets the pointer again.
  f.t()->heights = f.heights.data();
  f.t()->locked = 1;
  count = f.t()->deform_count;
  terrain_deform(f.t(), 4.0f, 4.0f, 4.0f, 1.0f);
  EXPECT_EQ(f.heights, before);
  // A locked field keeps its heights but still counts the call.
  EXPECT_EQ(f.t()->deform_count, count + 1);
  terrain_deform(f.t(), 1e30f, -1e30f, 4.0f, 1.0f);
  EXPECT_EQ(f.heights, before);
}

}  // namespace
