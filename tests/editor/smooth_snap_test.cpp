/*
 * Checks the smooth and snap brushes on uneven ground against results worked out independently: a
 * disc mean summed from scratch, and planes laid through block corners. Both brushes take their
 * input from the session's reference heights and write the live ones, so the tests compare the two
 * arrays. A case sets the live heights, aims the pointer, sets the sliders and applies the brush
 * once. The last test checks the functions that read the reference at different levels.
 */
#include <cmath>
#include <vector>

#include "core/vec.h"
#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Uneven ground with no pattern a carried sum could get right by chance.
float rough(float x, float z) { return 7 * sinf(0.37f * x + 1.3f) * cosf(0.23f * z) + 0.05f * x - 0.02f * z * z / 64; }

class EditorSmooth : public EditorFixture {
 protected:
  // One-foot cells: 129 x 129 vertices, extent 128.
  void SetUp() override {
    EditorFixture::SetUp();
    make_terrain(6, 1, rough);
  }

  // The disc mean by its definition, every vertex summed afresh.
  double disc_mean(int x, int z, int r) const {
    int n = t->vertices_per_side;
    double sum = 0;
    int count = 0;
    // Rows at distance r would have a half width of 0 and are left out. For r = 1 only row 0
    // remains, with w = 1, which gives three vertices. For r = 3 the half widths are 2, 2, 3, 2,
    // 2.
    for (int k = -(r - 1); k <= r - 1; k++) {
      int w = (int)std::sqrt((double)(r * r - k * k));
      for (int c = x - w; c <= x + w; c++) {
        // Past the edge the nearest edge vertex is read again and still counted, so the divisor is
        // the same everywhere on the field.
        sum += reference(clampi(c, 0, n - 1), clampi(z + k, 0, n - 1));
        count++;
      }
    }
    return sum / count;
  }
};

TEST_F(EditorSmooth, CarriedRowSumMatchesTheDiscMeanEverywhere) {
  struct Case {
    double strength;
    // The disc radius in vertices that the strength should give: 2 to the power of the strength,
    // cut to a whole number and no less than 1. So 3 gives 8, 4.5 gives 22 (from 22.6) and -5
    // gives 1.
    int r;
    float x, z;
  } cases[] = {
      {3, 8, 64.3f, 60.7f},     // the middle of the field
      {-5, 1, 64.3f, 60.7f},    // S below 1 still averages three vertices
      {0, 1, 30, 90},           // S = 1
      {4.5, 22, 2, 3},          // the box cut by the field's low corner
      {5, 32, 127.6f, 120.2f},  // and by its high edges
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "strength " << c.strength << " at " << c.x << "," << c.z);
    // Undoes the previous case's stroke, so that a vertex outside the brush can be compared
    // exactly with the reference.
    for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++)
      t->heights[v] = editor_state.reference_heights[v];
    aim(c.x, c.z);
    editor_state.mode = EDITOR_SMOOTH;
    editor_strength.value = c.strength;
    editor_focus.value = 1;
    editor_radius.value = 64;
    editor_brush_apply();
    // The slider value is scaled by the field's extent over 600, so 64 gives about 13.65 ft.
    float radius = 64 * 128.0f / 600;
    int inside = 0;
    for (int z = 0; z < t->vertices_per_side; z++) {
      for (int x = 0; x < t->vertices_per_side; x++) {
        float dx = (float)x - c.x, dz = (float)z - c.z;
        // The brush edge is strict: a vertex at the radius or beyond must keep its exact height.
        // Cells are one foot wide, so indices serve as feet.
        if (!(sqrtf(dx * dx + dz * dz) < radius)) {
          ASSERT_EQ(height(x, z), reference(x, z));
          continue;
        }
        inside++;
        ASSERT_NEAR(height(x, z), disc_mean(x, z, c.r), 1e-4) << x << "," << z;
      }
    }
    // Makes sure the comparison above had vertices to work on. A whole circle of this radius
    // covers about 585, and the cases at the field's edges fewer.
    EXPECT_GT(inside, 100);
  }
}

