// What a frame draws of the gradients and of the selected one's profile
// points: those whose marks reach into the view, in list order, no more
// than the cap however many an edinfo holds, and the selected one wherever
// it lies. The picks still reach every gradient.
#include <vector>

#include "editor/editor.h"
#include "editor/editor_view.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A field of extent 512 at Zoom 0: the marker is 5.12, so a gradient's
// cross reaches 10.24 past its start and a point's rings 3.52 past it. The
// view is the square 100..300 both ways.
class GradientsDrawn : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    make_terrain(6, 4, [](float, float) { return 0.0f; });
  }
  std::vector<int> gradients() const {
    int drawn[EDITOR_GRADIENTS_DRAWN + 1];
    return std::vector<int>(drawn, drawn + editor_gradients_drawn(&view_, drawn));
  }
  std::vector<int> points() const {
    int drawn[EDITOR_PROFILE_POINTS_DRAWN + 1];
    return std::vector<int>(drawn, drawn + editor_profile_points_drawn(&view_, drawn));
  }
  // A flat gradient from (sx, sz) to (ex, ez), selected.
  void flat(float sx, float sz, float ex, float ez) { add_gradient(sx, sz, ex, ez, {{0, 0}, {1, 0}}, {0, 0}); }

  EditorViewBox view_ = {100, 100, 300, 300};
};

TEST_F(GradientsDrawn, ThoseWhoseMarksReachIntoTheViewInListOrder) {
  flat(150, 150, 200, 150);  // inside
  flat(0, 150, 50, 150);     // left of the view
  flat(305, 150, 350, 150);  // its cross reaches back in
  flat(312, 150, 360, 150);  // its cross ends short of the view
  flat(50, 200, 350, 200);   // across the whole view, both ends outside
  flat(150, 320, 200, 320);  // below the view
  flat(150, 92, 200, 92);    // above it, its cross reaching in
  editor_state.selected_gradient = -1;
  EXPECT_EQ(gradients(), (std::vector<int>{0, 2, 4, 6}));
  // The selected one is drawn out of view too, in its place in the list.
  editor_state.selected_gradient = 3;
  EXPECT_EQ(gradients(), (std::vector<int>{0, 2, 3, 4, 6}));
}

TEST_F(GradientsDrawn, ThousandsInViewDrawTheCapAndTheSelectedOneWhichTheMouseStillPicks) {
  constexpr int kCount = 5000, kPicked = 3000;
  // Zoom 3: a marker of 1, so the picks reach 0.5 and tell the starts apart.
  editor_zoom.value = 3;
  for (int i = 0; i < kCount; i++) flat(110 + (float)(i % 50) * 3, 110 + (float)(i / 50) * 1.5f, 290, 110);
  ASSERT_EQ(editor_state.selected_gradient, kCount - 1);
  std::vector<int> drawn = gradients();
  ASSERT_EQ(drawn.size(), (size_t)EDITOR_GRADIENTS_DRAWN + 1);
  for (int k = 0; k < EDITOR_GRADIENTS_DRAWN; k++) ASSERT_EQ(drawn[k], k);
  EXPECT_EQ(drawn.back(), kCount - 1);

  // A gradient beyond the cap is picked by its start and drawn from then on.
  const Gradient &g = vorl_array_items<Gradient>(&editor_state.gradients)[kPicked];
  aim(g.start_x, g.start_z);
  editor_gradient_placement_press();
  EXPECT_EQ(editor_state.selected_gradient, kPicked);
  drawn = gradients();
  EXPECT_EQ(drawn.size(), (size_t)EDITOR_GRADIENTS_DRAWN + 1);
  EXPECT_EQ(drawn.back(), kPicked);
}

TEST_F(GradientsDrawn, ProfilePointsInViewUpToTheCapWithTheSelectedOne) {
  // From (100, 250): t runs right, heights up the window, to lower z.
  Gradient *g = add_gradient(100, 250, 300, 250, {{0, 0}, {50, 10}, {80, 160}, {100, 140}, {250, 0}}, {0, 0, 0, 0, 0});
  editor_state.selected_point = -1;
  // (80, 160) lies at z 90, above the view; (250, 0) right of it.
  EXPECT_EQ(points(), (std::vector<int>{0, 1, 3}));
  editor_state.selected_point = 4;
  EXPECT_EQ(points(), (std::vector<int>{0, 1, 3, 4}));

  // Thousands of points along the view, as an edinfo may give one gradient.
  g->points.count = g->segment_types.count = 0;
  constexpr int kCount = 8000;
  for (int i = 0; i < kCount; i++) {
    GradientPoint p = {(float)i * 0.025f, 20};
    uint8_t type = EDITOR_SEGMENT_CURVE;
    ASSERT_TRUE(vorl_array_push(&g->points, &p));
    ASSERT_TRUE(vorl_array_push(&g->segment_types, &type));
  }
  editor_state.selected_point = kCount - 2;
  std::vector<int> drawn = points();
  ASSERT_EQ(drawn.size(), (size_t)EDITOR_PROFILE_POINTS_DRAWN + 1);
  EXPECT_EQ(drawn[EDITOR_PROFILE_POINTS_DRAWN - 1], EDITOR_PROFILE_POINTS_DRAWN - 1);
  EXPECT_EQ(drawn.back(), kCount - 2);
}

}  // namespace
