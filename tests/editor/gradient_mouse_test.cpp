#include <cmath>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A field of extent 512 at Zoom 0: the marker is 5.12 wide, picks reach
// 2.56.
class EditorGradientMouse : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    make_terrain(6, 4, [](float, float) { return 0.0f; });
  }

  const GradientPoint &point(const Gradient *g, int i) const { return vorl_array_items<GradientPoint>(&g->points)[i]; }
  int type(const Gradient *g, int i) const { return vorl_array_items<uint8_t>(&g->segment_types)[i]; }
  // The mouse at profile position (t, h) of g.
  void aim_profile(const Gradient *g, float t, float h) { aim(g->start_x + t, g->start_z - h); }
  Gradient *shaped() { return add_gradient(100, 100, 140, 100, {{0, 0}, {10, 6}, {25, 2}, {40, 0}}, {0, 1, 1, 0}); }
};

TEST_F(EditorGradientMouse, FlatGradientEndsMoveApartAndReflattenOnRelease) {
  editor_gradient_new();
  Gradient *g = editor_gradient_selected();
  float sx = g->start_x, sz = g->start_z;
  aim(g->end_x + 1, g->end_z - 1);
  editor_gradient_placement_press();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_END);
  aim(sx + 24, sz + 7);
  editor_gradient_drag();
  EXPECT_FLOAT_EQ(g->end_x, sx + 24);
  EXPECT_FLOAT_EQ(g->end_z, sz + 7);
  EXPECT_EQ(point(g, 1).t, 50);  // until the release
  editor_gradient_release();
  EXPECT_FLOAT_EQ(point(g, 1).t, 25);

  aim(sx + 1, sz);
  editor_gradient_placement_press();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
  aim(sx + 30, sz);
  editor_gradient_drag();
  EXPECT_FLOAT_EQ(g->start_x, sx + 30);
  EXPECT_FLOAT_EQ(g->end_x, sx + 24);  // only the start moved
  editor_gradient_release();
  ASSERT_EQ(g->points.count, 2);
  EXPECT_NEAR(point(g, 1).t, sqrtf(6 * 6 + 7 * 7), 1e-4);
}

TEST_F(EditorGradientMouse, ShapedGradientMovesWholeAndTurnsAboutItsStart) {
  Gradient *g = shaped();
  aim(101, 99);
  editor_gradient_placement_press();
  ASSERT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
  aim(200, 300);
  editor_gradient_drag();
  EXPECT_FLOAT_EQ(g->start_x, 200);
  EXPECT_FLOAT_EQ(g->end_x, 240);
  EXPECT_FLOAT_EQ(g->end_z, 300);

  aim(240, 301);
  editor_gradient_placement_press();
  ASSERT_EQ(editor_state.drag, EDITOR_DRAG_END);
  aim(200 + 3, 300 + 4);  // turned, not stretched
  editor_gradient_drag();
  EXPECT_FLOAT_EQ(g->end_x, 200 + 24);
  EXPECT_FLOAT_EQ(g->end_z, 300 + 32);
  // On the start there is no direction to turn to: the end stays.
  aim(200, 300);
  editor_gradient_drag();
  EXPECT_TRUE(std::isfinite(g->end_x) && std::isfinite(g->end_z));
  EXPECT_FLOAT_EQ(g->end_x, 200 + 24);
  editor_gradient_release();
  EXPECT_EQ(g->points.count, 4);
}

TEST_F(EditorGradientMouse, PressAwayFromTheSelectedPicksTheLastGradientUnderTheMouse) {
  add_gradient(10, 10, 60, 10, {{0, 0}, {50, 0}}, {0, 0});
  add_gradient(300, 300, 350, 300, {{0, 0}, {50, 0}}, {0, 0});
  add_gradient(60, 11, 90, 40, {{0, 0}, {50, 0}}, {0, 0});
  add_gradient(400, 400, 410, 410, {{0, 0}, {50, 0}}, {0, 0});
  editor_state.selected_point = 2;
  aim(60, 10.5f);
  editor_gradient_placement_press();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_NONE);
  EXPECT_EQ(editor_state.selected_gradient, 2);
  EXPECT_EQ(editor_state.selected_point, -1);
  // Nothing under the mouse: the selection stays.
  aim(200, 200);
  editor_gradient_placement_press();
  EXPECT_EQ(editor_state.selected_gradient, 2);
}