TEST_F(EditorSmooth, SmallestDiscIsTheVertexAndItsTwoRowNeighbours) {
  aim(64, 64);
  editor_state.mode = EDITOR_SMOOTH;
  editor_strength.value = -5;
  editor_focus.value = 1;
  editor_brush_apply();
  // Radius 1 leaves a single row of three vertices, and their reference heights are averaged, not
  // the live ones the stroke is changing.
  EXPECT_NEAR(height(64, 64), (reference(63, 64) + reference(64, 64) + reference(65, 64)) / 3, 1e-5);
}

class EditorSnap : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    make_terrain(6, 1, rough);
  }

  // Height of the plane through three vertices of the reference at (x, z).
  float plane(const int a[2], const int b[2], const int c[2], float x, float z) const {
    float ha = reference(a[0], a[1]), hb = reference(b[0], b[1]), hc = reference(c[0], c[1]);
    float e1[3] = {(float)(b[0] - a[0]), hb - ha, (float)(b[1] - a[1])};
    float e2[3] = {(float)(c[0] - a[0]), hc - ha, (float)(c[1] - a[1])};
    float n[3];
    cross3(n, e1, e2);
    // Solves the plane equation through vertex a for the height. The normal's sign cancels in the
    // division, so the corners may come in either winding order, but they must not lie on one line
    // in plan or n[1] is zero. Indices stand for feet, which holds for one-foot cells.
    return ha - (n[0] * (x - (float)a[0]) + n[2] * (z - (float)a[1])) / n[1];
  }
};

TEST_F(EditorSnap, BelowACellWideSnapGivesACellItsReferenceBack) {
  make_terrain(6, 16, rough);
  // Lifting the live ground by 5 makes a vertex restored to the reference stand out from an
  // untouched one.
  for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) t->heights[v] += 5;
  editor_strength.value = 3;  // S = 8, under the 16-foot cell
  // The pointer is in cell (40, 21), so vertices 40 to 41 by 21 to 22 must be restored. The loop
  // also looks two vertices beyond them on each side.
  aim(16 * 40.5f, 16 * 21.25f);
  editor_snap_apply();
  for (int z = 19; z <= 24; z++) {
    for (int x = 38; x <= 43; x++) {
      bool in_cell = x >= 40 && x <= 41 && z >= 21 && z <= 22;
      EXPECT_EQ(height(x, z), in_cell ? reference(x, z) : reference(x, z) + 5) << x << "," << z;
    }
  }
  EXPECT_EQ(t->deform_count, 1);
  EXPECT_STREQ(editor_state.status, "Update needed!");
}

