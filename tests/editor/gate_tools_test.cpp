// Timing gates in the editor: picking by position, tip or half disc,
// dragging, and the autopilot's switch points.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/object_fixture.h"
#include "track/track.h"

namespace {

// Two gates with known positions and tips, so each case can aim at exact spots. Neither direction
// is unit length: the tip lies one width from the position along the direction, so {2, 0, 0} with
// width 10 still puts it at x = 50.
class GateToolsTest : public ObjectToolsFixture {
 protected:
  void SetUp() override {
    ObjectToolsFixture::SetUp();
    // Gate 0 at (40, 40) facing +x, 10 wide (tip at (50, 40)); gate 1 at
    // (80, 80) facing +z, 8 wide (tip at (80, 88)).
    track_timing_gates = static_cast<TimingGate *>(calloc(2, sizeof(TimingGate)));
    // The height of 3 lets the drag test see it reset to 0.
    track_timing_gates[0] = TimingGate{{40, 3, 40}, {2, 0, 0}, 10, 0};
    track_timing_gates[1] = TimingGate{{80, 0, 80}, {0, 0, 0.5f}, 8, 0};
    track_timing_gate_count = 2;
    editor_state.mode = EDITOR_TIMING_GATE;
  }
  TimingGate &gate(int i) { return track_timing_gates[i]; }
};

// Position and tip win over the half disc, which only selects and starts no drag. (45, 42) is
// inside gate 0's radius on its facing side, while (35, 40) is as near but behind it and so
// misses.
TEST_F(GateToolsTest, PressPicksPositionThenTipThenHalfDisc) {
  struct Case {
    float x, z;
    int gate, drag;
  } cases[] = {
      {40, 40, 0, EDITOR_DRAG_BODY},    {50.3f, 40, 0, EDITOR_DRAG_END}, {80, 88, 1, EDITOR_DRAG_END},
      {80.5f, 80, 1, EDITOR_DRAG_BODY}, {45, 42, 0, EDITOR_DRAG_NONE},   {35, 40, -1, EDITOR_DRAG_NONE},
      {60, 60, -1, EDITOR_DRAG_NONE},   {81, 79, -1, EDITOR_DRAG_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
    // Stale values that no case expects, so a press must write both fields even when it hits
    // nothing.
    editor_state.drag = 7;
    editor_state.selected_gate = 5;
    mouse_at(c.x, c.z);
    editor_gate_press();
    EXPECT_EQ(editor_state.selected_gate, c.gate);
    EXPECT_EQ(editor_state.drag, c.drag);
  }
}

TEST_F(GateToolsTest, DragMovesTheGateToGroundLevelOrLeadsItsTip) {
  editor_state.selected_gate = 0;
  editor_state.drag = EDITOR_DRAG_BODY;
  mouse_at(30, 20);
  editor_gate_drag();
  EXPECT_FLOAT_EQ(gate(0).position[0], 30);
  EXPECT_EQ(gate(0).position[1], 0);
  EXPECT_FLOAT_EQ(gate(0).position[2], 20);
  EXPECT_EQ(t->modified, 1);

  editor_state.drag = EDITOR_DRAG_END;
  // The gate now stands at (30, 20), so the mouse is 6 along +z from it: both the width and the
  // direction's length become 6.
  mouse_at(30, 26);
  editor_gate_drag();
  EXPECT_NEAR(gate(0).direction[0], 0, 1e-4);
  EXPECT_NEAR(gate(0).direction[2], 6, 1e-4);
  EXPECT_NEAR(gate(0).width, 6, 1e-4);
  // The tip follows the mouse: a press there takes the tip again.
  editor_gate_press();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_END);
}

TEST_F(GateToolsTest, TipDraggedOntoThePositionLeavesAFiniteGateOfNoWidth) {
  editor_state.selected_gate = 0;
  editor_state.drag = EDITOR_DRAG_END;
  mouse_at(40, 40);
  editor_gate_drag();
  // The width drops to 0 but the old +x direction must survive, because normalising a zero vector
  // would give NaN.
  EXPECT_EQ(gate(0).width, 0);
  EXPECT_GT(gate(0).direction[0], 0);
  for (float c : gate(0).direction) EXPECT_TRUE(std::isfinite(c));
  // Picking it afterwards still works and finds no NaN tip.
  mouse_at(40.3f, 40);
  // With no width the tip coincides with the position, 0.3 from the mouse; the position is tried
  // first, so the body is taken.
  editor_gate_press();
  EXPECT_EQ(editor_state.selected_gate, 0);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
}

TEST_F(GateToolsTest, LockedTerrainOrNoValidGateIsNotDragged) {
  TimingGate before[2];
  memcpy(before, track_timing_gates, sizeof before);
  mouse_at(10, 10);
  editor_state.drag = EDITOR_DRAG_BODY;
  // Gate 0 is a valid selection here, so only the lock can stop the drag; the loop below then
  // tests bad indices unlocked, 2 being one past the end.
  t->locked = 1;
  editor_state.selected_gate = 0;
  editor_gate_drag();
  t->locked = 0;
  for (int selection : {-1, 2, 1000}) {
    editor_state.selected_gate = selection;
    editor_gate_drag();
  }
  EXPECT_EQ(memcmp(before, track_timing_gates, sizeof before), 0);
  EXPECT_EQ(t->modified, 0);
}

TEST_F(GateToolsTest, SwitchPointsRewriteBothListsAndKeepTheSectionCounts) {
  // An entry is a gate index, with GATE_NO_SWITCH added where the autopilot does not switch. Both
  // lists share one array, the lap's starting at index 2.
  const int first[] = {0, GATE_NO_SWITCH + 1}, lap[] = {1, GATE_NO_SWITCH + 1, 0};
  gate_sequence = static_cast<int *>(malloc(sizeof(int) * 5));
  memcpy(gate_sequence, first, sizeof first);
  memcpy(gate_sequence + 2, lap, sizeof lap);
  gate_sequence_first_lap = 2;
  gate_sequence_lap = 3;
  first_lap_sections = 1;
  lap_sections = 2;

  editor_state.selected_gate = 1;
  editor_switch_points(1);
  // Every entry for gate 1 changes in either form, including the lap's first, which was already
  // plain; gate 0's entries stay.
  const int set[] = {0, 1, 1, 1, 0};
  EXPECT_EQ(memcmp(gate_sequence, set, sizeof set), 0);
  editor_switch_points(0);
  const int cleared[] = {0, GATE_NO_SWITCH + 1, GATE_NO_SWITCH + 1, GATE_NO_SWITCH + 1, 0};
  EXPECT_EQ(memcmp(gate_sequence, cleared, sizeof cleared), 0);
  EXPECT_EQ(first_lap_sections, 1);
  EXPECT_EQ(lap_sections, 2);

  // No gate selected: an entry of GATE_NO_SWITCH - 1 must not become -1.
  gate_sequence[0] = GATE_NO_SWITCH - 1;
  // Adding GATE_NO_SWITCH to a selection of -1 gives exactly this entry, so a plain comparison
  // would match it.
  editor_state.selected_gate = -1;
  editor_switch_points(1);
  editor_switch_points(0);
  EXPECT_EQ(gate_sequence[0], GATE_NO_SWITCH - 1);
}

}  // namespace