// The gradient picks reach half a marker as the editor's other picks do,
// the rim included: at Zoom 3 the marker is 1 (its least), so the pick radius
// is 0.5 exactly and the mouse can stand right on it.
TEST_F(EditorGradientMouse, PicksReachTheRimOfHalfAMarker) {
  editor_zoom.value = 3;
  ASSERT_EQ(editor_marker_size(), 1);
  struct Case {
    const char *what;
    float x, z;
    int mode, drag, point;
  } cases[] = {
      {"start", 100.5f, 100, EDITOR_GRADIENT_PLACEMENT, EDITOR_DRAG_BODY, -1},
      {"end", 140, 99.5f, EDITOR_GRADIENT_PLACEMENT, EDITOR_DRAG_END, -1},
      {"profile point", 110, 94.5f, EDITOR_GRADIENT_EDIT, EDITOR_DRAG_BODY, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Gradient *g = shaped();
    editor_state.drag = EDITOR_DRAG_NONE;
    editor_state.selected_point = -1;
    aim(c.x, c.z);
    if (c.mode == EDITOR_GRADIENT_PLACEMENT) {
      editor_gradient_placement_press();
    } else {
      editor_gradient_pick_point();
    }
    EXPECT_EQ(editor_state.drag, c.drag);
    EXPECT_EQ(editor_state.selected_point, c.point);
    EXPECT_EQ(g->points.count, 4);  // picked, not inserted
  }
}

TEST_F(EditorGradientMouse, EditPressPicksAPointOrInsertsOne) {
  Gradient *g = shaped();
  aim_profile(g, 25.5f, 3);
  editor_gradient_pick_point();
  EXPECT_EQ(editor_state.selected_point, 2);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
  EXPECT_EQ(editor_segment_type.index, 1);

  aim_profile(g, 5, 20);
  editor_gradient_pick_point();
  ASSERT_EQ(g->points.count, 5);
  EXPECT_EQ(g->segment_types.count, 5);
  EXPECT_EQ(editor_state.selected_point, 1);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
  EXPECT_FLOAT_EQ(point(g, 1).t, 5);
  EXPECT_FLOAT_EQ(point(g, 1).height, 20);
  EXPECT_EQ(type(g, 1), 0);  // the type of the segment it split
  EXPECT_EQ(point(g, 2).t, 10);
  EXPECT_EQ(editor_segment_type.index, 0);

  // Beyond the profile's ends there is nothing to insert into.
  aim_profile(g, 60, 1);
  editor_gradient_pick_point();
  EXPECT_EQ(g->points.count, 5);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_NONE);

  editor_state.selected_point = 1;
  editor_gradient_set_segment_type(EDITOR_SEGMENT_CURVE);
  EXPECT_EQ(type(g, 1), EDITOR_SEGMENT_CURVE);
}

TEST_F(EditorGradientMouse, DraggedPointsSnapToGranularityAndDieWhenPastANeighbour) {
  Gradient *g = shaped();
  editor_granularity.value = 0.5;
  editor_state.selected_point = 1;
  editor_state.drag = EDITOR_DRAG_BODY;
  aim_profile(g, 12.3f, 7.8f);
  editor_profile_point_drag();
  EXPECT_FLOAT_EQ(point(g, 1).t, 12.5f);
  EXPECT_FLOAT_EQ(point(g, 1).height, 8);

  // The ends keep their place along the profile.
  editor_state.selected_point = 3;
  aim_profile(g, 33, -4.1f);
  editor_profile_point_drag();
  EXPECT_EQ(point(g, 3).t, 40);
  EXPECT_FLOAT_EQ(point(g, 3).height, -4);
  editor_state.selected_point = 0;
  aim_profile(g, 5, 1.2f);
  editor_profile_point_drag();
  EXPECT_EQ(point(g, 0).t, 0);
  EXPECT_FLOAT_EQ(point(g, 0).height, 1);

  editor_state.selected_point = 2;
  aim_profile(g, 11, 0);
  editor_profile_point_drag();
  ASSERT_EQ(g->points.count, 3);
  EXPECT_EQ(g->segment_types.count, 3);
  EXPECT_EQ(editor_state.selected_point, -1);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_NONE);
  EXPECT_EQ(point(g, 2).t, 40);
  // With the drag ended a further step changes nothing.
  editor_profile_point_drag();
  EXPECT_EQ(g->points.count, 3);
}

}  // namespace
