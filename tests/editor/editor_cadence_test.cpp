#include <vector>

#include "editor/editor_control.h"
#include "tests/editor/editor_session_fixture.h"

namespace {

std::vector<int> ticks_seen;

void record_tick(void) { ticks_seen.push_back(editor_state.tick); }

// Each held action of the mode under test replaced by one that notes the
// tick it ran at.
class HeldCadence : public EditorSession {
 protected:
  void SetUp() override {
    EditorSession::SetUp();
    for (int m = 0; m < EDITOR_MODE_COUNT; m++) {
      saved_[m] = editor_held_actions[m];
      editor_held_actions[m].action = record_tick;
    }
    ticks_seen.clear();
  }
  void TearDown() override {
    for (int m = 0; m < EDITOR_MODE_COUNT; m++) editor_held_actions[m] = saved_[m];
    EditorSession::TearDown();
  }

  // The press lands in the first step's events, before that step's editor
  // work, as the host runs them.
  void hold(int mode, int steps) {
    editor_state.mode = mode;
    editor_key(MOUSE_LEFT, 1);
    for (int i = 0; i < steps; i++) editor_step();
    editor_key(MOUSE_LEFT, 0);
  }

  EditorHeldAction saved_[EDITOR_MODE_COUNT];
};

struct CadenceCase {
  int mode;
  std::vector<int> ticks;  // empty: every step
};

class HeldFor128Steps : public HeldCadence, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(HeldFor128Steps, RunsAtItsCadence) {
  const CadenceCase &c = GetParam();
  hold(c.mode, 128);
  if (c.ticks.empty()) {
    EXPECT_EQ(ticks_seen.size(), 128u);
  } else {
    EXPECT_EQ(ticks_seen, c.ticks);
  }
}

const std::vector<int> brush_ticks = {0, 32, 64, 96};

INSTANTIATE_TEST_SUITE_P(Modes, HeldFor128Steps,
                         ::testing::Values(CadenceCase{EDITOR_RAISE, brush_ticks},
                                           CadenceCase{EDITOR_SMUDGE, brush_ticks},
                                           CadenceCase{EDITOR_GRADIENT_RADIAL_ADD, brush_ticks},
                                           CadenceCase{EDITOR_SNAP, {0, 16, 32, 48, 64, 80, 96, 112}},
                                           CadenceCase{EDITOR_TILEMAP_EDIT, brush_ticks},
                                           CadenceCase{EDITOR_GRADIENT_PLACEMENT, {}},
                                           CadenceCase{EDITOR_TIMING_GATE, {}}, CadenceCase{EDITOR_DECALS, {}}));

TEST_F(HeldCadence, EachPressStartsTheCountAgain) {
  hold(EDITOR_RAISE, 40);
  hold(EDITOR_RAISE, 1);
  EXPECT_EQ(ticks_seen, (std::vector<int>{0, 32, 0}));
}

TEST_F(HeldCadence, NothingRunsOnceReleasedOrWhenPressedOnThePanel) {
  hold(EDITOR_LOWER, 1);
  for (int i = 0; i < 64; i++) editor_step();
  editor_dummy.rect = WidgetRect{0, 0, 200, 480};
  move_pointer(100, 100);
  editor_key(MOUSE_LEFT, 1);
  for (int i = 0; i < 64; i++) editor_step();
  EXPECT_EQ(ticks_seen.size(), 1u);
}

TEST_F(HeldCadence, BrushStrokeIsSnapshottedAtPressAndRelease) {
  edit(1);
  editor_key(MOUSE_LEFT, 1);
  EXPECT_EQ(editor_state.undo_count, 2);
  edit(1);
  editor_step();
  editor_key(MOUSE_LEFT, 0);
  EXPECT_EQ(editor_state.undo_count, 3);
  // The gradient paints are caught at the next mode change instead.
  editor_state.mode = EDITOR_GRADIENT_LINEAR_PAINT;
  editor_key(MOUSE_LEFT, 1);
  edit(1);
  editor_key(MOUSE_LEFT, 0);
  EXPECT_EQ(editor_state.undo_count, 3);
  EXPECT_EQ(editor_state.modified, 1);
}

TEST_F(HeldCadence, SmudgeAnchorsAtThePressPoint) {
  editor_state.mode = EDITOR_SMUDGE;
  move_pointer(400, 100);
  float x, z;
  editor_mouse_world(&x, &z);
  editor_key(MOUSE_LEFT, 1);
  EXPECT_FLOAT_EQ(editor_state.smudge_anchor[0], x);
  EXPECT_FLOAT_EQ(editor_state.smudge_anchor[1], z);
}

}  // namespace

namespace {

using BrushStroke = EditorSession;

// The whole road of a stroke: the press step raises the ground under the
// pointer, the release snapshots it, and Backspace takes it back exactly.
TEST_F(BrushStroke, RaiseAtThePressStepThenUndoneByBackspace) {
  std::vector<float> before = heights();
  int n = terrain_->vertices_per_side;
  float x, z;
  editor_mouse_world(&x, &z);
  int centre = (int)(z / terrain_->cell_size) * n + (int)(x / terrain_->cell_size);
  EXPECT_EQ(editor_key(MOUSE_LEFT, 1), 1);
  editor_step();
  EXPECT_GT(terrain_->heights[centre], before[centre]);
  for (int i = 0; i < 40; i++) editor_step();
  editor_key(MOUSE_LEFT, 0);
  EXPECT_EQ(editor_state.undo_count, 2);
  EXPECT_EQ(editor_key(8, 1), 1);
  EXPECT_EQ(heights(), before);
}

}  // namespace
