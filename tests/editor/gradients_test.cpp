/*
 * Checks the arithmetic of gradient profiles and the operations that create, copy, flatten, sample
 * and free gradients. Most tests add a gradient, which also selects it, then call editor functions
 * that take no gradient and work on the selection in the shared `editor_state`. Points and segment
 * types sit in two parallel lists, so tests that rebuild or copy a profile also compare the two
 * counts. The later tests cover degenerate input: ends that meet, a list that cannot grow,
 * repeated freeing and a profile of 20000 points.
 */
#include <cmath>

#include "editor/editor.h"
#include "editor/editor_view.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

class EditorGradient : public EditorFixture {
 protected:
  // extent 512 over 129 x 129 vertices of four-foot cells.
  void SetUp() override {
    EditorFixture::SetUp();
    // Level ground at height 3 gives terrain reads a known non-zero answer; tests that need a
    // shape call make_terrain again.
    make_terrain(6, 4, [](float, float) { return 3.0f; });
  }

  // The reference points into the list's own storage, so take it afresh after anything that may
  // grow or free the list.
  const GradientPoint &point(const Gradient *g, int i) const { return vorl_array_items<GradientPoint>(&g->points)[i]; }
  int type(const Gradient *g, int i) const { return vorl_array_items<uint8_t>(&g->segment_types)[i]; }
  // There is one type for each point, not for each gap: the last point has one too, though no
  // segment follows it.
  void expect_lists_agree(const Gradient *g) const { EXPECT_EQ(g->points.count, g->segment_types.count); }

  // A symmetric profile 20 long with its peak of 5 in the middle, so the chords slope 0.5 and
  // -0.5. Each call adds another gradient and leaves it selected.
  Gradient *hill(std::initializer_list<int> types) {
    return add_gradient(100, 200, 120, 200, {{0, 0}, {10, 5}, {20, 0}}, types);
  }
};

