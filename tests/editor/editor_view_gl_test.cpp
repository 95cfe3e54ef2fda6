// The editor's top view of a small flat track, read back and checked by
// numbers: the panel over the left, the map at the zoom's scale and a timing
// gate's half disc on the side its direction points to.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/vec.h"
#include "editor/editor.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/flat_track.h"
#include "tests/common/terrain_gl_objects.h"
#include "tests/gfx/gl_picture.h"
#include "track/track.h"

namespace {

constexpr int W = GlPicture::width_, H = GlPicture::height_;
// The flat track is 256 ft a side: at Zoom 0 the window's 768 rows show it
// all, 3 pixels a foot, and its edges lie 384 pixels either side of the
// centre column.
constexpr int kPixelsPerFoot = H / 256;
constexpr int kFieldLeft = W / 2 - 128 * kPixelsPerFoot, kFieldRight = W / 2 + 128 * kPixelsPerFoot;
constexpr float kGateWidth = 40;

class EditorViewGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SKIP_WITHOUT_DISPLAY();
    use_game_data();
    // The track lies in the home folder, which is searched before the data.
    write_flat_track(home_dir());
    std::vector<uint8_t> tile(16 * 16 * 3, 0xC0);
    image_write_png_rgb((home_dir() + "t/a.png").c_str(), tile.data(), 16, 16);
    ASSERT_TRUE(gl_.open());
    GlPicture::load_screen_font();
    terrain_reset_for_tests();
    ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
    gl_objects_give_textures(terrain);
    track_dir = "t";
    editor_widgets_reset();
    editor_state = EditorState{};
    editor_state.terrain = terrain;
    editor_state.view_centre_x = editor_state.view_centre_z = terrain->extent / 2;
    editor_state.selected_gate = editor_state.selected_point = editor_state.selected_gradient = -1;
    editor_state.status = "OK";
    hovered_widget = -1;
    pointer_x = W / 2, pointer_y = H / 2;
    gate_ = TimingGate{{128, 0, 128}, {0, 0, 1}, kGateWidth, 0};
  }
  void TearDown() override {
    track_timing_gates = nullptr;
    track_timing_gate_count = 0;
    track_dir = nullptr;
    terrain_free(terrain);
    textures_reset_for_tests();
    gl_.close();
    TempHome::TearDown();
  }
  void draw(const char *name) {
    gl_.clear(0, 0, 0);
    editor_draw();
    gl_.read_back();
    gl_.keep(name);
  }
  int brightness(int x, int y) const {
    const uint8_t *p = gl_.pixel(x, y);
    return p[0] + p[1] + p[2];
  }
  // White pixels of the line loop within a box around (x, y).
  int white_near(int x, int y, int reach) const {
    int count = 0;
    for (int j = y - reach; j <= y + reach; j++) {
      for (int i = x - reach; i <= x + reach; i++) count += brightness(i, j) > 3 * 240;
    }
    return count;
  }
  GlPicture gl_;
  TimingGate gate_;
};

TEST_F(EditorViewGl, PanelDarkensTheLeftAndZoomZeroShowsTheWholeSide) {
  editor_zoom.value = 0;
  draw("editor_view_zoom0");
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // Ground from the top row to the bottom row; nothing beyond the field's
  // sides.
  int ground = brightness(W / 2 + 200, H - 10);
  EXPECT_GT(ground, 150);
  for (int y : {1, H / 2, H - 2}) {
    EXPECT_NEAR(brightness(kFieldRight - 4, y), ground, 12) << y;
    EXPECT_EQ(brightness(kFieldRight + 4, y), 0) << y;
  }
  // Below the panel's rows: the ground under half-black.
  int under_panel = brightness(kFieldLeft + 60, H - 10);
  EXPECT_NEAR(under_panel, ground / 2, 12);
  // The panel strip ends 21 of its 64 units across the window height.
  EXPECT_NEAR(brightness(21 * H / 64 + 8, H - 10), ground, 12);
  // The mode buttons' boxes and labels differ from the plain background.
  int varied = 0;
  for (int y = H / 64; y < 16 * 3 * H / 128; y++) varied += abs(brightness(kFieldLeft + 20, y) - under_panel) > 30;
  EXPECT_GT(varied, 20);
}

TEST_F(EditorViewGl, GateFacingPlusZDrawsItsHalfDiscDownTheWindow) {
  editor_zoom.value = 0;
  editor_state.mode = EDITOR_TIMING_GATE;
  editor_state.selected_gate = 0;
  track_timing_gates = &gate_;
  track_timing_gate_count = 1;
  draw("editor_view_gate");
  int reach = (int)kGateWidth * kPixelsPerFoot;
  EXPECT_GT(white_near(W / 2, H / 2 + reach, 3), 0);
  EXPECT_EQ(white_near(W / 2, H / 2 - reach, 3), 0);
  // The closing edge runs through the position across the window.
  EXPECT_GT(white_near(W / 2 - reach + 10, H / 2, 3), 0);
}

