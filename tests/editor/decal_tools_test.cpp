// Decals in the editor: picking, dragging, trails, the orientations of a
// new decal, and deleting near the mouse with the selection kept sensible.
#include <cmath>

#include "core/vec.h"
#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/object_fixture.h"

namespace {

const float kPi = (float)PI;

class DecalToolsTest : public ObjectToolsFixture {
 protected:
  void SetUp() override {
    ObjectToolsFixture::SetUp();
    editor_state.mode = EDITOR_DECALS;
    editor_orientation.index = EDITOR_ORIENT_COPY;
  }
  // The decal's stored sine and cosine agree with its angle.
  void expect_consistent(int i) {
    const Decal &d = decal(i);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.z) && std::isfinite(d.angle));
    EXPECT_NEAR(d.sin_angle, sinf(d.angle), 1e-5);
    EXPECT_NEAR(d.cos_angle, cosf(d.angle), 1e-5);
    EXPECT_GT(grid_listings(i), 0);
  }
};

TEST_F(DecalToolsTest, PickTakesCentreThenArrowTipElseAddsACopy) {
  add_decal(50, 50, 0);     // arrow tip (50, 44.88)
  add_decal(80, 80, 0, 2);  // another look
  mouse_at(50, 50.2f);
  editor_decal_pick();
  EXPECT_EQ(editor_state.selected_decal, 0);
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_BODY);
  mouse_at(50, 44.9f);
  editor_decal_pick();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_END);
  mouse_at(20, 30);
  editor_decal_pick();
  EXPECT_EQ(editor_state.drag, EDITOR_DRAG_NONE);
  ASSERT_EQ(decal_count(), 3);
  EXPECT_EQ(editor_state.selected_decal, 2);
  EXPECT_FLOAT_EQ(decal(2).x, 20);
  EXPECT_FLOAT_EQ(decal(2).z, 30);
  EXPECT_EQ(decal(2).texture, 1);
  expect_consistent(2);
}

TEST_F(DecalToolsTest, HideDifferentPicksOnlyDecalsLikeTheSelection) {
  add_decal(50, 50, 0, 1);
  add_decal(80, 80, 0, 2);
  editor_hide_different.index = 1;
  editor_state.selected_decal = 0;
  mouse_at(80, 80);
  editor_decal_pick();
  // Decal 1 looks different: the press lays a copy of decal 0 on it.
  EXPECT_EQ(editor_state.selected_decal, 2);
  EXPECT_EQ(decal(2).texture, 1);
  editor_state.selected_decal = -1;
  editor_decal_pick();
  EXPECT_EQ(decal_count(), 3);
  EXPECT_EQ(editor_state.selected_decal, -1);
}

TEST_F(DecalToolsTest, DragMovesTurnsOrLaysATrail) {
  add_decal(50, 50, 0, 1, 4);
  editor_state.selected_decal = 0;
  editor_state.drag = EDITOR_DRAG_BODY;
  mouse_at(60, 40);
  editor_decal_drag();
  EXPECT_FLOAT_EQ(decal(0).x, 60);
  EXPECT_FLOAT_EQ(decal(0).z, 40);
  expect_consistent(0);

  editor_state.drag = EDITOR_DRAG_END;
  mouse_at(70, 40);
  editor_decal_drag();
  EXPECT_NEAR(decal(0).angle, -kPi / 2, 1e-5);
  expect_consistent(0);

  // Spacing 0.75 x size 4: a new decal once the mouse is over 3 ft away.
  editor_state.drag = EDITOR_DRAG_NONE;
  mouse_at(62.9f, 40);
  editor_decal_drag();
  EXPECT_EQ(decal_count(), 1);
  mouse_at(63.1f, 40);
  editor_decal_drag();
  ASSERT_EQ(decal_count(), 2);
  EXPECT_EQ(editor_state.selected_decal, 1);
  EXPECT_EQ(t->modified, 1);
}

TEST_F(DecalToolsTest, EachOrientationTurnsTheNewDecal) {
  // D at (50, 50) with its arrow toward -z; the mouse 10 ft to its +x side.
  // Spacing 3: D's front end F is (50, 48.5).
  const float toward_mouse = atan2f(-10, -0.0f), toward_from_front = atan2f(-10, -1.5f);
  struct Case {
    int orientation, spaced;
    float angle, x, z;
  } cases[] = {
      {EDITOR_ORIENT_COPY, 0, 0, 60, 50},
      {EDITOR_ORIENT_COPY, 1, 0, 53, 50},
      {EDITOR_ORIENT_FLOW, 0, toward_mouse, 60, 50},
      {EDITOR_ORIENT_FLOW, 1, toward_mouse, 53, 50},
      {EDITOR_ORIENT_FLOW2, 0, toward_from_front, 60 + 1.5f * sinf(toward_from_front),
       50 + 1.5f * cosf(toward_from_front)},
      {EDITOR_ORIENT_FLOW2, 1, toward_from_front, 50 - 1.5f * sinf(toward_from_front),
       48.5f - 1.5f * cosf(toward_from_front)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " spaced " << c.spaced);
    clear_decals();
    add_decal(50, 50, 0, 1, 4);
    editor_state.selected_decal = 0;
    editor_orientation.index = c.orientation;
    mouse_at(60, 50);
    editor_decal_add(c.spaced);
    ASSERT_EQ(decal_count(), 2);
    EXPECT_EQ(editor_state.selected_decal, 1);
    EXPECT_NEAR(decal(1).angle, c.angle, 1e-5);
    EXPECT_NEAR(decal(1).x, c.x, 1e-4);
    EXPECT_NEAR(decal(1).z, c.z, 1e-4);
    expect_consistent(1);
  }
}

