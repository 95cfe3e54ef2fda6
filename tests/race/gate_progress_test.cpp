/*
 * Checks how a rider's front wheel moving past timing gates turns into passed positions, stamps,
 * laps and a finish. The tests put the wheel beside a gate with wheel_at_position and call
 * progress, which also moves sim_tick on by one, so successive crossings get successive stamps.
 * Positions count on endlessly through the first lap and then repeated normal laps. The rest of
 * the tests set stamps or gate sequences directly and check the arithmetic on them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "bike/physics_world.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "tests/race/race_fixture.h"
#include "track/track.h"

namespace {

struct Move {
  int q;        // endless position whose gate the wheel is put at
  float ahead;  // > 0 on the counting side, < 0 on the near side
};

struct CrossingCase {
  const char *name;
  std::vector<Move> moves;
  int gates_passed;
  const char *stamps;  // per position from 0: 'x' stamped, '-' missed
};

class GateCrossing : public GateRow, public ::testing::WithParamInterface<CrossingCase> {};

// A stamp of -1 means the position was missed; a stamp of 0 is a real one, since the tick count
// starts at 0.
std::string stamp_pattern(const RiderRecord *rider, size_t length) {
  std::string pattern;
  for (size_t i = 0; i < length; i++) pattern += bike_get_gate_step(rider, (int)i) == -1 ? '-' : 'x';
  return pattern;
}

// Gates 0..3 in a row; both laps run 0, 1, 2, 3, so position 3 is the lap
// line of lap 1 and position 7 that of lap 2.
TEST_P(GateCrossing, Moves) {
  const CrossingCase &c = GetParam();
  RiderRecord *rider = add_rider(0);
  // One progress call follows each placement, so a case tests where the wheel ends up and not the
  // path between the gates.
  for (const Move &m : c.moves) {
    wheel_at_position(rider, m.q, m.ahead);
    progress(rider);
  }
  EXPECT_EQ(rider->gates_passed, c.gates_passed);
  EXPECT_EQ(stamp_pattern(rider, strlen(c.stamps)), c.stamps);
}

// In SkipOne the wheel goes from gate 0 to gate 2: three positions count as passed and position 1
// stays missed. Going back to gate 1 in BackThroughAMissedGate drops the count to 2 but keeps the
// later stamp at position 2, hence "xxx". Position 4 is gate 0 again, and it does not count while
// the lap line at position 3 is unpassed.
INSTANTIATE_TEST_SUITE_P(
    Table, GateCrossing,
    ::testing::Values(CrossingCase{"InOrder", {{0, 1}, {1, 1}, {2, 1}}, 3, "xxx"},
                      CrossingCase{"SkipOne", {{0, 1}, {2, 1}}, 3, "x-x"},
                      CrossingCase{"SkipTwoDirectly", {{2, 1}}, 3, "--x"},
                      CrossingCase{"StandingStillCountsOnce", {{0, 1}, {0, 1}, {0, 1}}, 1, "x"},
                      CrossingCase{"NearSideOfLapLine", {{0, 1}, {1, 1}, {2, 1}, {3, -1}}, 3, "xxx"},
                      CrossingCase{"NoSkippingAnUnpassedLapLine", {{0, 1}, {1, 1}, {2, 1}, {4, 1}}, 3, "xxx"},
                      CrossingCase{"LapLineThenNextLap", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 5, "xxxxx"},
                      CrossingCase{"BackWithoutMissKeepsProgress", {{0, 1}, {1, 1}, {2, 1}, {1, 1}}, 3, "xxx"},
                      CrossingCase{"BackThroughAMissedGate", {{0, 1}, {2, 1}, {1, 1}}, 2, "xxx"},
                      CrossingCase{"BackThreeThroughAMiss", {{2, 1}, {0, 1}}, 1, "x-x"},
                      CrossingCase{"JustPassedIsNeverLookedAt", {{0, 1}, {2, 1}, {2, 1}}, 3, "x-x"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GateRow, LapsLapTimesAndFinishing) {
  race_total_laps = 2;
  race_start_tick = 10;
  RiderRecord *rider = add_rider(0);
  sim_tick = 100;
  // Positions 0 to 2 are stamped 100, 101 and 102, which leaves sim_tick at 103 for the lap line.
  for (int q = 0; q < 3; q++) {
    wheel_at_position(rider, q);
    progress(rider);
  }
  EXPECT_EQ(bike_laps_completed(rider), 0);
  EXPECT_EQ(bike_gate_in_lap(rider), 3);
  EXPECT_EQ(bike_lap_time(rider, -1), 0);
  wheel_at_position(rider, 3);
  progress(rider);  // lap line at step 103
  EXPECT_EQ(bike_laps_completed(rider), 1);
  // Crossing the lap line takes the gate in the lap from 3 to 1, not to 0.
  EXPECT_EQ(bike_gate_in_lap(rider), 1);
  EXPECT_FLOAT_EQ(bike_lap_time(rider, 1), (float)((103 - 10) * SIM_DT));
  EXPECT_FLOAT_EQ(bike_lap_time(rider, -1), bike_lap_time(rider, 1));
  EXPECT_EQ(bike_lap_time(rider, 2), 0);
  EXPECT_EQ(rider->finished, 0);
  sim_tick = 300;
  // Starting from tick 300, position 7 is reached at 303. Lap 2 is timed from the stamp of the
  // first lap line, 103, and not from the race start.
  for (int q = 4; q < 8; q++) {
    wheel_at_position(rider, q);
    progress(rider);
  }
  EXPECT_EQ(bike_laps_completed(rider), 2);
  EXPECT_FLOAT_EQ(bike_lap_time(rider, 2), (float)((303 - 103) * SIM_DT));
  EXPECT_EQ(rider->finished, 1);
  // A finished rider is never progressed again.
  wheel_at_position(rider, 8);
  progress(rider);
  EXPECT_EQ(rider->gates_passed, 8);
}

TEST_F(GateRow, NobodyFinishesByLapsBeforeATimedRaceKnowsItsTotal) {
  race_total_laps = RACE_UNSET;
  race_time_limit_ticks = 1000000;
  RiderRecord *rider = add_rider(0);
  // Twelve positions make three laps of four gates.
  for (int q = 0; q < 12; q++) {
    wheel_at_position(rider, q);
    progress(rider);
  }
  EXPECT_EQ(bike_laps_completed(rider), 3);
  EXPECT_EQ(rider->finished, 0);
}

TEST_F(GateRow, TheLeaderThroughTheFinalLapLineFinishesEveryoneAtTheirNextLapLine) {
  race_total_laps = 2;
  RiderRecord *leader = add_rider(0);
  RiderRecord *last = add_rider(1, "8");
  // This rider stops one position short of its first lap line, so the leader's finish finds it in
  // the middle of a lap.
  for (int q = 0; q < 3; q++) {
    wheel_at_position(last, q);
    progress(last);
  }
  for (int q = 0; q < 8; q++) {
    wheel_at_position(leader, q);
    progress(leader);
  }
  ASSERT_EQ(leader->finished, 1);
  EXPECT_EQ(last->finished, 0);
  wheel_at_position(last, 3);
  progress(last);
  EXPECT_EQ(bike_laps_completed(last), 1);
  EXPECT_EQ(last->finished, 1);
}

TEST_F(GateRow, TruncateAndSetStamps) {
  RiderRecord *rider = add_rider(0);
  give_stamps(rider, {5, 6, 7});
  rider->finished = 1;
  rider->mishap = 1;
  // Truncating to 10 with three stamps held sets gates_passed to 10 and adds no stamps. The finish
  // survives this, while the cut to 2 below clears it.
  bike_truncate_gates(rider, 10);
  EXPECT_EQ(rider->gates_passed, 10);
  EXPECT_EQ(rider->gate_steps.count, 3);
  EXPECT_EQ(rider->finished, 1);
  EXPECT_EQ(rider->mishap, 0);
  bike_truncate_gates(rider, 2);
  EXPECT_EQ(rider->finished, 0);
  EXPECT_EQ(rider->gate_steps.count, 2);
  // Writing position 5 into an array of two grows it to six and fills the gap with -1. It does not
  // move gates_passed.
  bike_set_gate_step(rider, 5, 99);
  EXPECT_EQ(rider->gate_steps.count, 6);
  EXPECT_EQ(bike_get_gate_step(rider, 4), -1);
  EXPECT_EQ(bike_get_gate_step(rider, 5), 99);
  EXPECT_EQ(rider->gates_passed, 2);
}

TEST_F(GateRow, SwitchPointsCountAcrossLaps) {
  // Entries below GATE_NO_SWITCH are the switch points, two in each lap here. The count covers the
  // entries before the given position: before 7 lie 0, 2, 1 and 2, which makes 4.
  use_sequence({0, 100001, 2}, {100000, 1, 2, 100003});
  EXPECT_EQ(race_count_switch_points(0), 0);
  EXPECT_EQ(race_count_switch_points(2), 1);
  EXPECT_EQ(race_count_switch_points(3), 2);
  EXPECT_EQ(race_count_switch_points(4), 2);
  EXPECT_EQ(race_count_switch_points(7), 4);
  EXPECT_EQ(race_count_switch_points(9), 5);
  EXPECT_EQ(section_row(1), 1);
  EXPECT_EQ(section_row(2), 2);
  // Rows repeat after the first lap: two first-lap rows plus (5 - 2) % 2 gives row 3.
  EXPECT_EQ(section_row(5), 3);
  EXPECT_EQ(unroll_position(3), 100000);
  // Position 7 is past three first-lap and four normal entries, so it starts the normal lap again.
  EXPECT_EQ(unroll_position(7), 0 + 100000);
}

TEST_F(GateRow, WithoutTimingNothingCountsOrCrosses) {
  track_timing_gate_count = 0;
  RiderRecord *rider = add_rider(0);
  rider->gates_passed = 5;
  EXPECT_EQ(bike_laps_completed(rider), 0);
  EXPECT_EQ(bike_gate_in_lap(rider), 0);
  EXPECT_EQ(bike_lap_time(rider, 1), 0);
  rider->gates_passed = 0;
  // The gate array is still set, so the wheel can be placed past gate 0; the zero count alone
  // keeps the crossing from counting.
  wheel_at_position(rider, 0);
  track_timing_gate_count = 0;
  progress(rider);
  EXPECT_EQ(rider->gates_passed, 0);
}

}  // namespace
