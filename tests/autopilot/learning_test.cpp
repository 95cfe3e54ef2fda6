// Learning and judging at the switch points, driven by the real gate
// progress: a rider rides a row of four gates (x = 0, 100, 200, 300, every
// gate a switch point) whose laps run 0, 1, 2, 3.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "race/gate_progress.h"
#include "tests/autopilot/autopilot_fixture.h"
#include "tests/race/race_fixture.h"
#include "track/track.h"

namespace {

const int kLegSteps = 256;

class Learning : public GateRow {
 protected:
  void SetUp() override {
    GateRow::SetUp();
    line_id_counter = 0;
    allocate_line_table();
  }
  void TearDown() override {
    free_line_table();
    GateRow::TearDown();
  }

  // A rider starting 50 ft before gate 0, travelling along +x with its
  // chassis facing that way.
  RiderRecord *start_rider(int slot, int personality = 0) {
    RiderRecord *r = add_rider(slot);
    r->personality = personality;
    dMatrix3 facing_x;
    dRFromAxisAndAngle(facing_x, 0, 1, 0, -M_PI / 2);
    dBodySetRotation(r->bodies[BODY_CHASSIS], facing_x);
    dBodySetPosition(r->bodies[BODY_CHASSIS], -50, 0, 0);
    return r;
  }

  // Rides from where the rider is to just past the gate of position q in
  // kLegSteps steps, at lateral offset z on arrival (30 passes beside the
  // gate). A new lap starts 50 ft before gate 0 again.
  void ride_to(RiderRecord *r, int q, float z = 0) {
    const dReal *p = dBodyGetPosition(r->bodies[BODY_CHASSIS]);
    float x0 = (float)p[0], z0 = (float)p[2];
    float x1 = track_timing_gates[unroll_position(q)].position[0] + 1;
    if (x1 < x0) x0 = x1 - 51;
    for (int step = 1; step <= kLegSteps; step++) {
      float t = (float)step / kLegSteps;
      dBodySetPosition(r->bodies[BODY_CHASSIS], x0 + (x1 - x0) * t, 0, z0 + (z - z0) * t);
      progress(r);
    }
  }

  void ride_through(RiderRecord *r, int last) {
    for (int q = r->gates_passed; q <= last; q++) ride_to(r, q);
  }

  int lines_in(int row) {
    int n = 0;
    for (int i = 0; i < LINE_SLOTS; i++) n += line_table_row(row)[i].count > 0;
    return n;
  }

  int stamp(const RiderRecord *r, int q) { return bike_get_gate_step(r, q); }
};

TEST_F(Learning, ACleanSectionIsLearnedOnceWithItsTimesAndItsRepeatIsADuplicate) {
  RiderRecord *rider = start_rider(0);
  ride_through(rider, 1);
  ASSERT_EQ(lines_in(0), 1) << "section 0 is learned at switch point 1";
  EXPECT_EQ(lines_in(1), 0) << "section 1 waits for the pair time";
  const LineRecord *line = &line_table_row(0)[0];
  EXPECT_EQ(line->own_time, stamp(rider, 0));
  EXPECT_EQ(line->pair_time, stamp(rider, 1));
  EXPECT_EQ(line->uses, 0);
  EXPECT_EQ(line->best_pair_time, LINE_TIME_NONE);
  EXPECT_NE(line->id, 0);
  // One chassis point every 32 steps up to the crossing of gate 0.
  EXPECT_EQ(line->count, stamp(rider, 0) / 32 + 1);
  EXPECT_FLOAT_EQ(line->points[0].x, -50 + 51.0f / kLegSteps);
  for (int i = 1; i < line->count; i++) EXPECT_GT(line->points[i].x, line->points[i - 1].x);

  ride_through(rider, 2);
  ASSERT_EQ(lines_in(1), 1);
  EXPECT_EQ(line_table_row(1)[0].own_time, stamp(rider, 1) - stamp(rider, 0));
  EXPECT_EQ(line_table_row(1)[0].pair_time, stamp(rider, 2) - stamp(rider, 0));

  // The same ride again, from the same step: nothing new to learn.
  sim_tick = 0;
  RiderRecord *again = start_rider(1);
  ride_through(again, 2);
  EXPECT_EQ(lines_in(0), 1);
  EXPECT_EQ(lines_in(1), 1);
}

TEST_F(Learning, ASkippedGateForgetsBothRecordingsUntilTwoCleanSections) {
  RiderRecord *rider = start_rider(0);
  ride_through(rider, 1);
  ride_to(rider, 2, 30);
  ride_to(rider, 3);
  ASSERT_EQ(stamp(rider, 2), -1);
  ride_through(rider, 5);
  EXPECT_EQ(lines_in(0), 1);
  for (int row = 1; row <= 3; row++) EXPECT_EQ(lines_in(row), 0) << "row " << row;
  EXPECT_EQ(lines_in(4), 1) << "section 4, ridden whole after the skip, is learned at switch point 5";
}

TEST_F(Learning, AMishapCancelsTheSectionItHappenedIn) {
  RiderRecord *rider = start_rider(0);
  ride_through(rider, 1);
  rider->mishap = 1;  // between gates 1 and 2: section 2
  ride_through(rider, 4);
  EXPECT_EQ(lines_in(0), 1);
  EXPECT_EQ(lines_in(1), 1);
  EXPECT_EQ(lines_in(2), 0);
  EXPECT_EQ(lines_in(3), 1);
}

struct FullRowCase {
  const char *name;
  int pair_change;  // the row's lines' pair time against the new one, steps
  bool taken;
};

class FullRow : public Learning, public ::testing::WithParamInterface<FullRowCase> {};

// A row of 45 untested lines from one start: the first of them, expected to
// take 5/4 of its pair time, gives way to a line whose pair time is 5/4
// below that or better.
TEST_P(FullRow, TakesOnlyAMuchFasterLine) {
  // The pair time this ride will have: learned once on a spare row first.
  RiderRecord *probe = start_rider(1);
  ride_through(probe, 1);
  int pair = stamp(probe, 1);
  line_table_clear();
  sim_tick = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    LineRecord *r = &line_table_row(0)[i];
    r->count = 2;
    r->points = static_cast<LinePoint *>(calloc(2, sizeof(LinePoint)));
    r->points[1].x = 4;
    r->own_time = r->pair_time = pair + GetParam().pair_change;
    r->id = ++line_id_counter;
  }
  RiderRecord *rider = start_rider(0);
  ride_through(rider, 1);
  const LineRecord *first = &line_table_row(0)[0];
  EXPECT_EQ(first->pair_time == pair, GetParam().taken);
  EXPECT_EQ(lines_in(0), LINE_SLOTS);
}

