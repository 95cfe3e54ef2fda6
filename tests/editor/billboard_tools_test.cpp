// Billboards in the editor: picking the template, placing copies alone and
// in spaced trails, deleting and their height.
#include <cmath>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/object_fixture.h"
#include "track/track.h"

namespace {

class BillboardToolsTest : public ObjectToolsFixture {
 protected:
  Billboard &billboard(int i) { return vorl_array_items<Billboard>(&track_billboards)[i]; }
  int count() { return track_billboards.count; }
};

TEST_F(BillboardToolsTest, PressOnAnEmptySpotPlacesACopyThatTheNextPressSelects) {
  int source = add_billboard(20, 20, 4, 6);
  billboard(source).y_offset = 1.5f;
  billboard(source).r = 10;
  billboard(source).g = 20;
  billboard(source).b = 30;
  editor_state.selected_billboard = source;

  mouse_at(60, 70);
  editor_billboard_press();
  ASSERT_EQ(count(), 2);
  const Billboard &copy = billboard(1);
  EXPECT_FLOAT_EQ(copy.x, 60);
  EXPECT_FLOAT_EQ(copy.z, 70);
  EXPECT_FLOAT_EQ(copy.y_offset, 1.5f);
  EXPECT_EQ(copy.width, 4);
  EXPECT_EQ(copy.height, 6);
  EXPECT_EQ(copy.r + copy.g + copy.b, 60);
  EXPECT_EQ(editor_state.last_billboard, 1);
  EXPECT_EQ(t->modified, 1);

  editor_height.value = 0;
  editor_billboard_press();
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(editor_state.selected_billboard, 1);
  EXPECT_EQ(editor_state.last_billboard, -1);
  EXPECT_FLOAT_EQ((float)editor_height.value, 1.5f);
}

TEST_F(BillboardToolsTest, PicksCycleThroughBillboardsOnOneSpot) {
  for (int i = 0; i < 3; i++) add_billboard(30, 30);
  mouse_at(30, 30);
  int seen[4];
  for (int &s : seen) {
    editor_billboard_press();
    s = editor_state.selected_billboard;
  }
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 0);
  EXPECT_EQ(seen[3], 1);
}

TEST_F(BillboardToolsTest, NoValidSelectionPlacesNothing) {
  add_billboard(30, 30);
  mouse_at(60, 60);
  for (int selection : {-1, 1, 99}) {
    editor_state.selected_billboard = selection;
    editor_billboard_press();
    editor_state.last_billboard = 0;
    editor_billboard_trail();
  }
  EXPECT_EQ(count(), 1);
}

TEST_F(BillboardToolsTest, TrailKeepsTheSpacingFromEveryBillboard) {
  // Width 4 x height 6 x Spacing 1: 24 ft apart; one stands beside the path.
  editor_state.selected_billboard = add_billboard(10, 60, 4, 6);
  add_billboard(45, 65, 4, 6);
  mouse_at(10, 60);
  editor_billboard_press();  // selects the template at the start
  mouse_at(10, 62);
  editor_billboard_press();  // the first copy, 2 ft on
  ASSERT_EQ(count(), 3);
  for (float x = 10; x <= 120; x += 0.5f) {
    mouse_at(x, 62);
    editor_billboard_trail();
  }
  ASSERT_GE(count(), 5);
  // Every copy the trail placed (from index 3) stands 24 ft clear of all
  // that stood before it.
  for (int i = 3; i < count(); i++) {
    for (int k = 0; k < i; k++) {
      EXPECT_GE(hypotf(billboard(i).x - billboard(k).x, billboard(i).z - billboard(k).z), 24 - 1e-3) << i << " " << k;
    }
  }
  // The one beside the path held the trail back until 24 ft clear of it.
  EXPECT_GT(billboard(3).x, 45 + 23);
}

TEST_F(BillboardToolsTest, DeleteKeepsTheParticleAndFlaggerBillboards) {
  add_billboard(20, 20);
  add_billboard(30, 30);
  first_track_billboard = 2;
  add_billboard(40, 40);
  add_billboard(50, 50);
  mouse_at(20, 20);
  editor_billboard_delete_at_mouse();
  EXPECT_EQ(count(), 4);
  EXPECT_EQ(t->modified, 0);
  mouse_at(40, 40);
  editor_billboard_delete_at_mouse();
  ASSERT_EQ(count(), 3);
  EXPECT_FLOAT_EQ(billboard(2).x, 50);
  EXPECT_EQ(billboard_sort_scratch.count, 6);
  EXPECT_EQ(t->modified, 1);
  mouse_at(70, 70);
  editor_billboard_delete_at_mouse();
  EXPECT_EQ(count(), 3);
}

TEST_F(BillboardToolsTest, HeightStandsTheSelectedBillboardAboveTheGround) {
  tilt(0.5f);
  editor_state.selected_billboard = add_billboard(20, 30);
  editor_billboard_set_height(2.5f);
  EXPECT_FLOAT_EQ(billboard(0).y_offset, 2.5f);
  EXPECT_NEAR(billboard(0).y, 10 + 2.5f, 1e-4);
  editor_state.selected_billboard = 4;
  editor_billboard_set_height(9);
  EXPECT_FLOAT_EQ(billboard(0).y_offset, 2.5f);
}

}  // namespace