// The end points take the slope of their only segment. At the middle point a line on the left
// decides (0.5), else a line on the right (-0.5); between two curves the slopes on either side
// balance to 0.
TEST_F(EditorGradient, SlopeAtAPointFollowsItsSegmentTypes) {
  struct Case {
    int left, right;
    float slopes[3];
  } cases[] = {
      {EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_CURVE, {0.5f, 0, -0.5f}},
      {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_CURVE, {0.5f, 0.5f, -0.5f}},
      {EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_LINE, {0.5f, -0.5f, -0.5f}},
      {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE, {0.5f, 0.5f, -0.5f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << c.right);
    // The third type belongs to the last point and shapes nothing here; only the first two vary.
    hill({c.left, c.right, EDITOR_SEGMENT_LINE});
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(editor_gradient_point_slope(i), c.slopes[i]) << i;
  }
}

TEST_F(EditorGradient, ProfileValuesAlongCurvesAndLines) {
  hill({EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_LINE});
  // m0 = 5, m1 = 0 over the first segment: 2.5 + 1.25 - 0.625 at its middle.
  EXPECT_FLOAT_EQ(editor_gradient_segment_value(0, 0), 0);
  EXPECT_FLOAT_EQ(editor_gradient_segment_value(0, 0.5f), 3.125f);
  EXPECT_FLOAT_EQ(editor_gradient_segment_value(0, 1), 5);
  // The mirror image of the first segment: m0 = 0 and m1 = -5 give 2.5 + 0.625 at the middle.
  EXPECT_FLOAT_EQ(editor_gradient_segment_value(1, 0.5f), 3.125f);
  // Index 2 is the last point, with no point after it to blend towards, so the value is that
  // point's height whatever the fraction.
  EXPECT_FLOAT_EQ(editor_gradient_segment_value(2, 0.3f), 0);
  struct Case {
    float t, value;
  } curve[] = {{-4, 0}, {0, 0}, {5, 3.125f}, {10, 5}, {15, 3.125f}, {20, 0}, {90, 0}};
  // Position 5 is halfway along the first segment and 15 halfway along the second. Positions
  // before the first point or past the last hold the end heights.
  for (const Case &c : curve) EXPECT_FLOAT_EQ(editor_gradient_profile_value(c.t), c.value) << c.t;
  // The top of a curved hill is level: just either side of it lies below.
  EXPECT_LT(editor_gradient_profile_value(9.9f), 5);
  EXPECT_LT(editor_gradient_profile_value(10.1f), 5);

  hill({EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_LINE});
  EXPECT_FLOAT_EQ(editor_gradient_profile_value(5), 2.5f);
  // The curve leaves the point on the line's slope.
  EXPECT_FLOAT_EQ(editor_gradient_point_slope(1), 0.5f);
  // Leaving at slope 0.5, the curve overshoots the peak before it falls: at 10.5 it stands near
  // 5.2.
  EXPECT_GT(editor_gradient_profile_value(10.5f), 5);
}

TEST_F(EditorGradient, LinearValueIsTheProfileExtrudedAcrossTheLine) {
  // Along (0.6, 0.8) from (100, 50).
  add_gradient(100, 50, 112, 66, {{0, 2}, {10, 7}, {20, 4}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE, 0});
  struct Case {
    // Distances along the line pick the height and distances across it change nothing: 5 along is
    // halfway from 2 to 7, so 4.5. At -30 and 80 the end heights 2 and 4 hold.
    float along, across, value;
  } cases[] = {{10, 0, 7}, {10, 33, 7}, {5, -8, 4.5f}, {-30, 4, 2}, {80, 0, 4}, {15, 1, 5.5f}};
  for (const Case &c : cases) {
    // Builds the world position from the unit direction (0.6, 0.8) and its perpendicular (-0.8,
    // 0.6).
    float x = 100 + 0.6f * c.along - 0.8f * c.across, z = 50 + 0.8f * c.along + 0.6f * c.across;
    EXPECT_NEAR(editor_gradient_linear_value(x, z), c.value, 1e-4) << c.along << "," << c.across;
  }
  // Circles around the start in front of it, the distance from the axis
  // behind it.
  EXPECT_NEAR(editor_gradient_radial_value(100 - 0.8f * 10, 50 + 0.6f * 10), 7, 1e-4);
  // 40 behind the start and 5 off the axis reads the profile at 5, giving 4.5. Measured as a
  // circle the distance would be about 40, past the last point, and give 4.
  EXPECT_NEAR(editor_gradient_radial_value(100 - 0.6f * 40 - 0.8f * 5, 50 - 0.8f * 40 + 0.6f * 5), 4.5f, 1e-4);
  // With nothing selected each query answers 0 instead of reading the list.
  editor_state.selected_gradient = -1;
  EXPECT_EQ(editor_gradient_linear_value(100, 60), 0);
  EXPECT_EQ(editor_gradient_radial_value(100, 60), 0);
  EXPECT_EQ(editor_gradient_point_slope(1), 0);
}

TEST_F(EditorGradient, NewGradientLiesFlatAtTheViewsCentre) {
  window_width = 801;  // the centre pixel is a whole-pixel half
  aim(200, 300);
  editor_gradient_new();
  ASSERT_EQ(editor_state.gradients.count, 1);
  EXPECT_EQ(editor_state.selected_gradient, 0);
  const Gradient *g = editor_gradient_selected();
  float cx, cz;
  // The expected start is worked out from the pixel at the centre, so the test need not know how
  // the view is placed.
  editor_screen_to_world(400, 300, &cx, &cz);
  EXPECT_FLOAT_EQ(g->start_x, cx);
  EXPECT_FLOAT_EQ(g->start_z, cz);
  EXPECT_FLOAT_EQ(g->end_x, cx + 50);
  EXPECT_FLOAT_EQ(g->end_z, cz);
  ASSERT_EQ(g->points.count, 2);
  expect_lists_agree(g);
  EXPECT_EQ(point(g, 1).t, 50);
  EXPECT_TRUE(editor_gradient_is_flat(g));
  EXPECT_EQ(editor_state.selected_point, -1);
}

TEST_F(EditorGradient, FlattenGivesTwoLevelLinePoints) {
  // The ends are 50 apart (30, 40), which is where flattening must put the second point.
  Gradient *g = add_gradient(0, 0, 30, 40, {{0, 1}, {20, 9}, {50, 2}}, {1, 1, 1});
  editor_state.selected_point = 1;
  EXPECT_FALSE(editor_gradient_is_flat(g));
  editor_gradient_flatten();
  ASSERT_EQ(g->points.count, 2);
  expect_lists_agree(g);
  EXPECT_EQ(point(g, 0).t, 0);
  EXPECT_EQ(point(g, 1).t, 50);
  EXPECT_EQ(point(g, 1).height, 0);
  EXPECT_EQ(type(g, 0), EDITOR_SEGMENT_LINE);
  // The old points are gone, so an index into them must not survive.
  EXPECT_EQ(editor_state.selected_point, -1);
}

TEST_F(EditorGradient, CopySitsTenUnitsToTheRightWithTheSameProfile) {
  add_gradient(10, 20, 40, 60, {{0, 1}, {20, 9}, {50, 2}}, {1, 0, 1});
  editor_gradient_copy();
  ASSERT_EQ(editor_state.gradients.count, 2);
  EXPECT_EQ(editor_state.selected_gradient, 1);
  const Gradient *copy = editor_gradient_selected();
  // (dz, -dx) / length = (0.8, -0.6).
  EXPECT_FLOAT_EQ(copy->start_x, 18);
  EXPECT_FLOAT_EQ(copy->start_z, 14);
  EXPECT_FLOAT_EQ(copy->end_x, 48);
  EXPECT_FLOAT_EQ(copy->end_z, 54);
  ASSERT_EQ(copy->points.count, 3);
  expect_lists_agree(copy);
  EXPECT_EQ(point(copy, 1).height, 9);
  EXPECT_EQ(type(copy, 1), 0);
  // Fetched after the copy, since adding to the list may have moved its items.
  const Gradient *original = vorl_array_items<Gradient>(&editor_state.gradients);
  EXPECT_EQ(original->start_x, 10);
  EXPECT_EQ(original->points.count, 3);
}

// The copy that makes the list grow must still read its original.
TEST_F(EditorGradient, CopyReadsTheOriginalAfterTheListGrows) {
  for (int i = 0; i < EDITOR_GRADIENT_CAPACITY - 1; i++) editor_gradient_new();
  add_gradient(10, 20, 40, 60, {{0, 1}, {20, 9}, {50, 2}}, {1, 0, 1});
  // Makes sure the list is exactly full, so that the copy below is the one that forces it to grow.
  ASSERT_EQ(editor_state.gradients.count, editor_state.gradients.capacity);
  editor_gradient_copy();
  ASSERT_EQ(editor_state.gradients.count, EDITOR_GRADIENT_CAPACITY + 1);
  const Gradient *copy = editor_gradient_selected();
  EXPECT_FLOAT_EQ(copy->start_x, 18);
  ASSERT_EQ(copy->points.count, 3);
  EXPECT_EQ(point(copy, 2).height, 2);
}

TEST_F(EditorGradient, CopyWithoutASelectionAddsNothing) {
  editor_gradient_copy();
  EXPECT_EQ(editor_state.gradients.count, 0);
}

TEST_F(EditorGradient, SetFromFlatGroundGivesTwoPointsJoinedByALine) {
  Gradient *g = add_gradient(101, 102, 101 + 90, 102 + 37, {}, {});
  // A stale selection, set so that the reset checked at the end means something.
  editor_state.selected_point = 0;
  editor_gradient_set_from_terrain();
  ASSERT_EQ(g->points.count, 2);
  expect_lists_agree(g);
  EXPECT_EQ(point(g, 0).t, 0);
  EXPECT_FLOAT_EQ(point(g, 1).t, sqrtf(90 * 90 + 37 * 37));
  EXPECT_EQ(point(g, 0).height, 3);
  EXPECT_EQ(point(g, 1).height, 3);
  EXPECT_EQ(type(g, 0), EDITOR_SEGMENT_LINE);
  EXPECT_EQ(editor_state.selected_point, -1);
}

TEST_F(EditorGradient, SetFromAnEvenSlopeKeepsOnlyItsEnds) {
  // On a plane each sample between the ends lies on the straight line joining them, so all of them
  // can be dropped. The ends stand at -140 and 50.
  make_terrain(6, 4, [](float x, float z) { return 0.25f * x - 0.5f * z; });
  Gradient *g = add_gradient(40, 300, 400, 100, {}, {});
  editor_gradient_set_from_terrain();
  ASSERT_EQ(g->points.count, 2);
  EXPECT_NEAR(point(g, 0).height, 0.25f * 40 - 0.5f * 300, 1e-3);
  EXPECT_NEAR(point(g, 1).height, 0.25f * 400 - 0.5f * 100, 1e-3);
  EXPECT_EQ(type(g, 0), EDITOR_SEGMENT_LINE);
}

// Shaped ground keeps enough points that the profile follows it.
TEST_F(EditorGradient, SetFromRollingGroundFollowsIt) {
  make_terrain(6, 4, [](float x, float) { return 10 * sinf(x / 30); });
  Gradient *g = add_gradient(20, 250, 460, 250, {}, {});
  editor_gradient_set_from_terrain();
  EXPECT_GT(g->points.count, 4);
  // The line crosses 110 four-foot cells, so the profile must use fewer points than one per cell.
  EXPECT_LT(g->points.count, 440 / 4);
  expect_lists_agree(g);
  for (int i = 1; i < g->points.count; i++) EXPECT_LT(point(g, i - 1).t, point(g, i).t);
  // A step of 1.3 lands mostly between terrain vertices, so the fit is tested there as well as at
  // the kept points.
  for (float s = 0; s <= 440; s += 1.3f) {
    ASSERT_NEAR(editor_gradient_profile_value(s), terrain_height_at(t, 20 + s, 250), 0.2f) << s;
  }
}

// A gradient whose ends meet has no direction: nothing it gives is NaN.
TEST_F(EditorGradient, ZeroLengthGradientStaysFinite) {
  // Both points also share one position, so the segment between them has no width to divide by
  // either.
  Gradient *g = add_gradient(200, 200, 200, 200, {{0, 4}, {0, 4}}, {0, 0});
  for (float x = 180; x < 220; x += 3.5f) {
    EXPECT_TRUE(std::isfinite(editor_gradient_linear_value(x, 210))) << x;
    EXPECT_TRUE(std::isfinite(editor_gradient_radial_value(x, 190))) << x;
    EXPECT_TRUE(std::isfinite(editor_gradient_point_slope(0)));
  }
  editor_gradient_flatten();
  EXPECT_TRUE(std::isfinite(editor_gradient_profile_value(0)));
  EXPECT_EQ(editor_gradient_point_slope(1), 0);

  editor_gradient_copy();
  const Gradient *copy = editor_gradient_selected();
  EXPECT_TRUE(std::isfinite(copy->start_x) && std::isfinite(copy->start_z));
  EXPECT_FLOAT_EQ(copy->start_x, 200);
  // Without a direction the copy shifts as if the line ran along +x: (dz, -dx) is then (0, -1),
  // ten units towards lower z.
  EXPECT_FLOAT_EQ(copy->start_z, 190);

  editor_state.selected_gradient = 0;
  // The copy took the selection and may have moved the list, so the first gradient is selected and
  // looked up again.
  g = editor_gradient_selected();
  editor_gradient_set_from_terrain();
  for (int i = 0; i < g->points.count; i++) EXPECT_TRUE(std::isfinite(point(g, i).height));

  // Painting with it: every height written is a number.
  add_gradient(256, 256, 256, 256, {{0, 6}, {10, 1}, {20, 3}}, {1, 1, 1});
  aim(256, 256);
  // Walks the mode numbers, so the gradient modes must stay consecutive, from Linear Paint to
  // Radial Add.
  for (int mode = EDITOR_GRADIENT_LINEAR_PAINT; mode <= EDITOR_GRADIENT_RADIAL_ADD; mode++) {
    editor_state.mode = mode;
    editor_brush_apply();
  }
  for (int v = 0; v < t->vertices_per_side * t->vertices_per_side; v++) ASSERT_TRUE(std::isfinite(t->heights[v]));
  // Linear Add lifted the centre by the profile's first height; Radial
  // Paint and Add reach no further there.
  EXPECT_EQ(height(64, 64), 3 + 6);
}

// A list that cannot grow drops the point, and its partner list with it.
TEST_F(EditorGradient, FailedGrowthDropsThePointFromBothLists) {
  editor_gradient_new();
  Gradient *g = editor_gradient_selected();
  vorl_array_free(&g->segment_types);  // a list that never had a block
  // Flattening pushes to both lists. The push of the type fails, so the point has to be withdrawn
  // to keep the counts equal.
  editor_gradient_flatten();
  EXPECT_EQ(g->points.count, 0);
  expect_lists_agree(g);
  // An empty profile reads as 0 everywhere.
  EXPECT_EQ(editor_gradient_profile_value(10), 0);
  editor_gradient_copy();
  expect_lists_agree(editor_gradient_selected());
}

TEST_F(EditorGradient, FreeingLeavesNothingBehindAndCanRepeat) {
  add_gradient(0, 0, 10, 0, {{0, 1}, {10, 2}}, {0, 0});
  editor_gradient_new();
  editor_gradients_free();
  EXPECT_EQ(editor_state.gradients.count, 0);
  EXPECT_EQ(editor_state.gradients.data, nullptr);
  EXPECT_EQ(editor_state.selected_gradient, -1);
  editor_gradients_free();
  // Adding has to work again after a free, which left the list without storage.
  editor_gradient_new();
  EXPECT_EQ(editor_state.gradients.count, 1);
}

// The outline reports vertices through a plain function with no context argument, so the tallies
// live outside the test and are reset for each case.
size_t outline_vertices = 0;
float outline_last_t = 0;
void count_vertex(float t, float) {
  outline_vertices++;
  outline_last_t = t;
}

// Tens of thousands of curve points far apart, as an edinfo file may hold
// them, draw no more than the budget allows; a short hill keeps its samples
// every quarter foot.
TEST_F(EditorGradient, TheProfileOutlineIsBoundedOverTheWholeProfile) {
  struct Case {
    int points;
    float spacing;
    // Equal bounds ask for an exact count. For 20000 points the least is one sample for each of
    // the 19999 curves plus the same three extra vertices; at four samples a foot, curves 5000
    // long would come to about 400 million.
    size_t least, most;
  } cases[] = {
      {3, 10, 83, 83},  // (0, 0), two curves of 40 samples, the end point, (20, 0)
      {20000, 5000, 20002, 20000 + EDITOR_PROFILE_CURVE_PIECES + 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.points);
    Gradient *g = add_gradient(0, 0, 100, 0, {{0, 0}}, {EDITOR_SEGMENT_CURVE});
    for (int i = 1; i < c.points; i++) {
      // Heights alternate between 0 and 5.
      GradientPoint p = {(float)i * c.spacing, (float)(i % 2) * 5};
      uint8_t type = i + 1 < c.points ? EDITOR_SEGMENT_CURVE : EDITOR_SEGMENT_LINE;
      ASSERT_TRUE(vorl_array_push(&g->points, &p));
      ASSERT_TRUE(vorl_array_push(&g->segment_types, &type));
    }
    outline_vertices = 0;
    editor_profile_outline(vorl_array_items<GradientPoint>(&g->points), vorl_array_items<uint8_t>(&g->segment_types),
                           c.points, count_vertex);
    EXPECT_GE(outline_vertices, c.least);
    EXPECT_LE(outline_vertices, c.most);
    // Reaching the last point's position shows that the budget coarsens the curves and does not
    // cut the outline short.
    EXPECT_FLOAT_EQ(outline_last_t, (float)(c.points - 1) * c.spacing);
  }
}

}  // namespace