INSTANTIATE_TEST_SUITE_P(Table, FullRow,
                         ::testing::Values(FullRowCase{"Slower", 10, true}, FullRowCase{"Equal", 0, true},
                                           FullRowCase{"Faster", -10, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Judging: an autopilot rider whose picked lines are credited or charged.
class Judging : public Learning {
 protected:
  // A path along the row at lateral offset z, and line ids picked for the
  // first sections.
  RiderRecord *autopilot_on_path(float z) {
    RiderRecord *r = start_rider(0, 1);
    vorl_array_create(&r->autopilot_path, sizeof(LinePoint), 16);
    for (int i = 0; i < 150; i++) {
      LinePoint p = {-60.0f + 4.0f * (float)i, 0, z, 40, 0};
      vorl_array_push(&r->autopilot_path, &p);
    }
    r->path_cursor = r->autopilot_path.count - 1;
    for (int s = 0; s < 4; s++) {
      LineRecord *line = &line_table_row(s)[0];
      line->count = 3;
      line->points = static_cast<LinePoint *>(calloc(3, sizeof(LinePoint)));
      line->id = ++line_id_counter;
      r->picked_line_ids[s] = line->id;
    }
    return r;
  }
};

TEST_F(Judging, ALineDrivenOnItsPathIsCreditedOneSwitchPointLate) {
  RiderRecord *rider = autopilot_on_path(1);
  ride_through(rider, 0);
  EXPECT_EQ(line_table_row(0)[0].uses, 0);
  ride_through(rider, 1);
  const LineRecord *line = &line_table_row(0)[0];
  EXPECT_EQ(line->uses, 1);
  EXPECT_EQ(line->failures, 0);
  EXPECT_EQ(line->own_time_sum, stamp(rider, 0));
  EXPECT_EQ(line->pair_time_sum, stamp(rider, 1));
  EXPECT_EQ(line->best_own_time, stamp(rider, 0));
  EXPECT_EQ(line_table_row(1)[0].uses, 0);
  ride_through(rider, 2);
  EXPECT_EQ(line_table_row(1)[0].uses, 1);
  EXPECT_EQ(lines_in(2), 1) << "autopilot riders teach nothing";
  EXPECT_EQ(line_table_row(2)[0].count, 3);
}

TEST_F(Judging, ArrivingOffThePathChargesTheLineThatEndsThere) {
  RiderRecord *rider = autopilot_on_path(8);
  ride_through(rider, 1);
  EXPECT_EQ(line_table_row(1)[0].failures, 1);
  EXPECT_EQ(line_table_row(0)[0].failures, 0);
  for (int id : rider->picked_line_ids) EXPECT_EQ(id, 0);
  ride_through(rider, 2);
  for (int row = 0; row < 4; row++) EXPECT_EQ(line_table_row(row)[0].uses, 0);
}

TEST_F(Judging, AMishapChargesTheSectionBeingRiddenAndTheOneJustLeft) {
  RiderRecord *rider = autopilot_on_path(1);
  ride_through(rider, 1);
  rider->mishap = 1;
  progress(rider);
  EXPECT_EQ(line_table_row(2)[0].failures, 1);
  EXPECT_EQ(line_table_row(1)[0].failures, 1) << "gate 1 was passed less than a second ago";
  EXPECT_EQ(line_table_row(0)[0].failures, 0);
}

}  // namespace
