// Statues in the editor: picking, moving and turning, deleting the track's
// own, duplicating and spreading a row evenly.
#include <cmath>
#include <cstring>

#include "core/vec.h"
#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/object_fixture.h"
#include "track/track.h"

namespace {

class StatueToolsTest : public ObjectToolsFixture {
 protected:
  Statue &statue(int i) { return vorl_array_items<Statue>(&track_statues)[i]; }
  int count() { return track_statues.count; }
};

TEST_F(StatueToolsTest, PickTakesTheBodyThenTheArrowTip) {
  add_statue(50, 50, 0);  // arrow tip 4 x 1.28 ft toward -z: (50, 44.88)
  add_statue(50, 45, 0);  // its body lies near statue 0's tip, but bodies come first
  // The pick radius is 0.64 ft. The point (50, 44.9) is 0.02 ft from statue 0's tip and 0.1 ft
  // from statue 1's body, yet the body must win. Statue 1's own tip is at z = 45 - 5.12 = 39.88.
  // The last case hits nothing and must clear the earlier selection.
  struct Case {
    float x, z;
    int statue, drag;
  } cases[] = {
      {50, 50.3f, 0, EDITOR_DRAG_BODY},
      {50, 44.9f, 1, EDITOR_DRAG_BODY},
      {50, 39.8f, 1, EDITOR_DRAG_END},
      {70, 70, -1, EDITOR_DRAG_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.z);
    mouse_at(c.x, c.z);
    editor_statue_pick();
    EXPECT_EQ(editor_state.selected_statue, c.statue);
    EXPECT_EQ(editor_state.drag, c.drag);
  }
  // With statue 1 out of the way, the same point reaches only the tip of statue 0.
  statue(1).x = 90;
  mouse_at(50, 44.9f);
  editor_statue_pick();
  EXPECT_EQ(editor_state.selected_statue, 0);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_END);
}

TEST_F(StatueToolsTest, BodyDragMovesAndReseatsOnTheGround) {
  tilt(0.25f);
  add_statue(20, 20);
  statue(0).y_offset = 1;
  editor_state.selected_statue = 0;
  editor_state.drag = EDITOR_DRAG_BODY;
  mouse_at(40, 30);
  editor_statue_drag();
  EXPECT_FLOAT_EQ(statue(0).x, 40);
  EXPECT_FLOAT_EQ(statue(0).z, 30);
  // The height is the ground under the new place plus the statue's own offset: 10 + 1 = 11.
  EXPECT_NEAR(statue(0).y, 0.25f * 40 + 1, 1e-4);
  EXPECT_EQ(t->modified, 1);
}

TEST_F(StatueToolsTest, ArrowDragPointsTheStatueAtTheMouse) {
  const float pi = (float)PI;
  // At angle 0 the arrow points toward -z, so a mouse on the +x side calls for -pi/2. The second
  // result, about -14.14, is the same heading two whole turns lower, which keeps the statue in its
  // turning mode.
  struct Case {
    float angle, turned;
  } cases[] = {
      {0, -pi / 2},
      {-7, -pi / 2 - 4 * pi},  // turning about the vertical only stays so
      {4, 4},                  // facing the camera: no arrow to turn
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    // Empties the list so that each case's statue is number 0 again.
    track_statues.count = 0;
    add_statue(50, 50, c.angle);
    editor_state.selected_statue = 0;
    editor_state.drag = EDITOR_DRAG_END;
    mouse_at(60, 50);
    editor_statue_drag();
    EXPECT_NEAR(statue(0).angle, c.turned, 1e-4);
  }
}

TEST_F(StatueToolsTest, LockedTerrainOrNoSelectionChangesNoStatue) {
  add_statue(20, 20);
  add_statue(30, 30);
  Statue before[2];
  // Keeps the raw bytes of both statues, so the memcmp at the end notices a change in any field.
  memcpy(before, track_statues.data, sizeof before);
  mouse_at(20, 20);
  t->locked = 1;
  editor_state.selected_statue = 0;
  editor_state.drag = EDITOR_DRAG_BODY;
  // Away from the statues, so a drag or a copy that got past the lock would show. The pointer then
  // returns to (20, 20), where a delete would find a target.
  mouse_at(60, 60);
  editor_statue_drag();
  editor_statue_duplicate_at_mouse();
  editor_statues_interpolate();
  mouse_at(20, 20);
  editor_statue_delete_at_mouse();
  t->locked = 0;
  // No selection, the first index past the two statues, and one far past them. Deleting is not
  // tried here because it goes by the pointer, not by the selection.
  for (int selection : {-1, 2, 50}) {
    editor_state.selected_statue = selection;
    editor_statue_drag();
    editor_statue_duplicate_at_mouse();
    editor_statues_interpolate();
  }
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(memcmp(before, track_statues.data, sizeof before), 0);
  EXPECT_EQ(t->modified, 0);
}

