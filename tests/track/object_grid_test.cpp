/*
 * Checks how statues are sorted into the object grid and how a bike finds them there. Loading a
 * track fills track_object_grid with lists of indices into track_statues; track_collide_bike then
 * stamps the statues the bike touches with sim_tick. The merge lists used on the way are made by
 * track_object_grid_startup, so that call comes before any collision. The last test covers the
 * separate test for two points on opposite sides of a line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/flat_track.h"
#include "tests/common/temp_home.h"
#include "tests/track/track_folder.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

// Writes two shape files for the statues to name; each test adds its own statues file and then
// loads the track.
class ObjectGrid : public TrackFolder {
 protected:
  void SetUp() override {
    TrackFolder::SetUp();
    put("ball.shp", "1\n0 1 0  1 0.5 5000 500\n");
    put("rock.shp", "1\n0 0 0  3 0.5 50000 500\n");
  }
  void TearDown() override {
    // The bike's bodies live in the physics world, so the bike is freed before the world is
    // destroyed.
    if (bike_) bike_free(bike_);
    track_free();
    physics_world_destroy();
    TrackFolder::TearDown();
  }
  // Returns a copy of the indices, so a later rebuild of the grid does not change it.
  std::vector<int> cell(int row, int column) {
    const GrowableArray *list = &track_object_grid[row][column];
    const int *items = vorl_array_items<int>(list);
    return std::vector<int>(items, items + list->count);
  }
  RiderRecord *bike_ = nullptr;
};

// The expected cells fit eight bands of 24 ft that start at 32 ft: (190 - 32) / 24 = 6.58 gives 6,
// while 224.1 gives just over 8 and is held at 7. NaN goes to cell 0, so it still yields a valid
// index.
TEST_F(ObjectGrid, BandsCoverTheMiddleAndClampTheMargins) {
  write_file(data_dir() + "t/statues", "");
  ASSERT_EQ(track_load(), 1);
  ASSERT_FLOAT_EQ(terrain->extent, 256);
  const struct {
    float c;
    int cell;
  } cases[] = {{-50, 0}, {0, 0}, {31, 0}, {55.9f, 0}, {56.1f, 1}, {128, 4}, {190, 6}, {224.1f, 7}, {1e9f, 7}, {NAN, 0}};
  for (const auto &c : cases) EXPECT_EQ(track_object_grid_cell(c.c), c.cell) << c.c;
}

TEST_F(ObjectGrid, StatuesAreListedInEveryBandTheyReach) {
  // Band edges at 56 and 80 ft; the ball's bounding circle is 2 ft.
  write_file(data_dir() + "t/statues",
             "[56 0 100] 0 null null @t/ball.shp\n"
             "[10 0 10] 0 null null @t/ball.shp\n"
             "[68 0 100] 0 null null null\n"
             "[250 0 250] 0 null null @t/ball.shp\n");
  ASSERT_EQ(track_load(), 1);
  // Rows follow z and columns follow x. At z = 100 the ball reaches from 98 to 102, inside a
  // single row, so statue 0 is split only across columns 0 and 1.
  int r = track_object_grid_cell(100);
  EXPECT_EQ(cell(r, 0), std::vector<int>({0}));
  EXPECT_EQ(cell(r, 1), std::vector<int>({0}));
  EXPECT_EQ(cell(0, 0), std::vector<int>({1}));
  EXPECT_EQ(cell(7, 7), std::vector<int>({3}));
  // The shapeless statue is nowhere.
  int listed = 0;
  for (auto &row : track_object_grid) {
    for (auto &list : row) listed += list.count;
  }
  // Statue 0 is listed twice and statues 1 and 3 once each.
  EXPECT_EQ(listed, 4);
  // A rebuild has to empty the lists first, or statue 0 would appear twice in this cell.
  track_object_grid_rebuild();
  EXPECT_EQ(cell(r, 1), std::vector<int>({0}));
}

TEST_F(ObjectGrid, ABikeOnAStatueTouchesItOnceAndStampsIt) {
  // A rock straddling two bands where the bike stands, and one far away.
  write_file(data_dir() + "t/statues",
             "[56 0 100] 0 null null @t/rock.shp\n"
             "[200 0 200] 0 null null @t/rock.shp\n");
  // The bike's standard wheel and frame shapes.
  write_file(data_dir() + "front_wheel.shp", "1\n0 0 0 1.1 1.0 25000 2500\n");
  write_file(data_dir() + "rear_wheel.shp", "1\n0 0 0 1.05 1.0 25000 2500\n");
  write_file(data_dir() + "generic_frame.shp", "1\n0 0.6 0.3  0.5 0.8 2500 250\n");
  ASSERT_EQ(track_load(), 1);
  physics_world_create();
  track_object_grid_startup();
  bike_ = bike_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  bike_reset(bike_);
  const dReal *p = dBodyGetPosition(bike_->bodies[BODY_FRONT_WHEEL]);
  // The shift is measured from the front wheel's own position, so that the wheel, not the bike's
  // origin, ends at x = 56, z = 100 on the first rock.
  bike_translate(bike_, 56 - (float)p[0], -10, 100 - (float)p[2]);
  sim_tick = 77;
  track_collide_bike(bike_);
  // No simulation step follows, so the contact joints are removed by hand before the next
  // collision call.
  dJointGroupEmpty(contact_group);
  const Statue *statues = vorl_array_items<Statue>(&track_statues);
  EXPECT_EQ(statues[0].last_contact_tick, 77);
  EXPECT_EQ(statues[1].last_contact_tick, 0);
  // The merge lists freed at shutdown are made again by the next start-up.
  track_object_grid_shutdown();
  EXPECT_EQ(object_merge_lists[0].data, nullptr);
  track_object_grid_startup();
  sim_tick = 78;
  track_collide_bike(bike_);
  dJointGroupEmpty(contact_group);
  EXPECT_EQ(statues[0].last_contact_tick, 78);
  // sim_tick is global, so it is put back for the tests that follow.
  sim_tick = 0;
}

// The line runs along the x axis, so the sign of z decides the side. A point on the line straddles
// it together with one at z = -1, but two points on the line do not.
TEST(StraddleLine, Sides) {
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  const struct {
    float p[3], q[3];
    int expected;
  } cases[] = {
      {{5, 0, 1}, {5, 0, -1}, 1}, {{5, 0, 1}, {3, 0, 2}, 0},     {{5, 0, 0}, {5, 0, -1}, 1},
      {{5, 0, 0}, {7, 0, 0}, 0},  {{-5, 9, -1}, {20, 0, -3}, 0}, {{-5, 0, -1}, {20, 0, 3}, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(track_points_straddle_line(a, b, c.p, c.q), c.expected) << c.p[0] << " " << c.p[2];
  }
}

}  // namespace
