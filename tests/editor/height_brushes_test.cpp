#include <cmath>
#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

class EditorBrush : public EditorFixture {
 protected:
  // extent 2048 over 129 x 129 vertices, flat at height 0.
  void SetUp() override {
    EditorFixture::SetUp();
    make_terrain(6, 16, [](float, float) { return 0.0f; });
  }

  float brush_radius() const { return (float)editor_radius.value * 2048.0f / 600.0f; }
  float distance(int x, int z, float qx, float qz) const {
    float dx = (float)x * t->cell_size - qx, dz = (float)z * t->cell_size - qz;
    return sqrtf(dx * dx + dz * dz);
  }
};

TEST_F(EditorBrush, RaiseLiftsTheFocusByStrengthOnceAndHoldingAddsNothing) {
  const float qx = 1027, qz = 1021;
  aim(qx, qz);
  editor_state.mode = EDITOR_RAISE;
  editor_strength.value = 3;
  editor_focus.value = 0.5;
  editor_radius.value = 64;
  editor_brush_apply();
  float r = brush_radius();
  int inside_focus = 0, outside = 0;
  for (int z = 0; z < t->vertices_per_side; z++) {
    for (int x = 0; x < t->vertices_per_side; x++) {
      float d = distance(x, z, qx, qz);
      if (d < r / 2 - 0.01f) {
        EXPECT_EQ(height(x, z), 8) << x << "," << z;
        inside_focus++;
      } else if (d >= r) {
        EXPECT_EQ(height(x, z), 0) << x << "," << z;
        outside++;
      } else {
        EXPECT_GE(height(x, z), 0);
        EXPECT_LE(height(x, z), 8);
      }
    }
  }
  EXPECT_GT(inside_focus, 100);
  EXPECT_GT(outside, 0);
  EXPECT_EQ(t->max_height, 8);
  EXPECT_EQ(t->modified, 1);
  EXPECT_EQ(editor_state.modified, 1);
  EXPECT_STREQ(editor_state.status, "Update needed!");
  EXPECT_EQ(t->deform_count, 1);

  std::vector<float> once(t->heights, t->heights + t->vertices_per_side * t->vertices_per_side);
  for (int held = 0; held < 3; held++) editor_brush_apply();
  EXPECT_EQ(0, memcmp(once.data(), t->heights, sizeof(float) * once.size())) << "the brush compounded while held";
  EXPECT_EQ(t->deform_count, 4);
}

// The weight through the brush: flat-topped at Focus 1, a pure smoothstep
// from the centre at Focus 0.
TEST_F(EditorBrush, FocusShapesTheFallOff) {
  struct Case {
    double focus;
  } cases[] = {{1.0}, {0.0}, {0.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.focus);
    memset(t->heights, 0, sizeof(float) * t->vertices_per_side * t->vertices_per_side);
    const float qx = 1000, qz = 1100;
    aim(qx, qz);
    editor_state.mode = EDITOR_LOWER;
    editor_strength.value = 2;
    editor_focus.value = c.focus;
    editor_radius.value = 40;
    editor_brush_apply();
    float r = brush_radius(), ri = (float)c.focus * r;
    for (int z = 0; z < t->vertices_per_side; z++) {
      for (int x = 0; x < t->vertices_per_side; x++) {
        float d = distance(x, z, qx, qz);
        float w = 0;
        if (d < ri) {
          w = 1;
        } else if (d < r) {
          float u = (d - ri) / (r - ri);
          w = 2 * u * u * u - 3 * u * u + 1;
        }
        ASSERT_NEAR(height(x, z), -4 * w, 1e-4) << x << "," << z;
      }
    }
  }
}

