#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/physics_world.h"
#include "core/console.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/race/race_fixture.h"
#include "ui/hud.h"

namespace {

TEST(HudNumbers, RaceLengthText) {
  struct Case {
    int limit_ticks, laps;
    const char *text;
  } cases[] = {
      {0, 5, "5 laps"},
      {-3, 2, "2 laps"},
      {15 * 60 * 128, 0, "15 minutes"},
      {10 * 60 * 128, 2, "10 minutes + 2 laps"},
      {(int)(10.5 * 60 * 128), 0, "11 minutes"},
  };
  for (const Case &c : cases) {
    race_time_limit_ticks = c.limit_ticks;
    race_laps = c.laps;
    char text[64];
    race_length_text(text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(HudNumbers, NeedleAndGearCell) {
  EXPECT_FLOAT_EQ(hud_needle_degrees(0), -135);
  EXPECT_FLOAT_EQ(hud_needle_degrees(8000), 0);
  EXPECT_FLOAT_EQ(hud_needle_degrees(16000), 135);
  struct Case {
    int gear, column, row;
  } cases[] = {{0, 0, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {8, 2, 2}, {9, 0, 0}, {-1, 0, 0}};
  for (const Case &c : cases) {
    int column, row;
    hud_gear_cell(c.gear, &column, &row);
    EXPECT_EQ(column, c.column) << c.gear;
    EXPECT_EQ(row, c.row) << c.gear;
  }
}

TEST(HudNumbers, LapTimesFpsAndConsoleLines) {
  char text[64];
  hud_lap_time_text(text, sizeof text, "Last - ", 65.43f);
  EXPECT_STREQ(text, "Last - 1:05.4");
  EXPECT_EQ(hud_fps(0), 0);
  EXPECT_EQ(hud_fps(-1), 0);
  EXPECT_EQ(hud_fps(0.02), 50);
  console_ring_next = 0;
  EXPECT_EQ(hud_console_line(1), CONSOLE_LINES - 1);
  console_ring_next = 5;
  EXPECT_EQ(hud_console_line(2), 3);
  EXPECT_EQ(hud_console_line(CONSOLE_LINES), 5);
}

TEST(HudNumbers, HeadingTurnsTheArrowOntoTheChassisForward) {
  // Yaw about +y by a: forward (-z) becomes (-sin a, 0, -cos a).
  for (float degrees : {0.f, 30.f, 90.f, -120.f}) {
    double a = degrees * M_PI / 180;
    double rotation[12] = {cos(a), 0, sin(a), 0, 0, 1, 0, 0, -sin(a), 0, cos(a), 0};
    EXPECT_NEAR(hud_heading_degrees(rotation), degrees, 1e-4);
  }
}

TEST(HudNumbers, LappingWindow) {
  struct Case {
    int ahead, viewed, per_lap, gate;
  } gates[] = {{9, 5, 4, 4}, {8, 5, 4, 3}, {13, 5, 4, 4}, {5, 5, 4, -1}, {6, 5, 0, -1}, {3, 1, 4, -1}};
  for (const Case &c : gates) EXPECT_EQ(hud_lapped_gate(c.ahead, c.viewed, c.per_lap), c.gate) << c.ahead;
  struct Window {
    int ahead_step, gate_step, viewed_last;
    int listed;
  } windows[] = {
      {1000 + 384, 1000, 1100, 1},       // 3.0 s behind
      {1000 + 397, 1000, 1100, 0},       // 3.1 s
      {1000, 1000, 1000, 0},             // level
      {900, 1000, 1000, 0},              // passed before the viewed rider
      {1100, -1, 1000, 0},               // the viewed rider never passed
      {1100, 1000, 1000 + 15 * 128, 1},  // 15 s on: still looked at
      {1100, 1000, 1001 + 15 * 128, 0},
  };
  for (const Window &w : windows) {
    float seconds = 0;
    EXPECT_EQ(hud_lapping_seconds(w.ahead_step, w.gate_step, w.viewed_last, &seconds), w.listed) << w.ahead_step;
  }
}

// Riders on the fixture's row of four gates, with stamps as if ridden.
class HudRace : public GateRow {
 protected:
  void order(std::initializer_list<RunningOrderEntry> entries) {
    running_order_count = 0;
    for (const RunningOrderEntry &e : entries) running_order[running_order_count++] = e;
  }
};

TEST_F(HudRace, GapsArePositiveForTheLeaderAndNegativeBehind) {
  RiderRecord *a = add_rider(0, "1"), *b = add_rider(1, "2"), *c = add_rider(2, "3");
  give_stamps(a, {10, 20, 30, 40, 50});
  give_stamps(b, {12, 25, 37, 50});
  give_stamps(c, {15, 30, 44, 60});
  order({{0, 5, 50}, {1, 4, 50}, {2, 4, 60}});
  // Leader against the second at the last gate both passed (index 3).
  EXPECT_EQ(hud_gap_steps(running_order, 3, 0), 10);
  EXPECT_EQ(hud_gap_steps(running_order, 3, 1), -10);
  EXPECT_EQ(hud_gap_steps(running_order, 3, 2), -10);
  EXPECT_EQ(hud_gap_steps(running_order, 1, 0), 0);  // alone
  EXPECT_EQ(hud_position(2), 3);
  EXPECT_EQ(hud_position(7), 4);
  // A lost stamp gives no gap rather than a wild one.
  bike_set_gate_step(b, 3, -1);
  EXPECT_EQ(hud_gap_steps(running_order, 3, 1), 0);
}

TEST_F(HudRace, BannerListsRidersAboutToLap) {
  RiderRecord *leader = add_rider(0, "11"), *close = add_rider(1, "22"), *viewed = add_rider(2, "33");
  (void)leader;
  (void)close;
  // Viewed at position 6 (gate 1 of lap 2); the leader at 10 passed gate 1
  // again (position 9) 2 s after the viewed rider; the second at 9 passed it
  // 3.5 s after.
  give_stamps(viewed, {100, 200, 300, 400, 500, 600});
  order({{0, 10, 600 + 256}, {1, 9, 600 + 448}, {2, 6, 600}});
  char banner[1024];
  hud_lapping_banner(2, banner, sizeof banner);
  EXPECT_STREQ(banner, " 11 (2.0) ");
  // Not yet through the first lap's positions: no banner at all.
  order({{0, 10, 600 + 256}, {2, 3, 300}});
  hud_lapping_banner(2, banner, sizeof banner);
  EXPECT_STREQ(banner, "");
  // A full banner stops before it would overflow.
  for (int s = 3; s < 120; s++) give_stamps(add_rider(s, "99999"), {});
  running_order_count = 0;
  for (int s = 3; s < 120; s++) running_order[running_order_count++] = RunningOrderEntry{s, 9, 500 + 128};
  running_order[running_order_count++] = RunningOrderEntry{2, 6, 600};
  hud_lapping_banner(2, banner, sizeof banner);
  EXPECT_LE(strlen(banner), 1023u);
  EXPECT_EQ(std::string(banner).substr(0, 13), " 99999 (1.0) ");
}

TEST_F(HudRace, EntryLapCountsFromTheFirstLapPositions) {
  struct Case {
    int gates, lap;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}};
  for (const Case &c : cases) EXPECT_EQ(hud_entry_lap(c.gates), c.lap) << c.gates;
}

}  // namespace