TEST_F(EditorViewGl, EachZoomStepHalvesTheSpanShown) {
  editor_zoom.value = 1;
  draw("editor_view_zoom1");
  // 128 ft across the window height: the field reaches past both sides.
  int ground = brightness(W - 4, H / 2);
  EXPECT_GT(ground, 150);
  EXPECT_NEAR(brightness(W - 4, 2), ground, 12);
}

TEST_F(EditorViewGl, OnlyTrackBillboardsGetMarkersButTheSelectedOneIsAlwaysHighlighted) {
  editor_zoom.value = 0;
  editor_state.mode = EDITOR_BILLBOARDS;
  vorl_array_create(&track_billboards, sizeof(Billboard), 4);
  // A flagger's billboard, then two of the track's own.
  const float spots[3][2] = {{100, 100}, {160, 100}, {160, 160}};
  for (const auto &spot : spots) {
    Billboard b{};
    b.x = spot[0], b.z = spot[1], b.width = 4, b.height = 2;
    vorl_array_push(&track_billboards, &b);
  }
  first_track_billboard = 1;
  auto pixel_of = [](float feet) { return (int)(feet - 128) * kPixelsPerFoot; };
  auto dark_near = [this](int x, int y, int reach) {
    int count = 0;
    for (int j = y - reach; j <= y + reach; j++) {
      for (int i = x - reach; i <= x + reach; i++) count += brightness(i, j) < 3 * 40;
    }
    return count;
  };
  editor_state.selected_billboard = 0;
  draw("editor_view_billboards_selected");
  // The marker rings lie at 0.5 m around the spot: m is 2.56 ft here.
  int ring = (int)(0.5f * 2.56f * kPixelsPerFoot);
  EXPECT_GT(white_near(W / 2 + pixel_of(100), H / 2 + pixel_of(100) + ring, 2), 0);
  EXPECT_EQ(white_near(W / 2 + pixel_of(160), H / 2 + pixel_of(100) + ring, 2), 0);
  EXPECT_GT(dark_near(W / 2 + pixel_of(160), H / 2 + pixel_of(100) + ring, 2), 0);

  editor_state.selected_billboard = -1;
  draw("editor_view_billboards");
  EXPECT_EQ(dark_near(W / 2 + pixel_of(100), H / 2 + pixel_of(100) + ring, 2), 0);
  EXPECT_EQ(white_near(W / 2 + pixel_of(100), H / 2 + pixel_of(100) + ring, 2), 0);
  EXPECT_GT(dark_near(W / 2 + pixel_of(160), H / 2 + pixel_of(160) + ring, 2), 0);
  vorl_array_free(&track_billboards);
  first_track_billboard = 0;
}

TEST_F(EditorViewGl, OnlyTheWidgetsOfTheModeShownCanBeHit) {
  editor_state.mode = EDITOR_BILLBOARDS;
  draw("editor_view_billboards");
  EXPECT_GT(editor_billboard_spacing.rect.x1, 0);
  editor_state.mode = EDITOR_DECALS;
  draw("editor_view_decals");
  EXPECT_EQ(editor_billboard_spacing.rect.x1, -1);
  EXPECT_EQ(editor_height.rect.x1, -1);
  EXPECT_GT(editor_decal_spacing.rect.x1, 0);
  // Both "Spacing" sliders sit in the same row of their modes.
  pointer_x = (editor_decal_spacing.rect.x0 + editor_decal_spacing.rect.x1) / 2;
  pointer_y = (editor_decal_spacing.rect.y0 + editor_decal_spacing.rect.y1) / 2;
  EXPECT_EQ(widget_hit_test_list(editor_widget_rects), EDITOR_W_DECAL_SPACING);
  // Anywhere else on the panel is the dummy's, which covers it all.
  pointer_x = 10, pointer_y = H - 10;
  EXPECT_EQ(widget_hit_test_list(editor_widget_rects), EDITOR_W_DUMMY);
  pointer_x = 21 * H / 64, pointer_y = H / 2;
  EXPECT_EQ(widget_hit_test_list(editor_widget_rects), -1);
}

// One selected statue without a model at the field's centre, as its arrow
// alone shows it.
class EditorViewStatueGl : public EditorViewGl {
 protected:
  void SetUp() override {
    EditorViewGl::SetUp();
    if (IsSkipped()) return;
    vorl_array_create(&track_statues, sizeof(Statue), 1);
    Statue s{};
    s.x = s.z = 128;
    vorl_array_push(&track_statues, &s);
    editor_state.mode = EDITOR_STATUES;
    editor_state.selected_statue = 0;
  }
  void TearDown() override {
    vorl_array_free(&track_statues);
    EditorViewGl::TearDown();
  }
  Statue &statue() { return vorl_array_items<Statue>(&track_statues)[0]; }
  // Window pixel of a world point at the zoom and view centre set.
  void to_pixel(float world_x, float world_z, int *x, int *y) const {
    float per_foot = H / (terrain->extent / (float)std::exp2(editor_zoom.value));
    *x = W / 2 + (int)std::lround((world_x - editor_state.view_centre_x) * per_foot);
    *y = H / 2 + (int)std::lround((world_z - editor_state.view_centre_z) * per_foot);
  }
};