// SubMode bounds what the brush may do against the reference.
TEST_F(EditorBrush, SubModeKeepsToOneSideOfTheReference) {
  struct Case {
    int mode, submode;
    float centre;  // the height at the brush centre afterwards
  } cases[] = {
      {EDITOR_RAISE, EDITOR_SUBMODE_ASSIGN, 13},     {EDITOR_LOWER, EDITOR_SUBMODE_ASSIGN, 7},
      {EDITOR_RAISE, EDITOR_SUBMODE_RAISE_ONLY, 13}, {EDITOR_LOWER, EDITOR_SUBMODE_RAISE_ONLY, 10},
      {EDITOR_RAISE, EDITOR_SUBMODE_LOWER_ONLY, 10}, {EDITOR_LOWER, EDITOR_SUBMODE_LOWER_ONLY, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " submode " << c.submode);
    for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) t->heights[v] = 10;
    take_reference();
    aim(1024, 1024);
    editor_state.mode = c.mode;
    editor_submode.index = c.submode;
    editor_strength.value = std::log2(3.0);
    editor_brush_apply();
    EXPECT_NEAR(height(64, 64), c.centre, 1e-5);
    for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) {
      if (c.submode == EDITOR_SUBMODE_RAISE_ONLY) {
        ASSERT_GE(t->heights[v], 10);
      }
      if (c.submode == EDITOR_SUBMODE_LOWER_ONLY) {
        ASSERT_LE(t->heights[v], 10);
      }
    }
  }
}