TEST_F(DecalToolsTest, UphillPointsUpTheSlopeAndIsRandomOnFlatGround) {
  add_decal(50, 50, 0.3f);
  editor_state.selected_decal = 0;
  editor_orientation.index = EDITOR_ORIENT_UPHILL;
  mouse_at(60, 60);
  editor_decal_add(0);
  editor_decal_add(0);
  // Flat: two draws, each a whole turn wide and no wider.
  for (int i : {1, 2}) {
    EXPECT_GE(decal(i).angle, -kPi);
    EXPECT_LE(decal(i).angle, kPi);
    expect_consistent(i);
  }
  EXPECT_NE(decal(1).angle, decal(2).angle);

  tilt(0.5f);  // rising toward +x: the arrow (-sin, -cos) points to +x
  editor_decal_add(0);
  EXPECT_NEAR(decal(3).angle, -kPi / 2, 1e-4);
}

TEST_F(DecalToolsTest, RandomAnglesStayWithinOneTurn) {
  add_decal(50, 50);
  editor_state.selected_decal = 0;
  editor_orientation.index = EDITOR_ORIENT_RANDOM;
  mouse_at(60, 60);
  float low = kPi, high = -kPi;
  for (int i = 0; i < 200; i++) {
    editor_state.selected_decal = 0;
    editor_decal_add(0);
    float a = decal(decal_count() - 1).angle;
    low = fminf(low, a);
    high = fmaxf(high, a);
  }
  EXPECT_GE(low, -kPi);
  EXPECT_LE(high, kPi);
  EXPECT_GT(high - low, kPi);  // spread over the turn, not squeezed near -pi
}

TEST_F(DecalToolsTest, SpacedAddAtTheDecalsOwnCentreFollowsItsArrow) {
  for (int orientation : {EDITOR_ORIENT_COPY, EDITOR_ORIENT_FLOW, EDITOR_ORIENT_FLOW2, EDITOR_ORIENT_UPHILL}) {
    SCOPED_TRACE(orientation);
    clear_decals();
    add_decal(50, 50, kPi / 2, 1, 4);  // arrow toward -x
    editor_state.selected_decal = 0;
    editor_orientation.index = orientation;
    mouse_at(50, 50);
    editor_decal_add(1);
    ASSERT_EQ(decal_count(), 2);
    expect_consistent(1);
    if (orientation != EDITOR_ORIENT_UPHILL && orientation != EDITOR_ORIENT_FLOW2) {
      EXPECT_NEAR(decal(1).x, 47, 1e-4);
      EXPECT_NEAR(decal(1).z, 50, 1e-4);
      EXPECT_NEAR(decal(1).angle, kPi / 2, 1e-5);
    }
  }
}

TEST_F(DecalToolsTest, DeleteRemovesEveryConsideredDecalWithinTheRadius) {
  add_decal(50, 50, 0, 1);   // 0
  add_decal(90, 50, 0, 1);   // 1: 40 ft off
  add_decal(99, 50, 0, 1);   // 2: 49 ft off
  add_decal(101, 50, 0, 2);  // 3: 51 ft off, other look
  add_decal(60, 60, 0, 2);   // 4: other look, near
  mouse_at(50, 50);
  editor_state.selected_decal = 3;
  editor_decals_delete_near_mouse(50);
  ASSERT_EQ(decal_count(), 1);
  EXPECT_FLOAT_EQ(decal(0).x, 101);
  EXPECT_EQ(editor_state.selected_decal, 0);  // moved down with the list
  EXPECT_GT(grid_listings(0), 0);
}

TEST_F(DecalToolsTest, DeleteWithHideDifferentSparesOtherLooks) {
  add_decal(50, 50, 0, 1);
  add_decal(52, 50, 0, 2);
  add_decal(54, 50, 0, 1);
  add_decal(90, 90, 0, 1);
  editor_hide_different.index = 1;
  editor_state.selected_decal = 0;
  mouse_at(50, 50);
  editor_decals_delete_near_mouse(10);
  ASSERT_EQ(decal_count(), 2);
  EXPECT_EQ(decal(0).texture, 2);
  // The selection was removed: it goes to the last decal of its look left.
  EXPECT_EQ(editor_state.selected_decal, 1);
  EXPECT_FLOAT_EQ(decal(1).x, 90);
  EXPECT_GT(grid_listings(1), 0);
}

TEST_F(DecalToolsTest, SelectionAfterDeleteFallsBackToTheLastDecal) {
  struct Case {
    int hide, selected;
    float radius;
    int left, selection;
  } cases[] = {
      {0, 0, 0, 2, 1},    // radius 0 is the pick radius: decal 0 alone goes; no like look left
      {0, -1, 0, 2, 1},   // nothing was selected
      {0, 0, 50, 0, 0},   // none left
      {1, -1, 50, 3, 2},  // nothing considered, nothing removed
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.hide << " " << c.selected << " " << c.radius);
    clear_decals();
    add_decal(50, 50, 0, 1);
    add_decal(51, 50, 0, 2);
    add_decal(60, 50, 0, 3);
    editor_hide_different.index = c.hide;
    editor_state.selected_decal = c.selected;
    mouse_at(50, 50);
    editor_decals_delete_near_mouse(c.radius);
    EXPECT_EQ(decal_count(), c.left);
    EXPECT_EQ(editor_state.selected_decal, c.selection);
  }
}

TEST_F(DecalToolsTest, TerrainWithoutDecalsIgnoresTheTools) {
  vorl_array_free(&t->decals);
  mouse_at(50, 50);
  editor_decal_pick();
  editor_decal_drag();
  editor_decal_add(1);
  editor_decals_delete_near_mouse(50);
  EXPECT_EQ(t->decals.count, 0);
  EXPECT_EQ(t->modified, 0);
}

}  // namespace