// A block of 2^e cells becomes the two planes through its corners, split on
// the diagonal the terrain's cells of that parity use.
TEST_F(EditorSnap, BlockBecomesThePlanesThroughItsCorners) {
  struct Case {
    double strength;
    int a;
    float x, z;
    int x0, z0;
  } cases[] = {
      {3, 8, 13.5f, 21.5f, 8, 16},   // block (1, 2): odd parity
      {3, 8, 20.2f, 31.9f, 16, 24},  // block (2, 3): odd
      {2, 4, 9.1f, 5.0f, 8, 4},      // block (2, 1): odd
      {2, 4, 13.9f, 6.0f, 12, 4},    // block (3, 1): even
      {4, 16, 40, 40, 32, 32},       // block (2, 2): even
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "block at " << c.x0 << "," << c.z0);
    for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++)
      t->heights[v] = editor_state.reference_heights[v];
    editor_strength.value = c.strength;
    aim(c.x, c.z);
    editor_snap_apply();
    int a = c.a;
    // The digits in each name give the x side and then the z side of the corner.
    int c00[2] = {c.x0, c.z0}, c10[2] = {c.x0 + a, c.z0}, c01[2] = {c.x0, c.z0 + a}, c11[2] = {c.x0 + a, c.z0 + a};
    bool same_parity = ((c.x0 / a + c.z0 / a) & 1) == 0;
    for (int z = c.z0; z <= c.z0 + a; z++) {
      for (int x = c.x0; x <= c.x0 + a; x++) {
        float u = (float)(x - c.x0) / (float)a, v = (float)(z - c.z0) / (float)a;
        // Even blocks split from c00 to c11, odd ones from c10 to c01. For the block at (8, 16), 1
        // + 2 is odd; vertex (10, 18) has u = v = 0.25, a sum of 0.5, and so lies on the plane
        // with c00. On the diagonal both planes agree, so either may take it.
        float expected = same_parity ? (v <= u ? plane(c00, c10, c11, (float)x, (float)z)
                                               : plane(c00, c01, c11, (float)x, (float)z))
                                     : (u + v <= 1 ? plane(c00, c10, c01, (float)x, (float)z)
                                                   : plane(c11, c10, c01, (float)x, (float)z));
        ASSERT_NEAR(height(x, z), expected, 1e-4) << x << "," << z;
      }
    }
    // The block includes its far edge, x0 + a, so the first vertices outside are one step before
    // x0 and one step after x0 + a.
    EXPECT_EQ(height(c.x0 - 1, c.z0), reference(c.x0 - 1, c.z0));
    EXPECT_EQ(height(c.x0 + a + 1, c.z0 + a), reference(c.x0 + a + 1, c.z0 + a));
  }
}

TEST_F(EditorSnap, BlockAtTheFieldsEdgesIsClamped) {
  struct Case {
    float x, z;
    int x0, x1, z0, z1;
  } cases[] = {{-30, -2, 0, 8, 0, 8}, {127.5f, 3, 120, 128, 0, 8}, {500, 500, 128, 128, 128, 128}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
    for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++)
      t->heights[v] = editor_state.reference_heights[v] + 1;
    editor_strength.value = 3;
    aim(c.x, c.z);
    editor_snap_apply();
    EXPECT_EQ(height(c.x0, c.z0), reference(c.x0, c.z0));
    EXPECT_EQ(height(c.x1, c.z1), reference(c.x1, c.z1));
    // Vertex 128 is the last of a row, so a block ending there has no neighbour to check.
    if (c.x1 < 128) {
      EXPECT_EQ(height(c.x1 + 1, c.z0), reference(c.x1 + 1, c.z0) + 1);
    }
  }
}

// At the terrain's own level the reference reads exactly as the ground is
// drawn; coarser levels meet it at their block corners.
TEST_F(EditorSnap, ReferenceAtTheFullLevelIsTheTerrainsInterpolation) {
  // Starts below 0 and ends past 128, in steps that do not match the cells, so samples fall inside
  // cells and off the field. The ground is unedited here, so live and reference heights agree.
  for (float z = -3.3f; z < 132; z += 0.77f) {
    for (float x = -2.1f; x < 131; x += 0.61f) {
      ASSERT_NEAR(editor_reference_height_at(t, t->levels, x, z), terrain_height_at(t, x, z), 1e-4) << x << "," << z;
    }
  }
  for (int level = 0; level <= t->levels; level++) {
    // Vertex spacing at this level: 1 at the full level, doubling with each level down.
    int d = 1 << (t->levels - level);
    for (int z = 0; z < t->vertices_per_side; z += d) {
      for (int x = 0; x < t->vertices_per_side; x += d)
        ASSERT_EQ(editor_reference_height_coarse(t, level, x, z), reference(x, z));
    }
  }
  // A NaN or a huge coordinate must still give a finite height. Turned into an index without a
  // clamp, either would be undefined behaviour.
  EXPECT_TRUE(std::isfinite(editor_reference_height_at(t, t->levels, NAN, 1e30f)));
}

}  // namespace