TEST_F(EditorBrush, LockedTerrainKeepsItsGroundButStillReportsAndRelights) {
  t->locked = 1;
  Gradient *g = add_gradient(900, 1024, 1100, 1024, {{0, 20}, {200, 20}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  (void)g;
  std::vector<float> before(t->heights, t->heights + t->vertices_per_side * t->vertices_per_side);
  int modes[] = {EDITOR_RAISE, EDITOR_LOWER, EDITOR_SMOOTH, EDITOR_GRADIENT_LINEAR_PAINT, EDITOR_GRADIENT_RADIAL_ADD,
                 EDITOR_SNAP};
  int applications = 0;
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    memset(t->shading, 0, (size_t)t->vertices_per_side * t->vertices_per_side * 3);
    editor_state.status = "OK";
    editor_state.mode = mode;
    aim(1030, 1010);
    if (mode == EDITOR_SNAP) {
      editor_snap_apply();
    } else {
      editor_brush_apply();
    }
    applications++;
    EXPECT_EQ(0, memcmp(before.data(), t->heights, sizeof(float) * before.size()));
    EXPECT_EQ(t->modified, 0);
    EXPECT_STREQ(editor_state.status, "Update needed!");
    EXPECT_EQ(t->deform_count, applications);
    // The flat ground under the brush took its light again.
    size_t centre = ((size_t)63 * t->vertices_per_side + 64) * 3;
    EXPECT_NE(t->shading[centre] | t->shading[centre + 1] | t->shading[centre + 2], 0);
  }
}

// While Strength is below 1 a gradient brush covers that share of the way
// per application, and never goes past the profile.
TEST_F(EditorBrush, GradientBrushStepsTowardsTheProfile) {
  add_gradient(0, 1024, 2048, 1024, {{0, 12}, {2048, 12}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  aim(1024, 1024);
  editor_state.mode = EDITOR_GRADIENT_LINEAR_PAINT;
  editor_focus.value = 1;
  editor_strength.value = -1;
  const float expected[] = {6, 12, 12};
  for (float e : expected) {
    editor_brush_apply();
    EXPECT_FLOAT_EQ(height(64, 64), e);
  }
  editor_state.mode = EDITOR_GRADIENT_LINEAR_ADD;
  take_reference();
  editor_brush_apply();
  EXPECT_FLOAT_EQ(height(64, 64), 18);
  editor_brush_apply();
  EXPECT_FLOAT_EQ(height(64, 64), 24);
}

// Without a selected gradient the Paint brushes pull the ground to 0 and the
// Add brushes leave it.
TEST_F(EditorBrush, GradientBrushesWithoutAGradient) {
  for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) t->heights[v] = 5;
  take_reference();
  aim(1024, 1024);
  editor_focus.value = 1;
  editor_strength.value = 0;
  struct Case {
    int mode;
    float after;
  } cases[] = {{EDITOR_GRADIENT_LINEAR_ADD, 5},
               {EDITOR_GRADIENT_RADIAL_ADD, 5},
               {EDITOR_GRADIENT_LINEAR_PAINT, 0},
               {EDITOR_GRADIENT_RADIAL_PAINT, 0}};
  for (const Case &c : cases) {
    editor_state.mode = c.mode;
    editor_brush_apply();
    EXPECT_EQ(height(64, 64), c.after) << c.mode;
  }
}

// A gradient read from a file may carry numbers its curve overflows on: the
// brush then leaves the ground as it was rather than writing infinities.
TEST_F(EditorBrush, AnOverflowingGradientWritesNoNonFiniteHeight) {
  take_reference();
  aim(1024, 1024);
  editor_focus.value = 1;
  // Between the first two points the line's rise overflows to infinity.
  add_gradient(1023.5f, 1024, 1123.5f, 1024, {{0, -3e38f}, {1, 3e38f}, {100, 0}},
               {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  editor_state.mode = EDITOR_GRADIENT_LINEAR_PAINT;
  editor_brush_apply();
  for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) ASSERT_TRUE(std::isfinite(t->heights[v])) << v;
  EXPECT_TRUE(std::isfinite(t->max_height));
  EXPECT_TRUE(std::isfinite(t->min_height));
}

// Gradient Radial Paint with a profile (0, 10), (30, 0): a half cone in
// front of the start, a ridge of the same section behind it.
TEST_F(EditorBrush, RadialPaintMakesAHalfConeAndARidge) {
  const float sx = 1024, sz = 1024;
  add_gradient(sx, sz, sx + 30, sz, {{0, 10}, {30, 0}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  aim(sx, sz);
  editor_state.mode = EDITOR_GRADIENT_RADIAL_PAINT;
  editor_focus.value = 1;
  editor_strength.value = 0;
  editor_radius.value = 128;
  editor_brush_apply();
  float r = brush_radius();
  for (int z = 0; z < t->vertices_per_side; z++) {
    for (int x = 0; x < t->vertices_per_side; x++) {
      float vx = (float)x * t->cell_size - sx, vz = (float)z * t->cell_size - sz;
      if (sqrtf(vx * vx + vz * vz) >= r) continue;
      float reach = vx >= 0 ? sqrtf(vx * vx + vz * vz) : fabsf(vz);
      float expected = reach < 30 ? 10 * (1 - reach / 30) : 0;
      ASSERT_NEAR(height(x, z), expected, 1e-4) << x << "," << z;
    }
  }
  // Behind the start the ridge runs on along the axis.
  EXPECT_FLOAT_EQ(height(64 - 10, 64), 10);
  EXPECT_NEAR(height(64 - 10, 65), 10 * (1 - 16.0f / 30), 1e-4);
  EXPECT_FLOAT_EQ(height(64 + 2, 64), 0);
}

// Smudge fetches the ground from behind the mouse's path and does nothing
// until the mouse has pulled a unit clear of its anchor.
TEST_F(EditorBrush, SmudgeDragsGroundAlongThePath) {
  for (int z = 0; z < t->vertices_per_side; z++) {
    for (int x = 0; x < t->vertices_per_side; x++) t->heights[z * t->vertices_per_side + x] = x < 64 ? 20.0f : 0.0f;
  }
  take_reference();
  editor_state.mode = EDITOR_SMUDGE;
  editor_focus.value = 1;
  editor_radius.value = 20;
  editor_strength.value = 3;  // eight cells of trail
  editor_state.smudge_anchor[0] = 1100.5f;
  editor_state.smudge_anchor[1] = 1024;
  aim(1100, 1024);
  editor_brush_apply();
  EXPECT_EQ(t->deform_count, 0);
  EXPECT_EQ(height(69, 64), 0);

  // Mouse moving +x from the high ground: the anchor trails a unit behind.
  editor_state.smudge_anchor[0] = 900;
  aim(1100, 1024);
  editor_brush_apply();
  EXPECT_FLOAT_EQ(editor_state.smudge_anchor[0], 1099);
  EXPECT_FLOAT_EQ(editor_state.smudge_anchor[1], 1024);
  // Sixteen samples half a cell apart, back along -x: the step from high to
  // low ground runs between x = 1008 and 1024.
  auto ground = [](float x) { return x < 1008 ? 20 : x < 1024 ? 20 * (1024 - x) / 16 : 0; };
  auto trail_mean = [&](float x) {
    float sum = 0;
    for (int k = 0; k < 16; k++) sum += ground(x - 8.0f * (float)k);
    return sum / 16;
  };
  for (int x : {66, 69, 72}) EXPECT_NEAR(height(x, 64), trail_mean((float)x * 16), 1e-4) << x;
  EXPECT_GT(height(69, 64), 0);
  // Past the trail's reach the ground stays low.
  EXPECT_EQ(trail_mean(1024 + 128), 0);
}

}  // namespace