TEST_F(EditorViewStatueGl, TheArrowPointsWhereTheStatueFacesAndItsTipIsPickedAt) {
  // Zoom 3: 24 pixels a foot and a marker size of 1 ft, so the arrow's far
  // ring lies 4 ft from the statue, 96 pixels.
  editor_zoom.value = 3;
  statue().angle = (float)HALF_PI;
  draw("editor_view_statue_turned");
  // The tip a press picks: x - 4 m sin(angle), z - 4 m cos(angle).
  int x, y;
  to_pixel(128 - 4, 128, &x, &y);
  int ring = 12;  // 0.5 m
  EXPECT_GT(white_near(x, y - ring, 2) + white_near(x, y + ring, 2), 0);
  to_pixel(128, 128 - 4, &x, &y);
  EXPECT_EQ(white_near(x, y, 16), 0);
}

TEST_F(EditorViewStatueGl, ArrowheadArmsAreAsWideAcrossARowAsTheBarIs) {
  // Zoom 5: 96 pixels a foot; the white arrow is 0.25 ft, 24 pixels, wide.
  editor_zoom.value = 5;
  editor_state.view_centre_z = 126;
  draw("editor_view_statue_arrow");
  auto white_run = [this](int y, int x0, int x1) {
    int count = 0;
    for (int x = x0; x <= x1; x++) count += brightness(x, y) > 3 * 240;
    return count;
  };
  int x_bar, x_arm_end, y;
  // The straight bar, across z = -2 of the arrow's frame.
  to_pixel(128, 126, &x_bar, &y);
  EXPECT_NEAR(white_run(y, x_bar - 40, x_bar + 40), 24, 2);
  // The right arm, whose centre line crosses z = -3 at x = 0.5 ft; the bar
  // ends 0.125 ft to the side, the arm's back end lies at x = 1 ft.
  to_pixel(128.25f, 125, &x_bar, &y);
  to_pixel(129.2f, 125, &x_arm_end, &y);
  EXPECT_NEAR(white_run(y, x_bar, x_arm_end), 24, 2);
}

// The view reaches past the field's sides, wider than it is high: a
// gradient there, beyond the ground but inside the window, is drawn.
TEST_F(EditorViewGl, AGradientAtTheWindowsSideBeyondTheFieldIsDrawn) {
  editor_zoom.value = 0;
  editor_state.mode = EDITOR_GRADIENT_PLACEMENT;
  Gradient g = {270, 60, 290, 60, {}, {}};
  vorl_array_create(&editor_state.gradients, sizeof(Gradient), EDITOR_GRADIENT_CAPACITY);
  vorl_array_push(&editor_state.gradients, &g);
  draw("editor_view_gradient_aside");
  // Its line, faint white on the black beyond the field, 60 pixels long.
  int y = H / 2 + (60 - 128) * kPixelsPerFoot, lit = 0;
  for (int x = W / 2 + (272 - 128) * kPixelsPerFoot; x <= W / 2 + (288 - 128) * kPixelsPerFoot; x++) {
    lit += brightness(x, y - 1) + brightness(x, y) + brightness(x, y + 1) > 0;
  }
  EXPECT_GT(lit, 40);
  vorl_array_free(&editor_state.gradients);
}

TEST_F(EditorViewGl, AProfileOfHugeDistancesStillDrawsInBoundedTime) {
  // As an edinfo file may hold it: distances where a step of 2.5 is lost.
  Gradient g = {100, 100, 150, 100, {}, {}};
  vorl_array_create(&g.points, sizeof(GradientPoint), 4);
  vorl_array_create(&g.segment_types, sizeof(uint8_t), 4);
  const GradientPoint points[2] = {{1e30f, 0}, {3e30f, 5}};
  const uint8_t curve = EDITOR_SEGMENT_CURVE;
  for (const GradientPoint &p : points) {
    vorl_array_push(&g.points, &p);
    vorl_array_push(&g.segment_types, &curve);
  }
  vorl_array_create(&editor_state.gradients, sizeof(Gradient), EDITOR_GRADIENT_CAPACITY);
  vorl_array_push(&editor_state.gradients, &g);
  editor_state.selected_gradient = 0;
  editor_state.selected_point = 1;
  editor_state.mode = EDITOR_GRADIENT_EDIT;
  draw("editor_view_huge_profile");
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  vorl_array_free(&g.points);
  vorl_array_free(&g.segment_types);
  vorl_array_free(&editor_state.gradients);
}

}  // namespace
