#include "tests/editor/editor_session_fixture.h"

namespace {

using EditorSetUp = EditorSession;

// A new session (every track load) starts its own state afresh; the panel's
// sliders and choices keep what the player set them to.
TEST_F(EditorSetUp, NewSessionStartsFreshAndKeepsTheToolSettings) {
  editor_state.mode = EDITOR_DECALS;
  editor_state.selected_gate = 3;
  editor_state.view_centre_x = 1;
  editor_zoom.value = 6;
  editor_strength.value = -2;
  editor_orientation.index = EDITOR_ORIENT_COPY;
  editor_tile.value = 3;
  editor_zoom.rect = WidgetRect{10, 10, 100, 20};
  editor_free();
  editor_init(nullptr, terrain_);
  EXPECT_EQ(editor_state.terrain, terrain_);
  EXPECT_EQ(editor_state.mode, EDITOR_RAISE);
  EXPECT_EQ(editor_state.button, 0);
  EXPECT_EQ(editor_state.selected_gate, -1);
  EXPECT_EQ(editor_state.selected_point, -1);
  EXPECT_EQ(editor_state.selected_gradient, -1);
  EXPECT_EQ(editor_state.last_billboard, -1);
  EXPECT_EQ(editor_state.selected_billboard, 0);
  EXPECT_FLOAT_EQ(editor_state.view_centre_x, terrain_->extent / 2);
  EXPECT_FLOAT_EQ(editor_state.view_centre_z, terrain_->extent / 2);
  EXPECT_EQ(editor_state.gradients.count, 0);
  EXPECT_GE(editor_state.gradients.capacity, EDITOR_GRADIENT_CAPACITY);
  EXPECT_DOUBLE_EQ(editor_zoom.value, 6);
  EXPECT_DOUBLE_EQ(editor_strength.value, -2);
  EXPECT_EQ(editor_orientation.index, EDITOR_ORIENT_COPY);
  // The new ground table has fewer plain types than the tile chosen.
  EXPECT_DOUBLE_EQ(editor_tile.value, editor_tile.max);
  EXPECT_EQ(editor_zoom.rect.x0, 0) << "not drawn yet: cannot be hit";
  EXPECT_EQ(editor_zoom.rect.x1, 0);
  EXPECT_STREQ(editor_state.status, "OK");
}

TEST_F(EditorSetUp, FreeingTwiceFreesNothingTheSecondTime) {
  editor_free();
  EXPECT_EQ(editor_state.reference_heights, nullptr);
  for (const UndoSnapshot &slot : editor_state.undo) {
    EXPECT_EQ(slot.heights, nullptr);
    EXPECT_EQ(slot.shading, nullptr);
  }
  EXPECT_EQ(editor_state.gradients.data, nullptr);
  // A track released again after a failed load; the sanitizer build sees any
  // second free.
  editor_free();
  EXPECT_EQ(editor_state.reference_heights, nullptr);
  // With the session gone the host's entry points do nothing.
  EXPECT_EQ(editor_key('s', 1), 0);
  editor_step();
  editor_undo();
}

// A load that skipped the release must not leak the open session (the
// sanitizer build's leak check holds this).
TEST_F(EditorSetUp, SetUpOverAnOpenSessionStartsAFreshRing) {
  edit(1);
  editor_take_snapshot();
  editor_init(nullptr, terrain_);
  EXPECT_EQ(editor_state.undo_count, 1);
  EXPECT_EQ(0, memcmp(editor_state.undo[0].heights, terrain_->heights, sizeof(float) * vertex_count()));
}

// The Tile slider offers the plain ground types only: those leading the
// table whose transition code names the type itself on both sides.
struct TileCase {
  const char *name;
  int count;
  int transitions[4];
  double maximum;
};

int plain(int i) { return i << 16 | i << 8; }

class TileSliderMaximum : public EditorSession, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileSliderMaximum, CountsTheLeadingPlainTypes) {
  const TileCase &c = GetParam();
  editor_free();
  terrain_->tile_count = c.count;
  for (int i = 0; i < 4; i++) terrain_->tile_transition[i] = c.transitions[i];
  editor_init(nullptr, terrain_);
  EXPECT_DOUBLE_EQ(editor_tile.max, c.maximum);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, TileSliderMaximum,
    ::testing::Values(TileCase{"one_plain", 1, {plain(0)}, 0},
                      TileCase{"three_plain", 3, {plain(0), plain(1), plain(2)}, 2},
                      TileCase{"plain_then_transition", 4, {plain(0), plain(1), 0 << 16 | 1 << 8 | 5, plain(3)}, 1},
                      TileCase{"transition_first", 2, {1 << 16 | 0 << 8 | 3, plain(1)}, 0},
                      // Codes past the table's end are not ground types.
                      TileCase{"table_end", 2, {plain(0), plain(1), plain(2), plain(3)}, 1}),
    [](const ::testing::TestParamInfo<TileCase> &info) { return std::string(info.param.name); });

}  // namespace
