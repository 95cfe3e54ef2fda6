#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/autopilot.h"
#include "autopilot/line_plan.h"
#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "core/mt.h"
#include "tests/autopilot/autopilot_fixture.h"
#include "track/track.h"

namespace {

TEST(LineExpectedTicks, Table) {
  struct {
    int uses, failures, pair_time, pair_sum, expected;
  } cases[] = {
      {0, 0, 1000, 0, 1250},       {0, 1, 1000, 0, 1250 + 640},  // untested with a failure: 1.25 x pair + 5 s
      {0, 0, 1000000, 0, 1250000},                               // an empty slot always accepts
      {4, 0, 1000, 4000, 1000},    {3, 1, 1000, 3000, 1000 + 640 / 4},
  };
  for (const auto &c : cases) {
    LineRecord r{};
    r.uses = c.uses;
    r.failures = c.failures;
    r.pair_time = c.pair_time;
    r.pair_time_sum = c.pair_sum;
    EXPECT_EQ(line_expected_ticks(&r), c.expected) << c.uses << " " << c.failures;
  }
}

TEST(CircleCentre, ThroughThreePointsAndFarAwayWhenStraight) {
  LinePoint a{10, 3, 0, 0, 0}, b{0, 0, 10, 0, 0}, c{-10, 0, 0, 0, 0};
  float centre[3];
  circle_centre_xz(centre, &a, &b, &c);
  EXPECT_NEAR(centre[0], 0, 1e-4);
  EXPECT_NEAR(centre[2], 0, 1e-4);
  EXPECT_EQ(centre[1], 3);
  LinePoint d{0, 0, 0, 0, 0}, e{0, 0, 4, 0, 0}, f{0, 0, 8, 0, 0};
  circle_centre_xz(centre, &d, &e, &f);
  EXPECT_TRUE(std::isfinite(centre[0]));
  EXPECT_GT(fabsf(centre[0]), 1000) << "collinear points: a centre far to the side";
}

using Eviction = LineTable;

TEST_F(Eviction, TheSlowestUnprovenLineGoes) {
  make_table(1, 1);
  // Three lines starting together, one with a start of its own.
  put(0, 0, TestLine{straight_points(0, 0, 1, 0, 3), 1000, 2000});
  put(0, 1, TestLine{straight_points(0, 1, 1, 0, 3), 1000, 3000});
  put(0, 2, TestLine{straight_points(50, 0, 1, 0, 3), 1000, 3500});                 // 3500 x 5/4 x 3/4 < 3750
  put(0, 3, TestLine{straight_points(1, 0, 1, 0, 3), 1000, 2500, 5, 0, 0, 50000});  // good: kept while few are good
  EXPECT_EQ(autopilot_pick_line_to_evict(line_table_row(0)), 1);
  EXPECT_EQ(autopilot_pick_line_to_evict(line_table_row(1)), -1) << "an empty row has nothing to give up";
}

TEST_F(Eviction, GoodLinesGoOnlyOnceMostAreGood) {
  make_table(1, 1);
  for (int i = 0; i < LINE_SLOTS; i++) {
    TestLine test_line{straight_points((float)i * 10, 0, 1, 0, 3), 1000, 2000, 5, 0, 0, 5 * (1000 + i)};
    if (i == 40) test_line.pair_sum = 5 * 9000;
    put(0, i, test_line);
  }
  EXPECT_EQ(autopilot_pick_line_to_evict(line_table_row(0)), 40);
}

// Sections of three lines each in a ring of rows; every line of a row can
// follow every line of the row before.
class Planner : public LineTable {
 protected:
  void SetUp() override {
    LineTable::SetUp();
    make_table(2, 3);
  }
  // A line along x at height z = row * 40, so each one's circle (straight:
  // far away) passes the next row's start.
  void line(int row, int slot, int own_sum, int uses, int failures = 0) {
    TestLine test_line{straight_points(0, 0, 1, 0, 4, 30), 1000, 2000, uses, failures, own_sum, 2 * own_sum};
    put(row, slot, test_line);
  }
};

TEST_F(Planner, ChainsFollowTheCheapestLinesAndSkipTheUnproven) {
  for (int row = 0; row < 5; row++) {
    line(row, 0, 5 * 900, 5);
    line(row, 1, 5 * 800, 5);
    line(row, 2, 5 * 100, 4);  // fast but not tried often enough in mode 0
  }
  line(3, 0, 5 * 700, 5);  // the best line of row 3
  static unsigned char pred[2 * 45 * 45];
  static int cost[45][45];
  autopilot_plan_sections(pred, cost, 2, 3, 0);
  // Start line 1 (800) of row 2, then row 3's line 0 (700) and row 4's
  // line 1 (800), followed by row 2's line 1.
  EXPECT_EQ(cost[1][1], 800 + 700 + 800);
  EXPECT_EQ(pred[1 * 45 * 45 + 1 * 45 + 1], 1);
  EXPECT_EQ(pred[0 * 45 * 45 + 1 * 45 + 1], 0);
  EXPECT_GE(cost[2][1], 1000000) << "a line with four uses costs a million in mode 0";

  autopilot_analyze_lines();
  const int rows = 5;
  EXPECT_EQ(preferred_lines[0 * rows + 2], at(2, 1)->id);
  EXPECT_EQ(preferred_lines[0 * rows + 3], at(3, 0)->id);
  EXPECT_EQ(preferred_lines[0 * rows + 4], at(4, 1)->id);
  EXPECT_EQ(preferred_lines[0 * rows + 0], at(0, 1)->id);
  // Mode 2 takes lines after one use: the fast ones win there.
  EXPECT_EQ(preferred_lines[2 * rows + 3], 0) << "fewer than 5 uses never become preferred";
}

TEST_F(Planner, FailuresWeighByMode) {
  for (int row = 0; row < 5; row++) {
    line(row, 0, 5 * 1000, 5);
    line(row, 1, 5 * 960, 5, 1);  // 40 steps faster, one failure in six drives
  }
  static unsigned char pred[2 * 45 * 45];
  static int cost[45][45];
  // Mode 0 charges 640/6 = 106 steps: the clean line wins; mode 2 charges
  // four times that.
  autopilot_plan_sections(pred, cost, 2, 1, 0);
  EXPECT_EQ(cost[1][0], 960 + 106);
  EXPECT_LT(cost[0][0], cost[1][0]);
  autopilot_plan_sections(pred, cost, 2, 1, 2);
  EXPECT_EQ(cost[1][0], 960 + 426);
  autopilot_plan_sections(pred, cost, 2, 1, 3);
  EXPECT_EQ(cost[0][0], 1000 * (3 + 4)) << "exploration: bit length of 5 uses is 3";
  EXPECT_EQ(cost[5][0], PLAN_IMPOSSIBLE) << "an empty slot is followed by nothing";
}

TEST_F(Planner, NoFollowerLeavesTheSentinel) {
  line(2, 0, 5 * 900, 5);
  // Row 3's only line starts far off the end of row 2's line.
  put(3, 0, TestLine{straight_points(500, 500, 0, 1, 4), 1000, 2000, 5, 0, 4500, 9000});
  line(4, 0, 5 * 900, 5);
  static unsigned char pred[2 * 45 * 45];
  static int cost[45][45];
  autopilot_plan_sections(pred, cost, 2, 3, 0);
  EXPECT_GE(cost[0][0], PLAN_IMPOSSIBLE);
  EXPECT_EQ(pred[0 * 45 * 45 + 0 * 45 + 1], PLAN_NO_LINE);
  autopilot_analyze_lines();  // must not walk off the table
}

}  // namespace