TEST_F(StatueToolsTest, DeleteKeepsTheStartGates) {
  add_statue(20, 20);
  // Statues below this index are the start gates. Statue 0 is one, and the next is put on the same
  // spot as the track's own.
  first_track_statue = 1;
  add_statue(20, 20);
  add_statue(30, 30);
  mouse_at(20, 20);
  editor_statue_delete_at_mouse();
  ASSERT_EQ(count(), 2);
  // The track's statue at (20, 20) is gone and the one at 30 has moved down to index 1.
  EXPECT_FLOAT_EQ(statue(1).x, 30);
  // Only the gate is left under the pointer, so the second delete must do nothing.
  editor_statue_delete_at_mouse();
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(t->modified, 1);
}

TEST_F(StatueToolsTest, DuplicateCopiesTheSelectedStatueToTheMouse) {
  add_statue(20, 20, 1.5f);
  statue(0).y_offset = 2;
  editor_state.selected_statue = 0;
  mouse_at(70, 80);
  editor_statue_duplicate_at_mouse();
  ASSERT_EQ(count(), 2);
  EXPECT_FLOAT_EQ(statue(1).x, 70);
  EXPECT_FLOAT_EQ(statue(1).z, 80);
  EXPECT_FLOAT_EQ(statue(1).y_offset, 2);
  EXPECT_FLOAT_EQ(statue(1).angle, 1.5f);
  EXPECT_EQ(statue(1).model, nullptr);
  EXPECT_EQ(t->modified, 1);
}

TEST_F(StatueToolsTest, InterpolateSpreadsTheStatuesBetweenEvenly) {
  // Statues 2 and 3 start at 90 and 11, out of order, so a right result cannot come from their old
  // places.
  const float xs[] = {5, 10, 90, 11, 40};
  for (int i = 0; i < 5; i++) add_statue(xs[i], 20 + (float)i, 0.1f * (float)i);
  statue(3).y_offset = 3;
  editor_state.selected_statue = 1;
  editor_statues_interpolate();
  // From statue 1 at (10, 21) to statue 4 at (40, 24) in thirds.
  EXPECT_FLOAT_EQ(statue(2).x, 20);
  EXPECT_FLOAT_EQ(statue(2).z, 22);
  EXPECT_FLOAT_EQ(statue(3).x, 30);
  EXPECT_FLOAT_EQ(statue(3).z, 23);
  // Only the place is spread: statue 3 keeps its offset of 3 over the flat ground and its angle of
  // 0.3.
  EXPECT_FLOAT_EQ(statue(3).y, 3);
  EXPECT_FLOAT_EQ(statue(3).angle, 0.3f);
  EXPECT_FLOAT_EQ(statue(0).x, 5);
  EXPECT_EQ(t->modified, 1);
}

TEST_F(StatueToolsTest, InterpolateNeedsTwoMatchingStatuesAfterTheSelection) {
  for (int i = 0; i < 4; i++) add_statue(10 * (float)i, 20);
  editor_state.status = "OK";
  // Selection 2 has one statue after it and selection 3 has none, so there is nothing in between
  // to spread.
  for (int selection : {2, 3}) {
    editor_state.selected_statue = selection;
    editor_statues_interpolate();
  }
  EXPECT_FLOAT_EQ(statue(2).x, 20);
  EXPECT_EQ(t->modified, 0);
  // An even spread from 0 to 30 would put this statue back at 20, so 25 shows whether it was
  // moved.
  statue(2).x = 25;
  // The last statue now differs in texture from the selected one, which makes the two ends a bad
  // match.
  statue(3).texture = 7;
  editor_state.selected_statue = 0;
  editor_statues_interpolate();
  EXPECT_STREQ(editor_state.status, "Bad match for interpolate!");
  EXPECT_FLOAT_EQ(statue(2).x, 25);
  EXPECT_EQ(t->modified, 0);
}

}  // namespace
