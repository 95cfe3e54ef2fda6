#include <gtest/gtest.h>

#include <vector>

#include "autopilot/autopilot.h"
#include "bike/physics_world.h"
#include "core/mt.h"
#include "race/rider_slots.h"
#include "tests/autopilot/autopilot_fixture.h"
#include "track/track.h"

namespace {

struct StepInputs {
  float throttle, clutch, brake, dab;
  int gear, auto_shift;
};

class StartSequence : public BareBike {
 protected:
  // Drives from the session start to 2 s after the drop (13 s in) and keeps
  // every step's inputs.
  std::vector<StepInputs> run(const char *personality, uint32_t seed) {
    mt_seed(seed);
    autopilot_set_personality(rider_, personality);
    rider_->start_timer = 0;
    set_path(straight_points(1000, 0, 1, 0, 20));
    gate_ready_tick = 640;
    race_start_tick = 13 * 128;
    std::vector<StepInputs> steps;
    for (sim_tick = 0; sim_tick < race_start_tick + 2 * 128; sim_tick++) {
      autopilot_drive(rider_);
      steps.push_back({rider_->throttle, rider_->clutch, rider_->rear_brake, rider_->dab, rider_->gear,
                       (rider_->options & OPTION_AUTO_SHIFT) != 0});
    }
    return steps;
  }
};

TEST_F(StartSequence, BlipsAtTheGateThenReactsAndLaunches) {
  struct {
    const char *name;
    float reaction_min, reaction_max;
  } cases[] = {{"fenwa", 0, 0.1f}, {"quillo", 0.2f, 0.4f}, {"bratok", 0.2f, 0.4f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StepInputs> steps = run(c.name, 77);
    // At the gate: brakes on, clutch out, second gear, foot down, blips of
    // 0.25 to 0.75 s with at least 2 s between them.
    int blips = 0, on = 0, last_end = -1;
    for (int t = 0; t < 640; t++) {
      const StepInputs &s = steps[(size_t)t];
      ASSERT_EQ(s.brake, 1) << t;
      ASSERT_EQ(s.clutch, 0) << t;
      ASSERT_EQ(s.gear, 1) << t;
      ASSERT_EQ(s.dab, 1) << t;
      ASSERT_FALSE(s.auto_shift) << t;
      if (s.throttle == 1) {
        if (on == 0 && last_end >= 0) {
          EXPECT_GE(t - last_end, 2 * 128 - 80) << t;
        }
        on++;
      } else if (on > 0) {
        blips++;
        EXPECT_GE(on, 32 - 1) << t;
        EXPECT_LE(on, 96 + 1) << t;
        on = 0;
        last_end = t;
      }
    }
    EXPECT_GE(blips, 1);
    // The launch: the first step with the clutch taking up, within the
    // personality's reaction time after the drop.
    int launch = -1;
    for (size_t t = 640; t < steps.size() && launch < 0; t++) {
      if (steps[t].clutch > 0) launch = (int)t;
    }
    ASSERT_GE(launch, 0);
    float reaction = (float)((launch - race_start_tick) * SIM_DT);
    EXPECT_GE(reaction, c.reaction_min - 0.01f);
    EXPECT_LE(reaction, c.reaction_max + 0.01f);
    EXPECT_EQ(steps[(size_t)launch - 1].throttle, 1) << "revving just before the launch";
    EXPECT_EQ(steps[(size_t)launch - 1].brake, 1);
    EXPECT_FLOAT_EQ(steps[(size_t)launch + 32].clutch, 1) << "fully engaged 1/4 s after";
    EXPECT_EQ(steps[(size_t)launch + 32].brake, 0);
    EXPECT_TRUE(steps[(size_t)launch + 32].auto_shift);
  }
}

TEST_F(StartSequence, TheSameSeedGivesTheSameStart) {
  auto same = [](const std::vector<StepInputs> &a, const std::vector<StepInputs> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
      if (a[i].throttle != b[i].throttle || a[i].clutch != b[i].clutch) return false;
    }
    return true;
  };
  std::vector<StepInputs> first = run("quillo", 5);
  std::vector<StepInputs> again = run("quillo", 5);
  std::vector<StepInputs> other = run("quillo", 6);
  EXPECT_TRUE(same(first, again));
  EXPECT_FALSE(same(first, other));
}

TEST_F(StartSequence, UnknownNamesAndTheEmptyPath) {
  autopilot_set_personality(rider_, "nobody");
  EXPECT_EQ(rider_->personality, 1);
  autopilot_set_personality(rider_, "tester");
  EXPECT_EQ(rider_->personality, 4);
  EXPECT_EQ(autopilot_personalities[4].mode_close, 3);
  // No lines and no path: the bike stops with both brakes and a foot down.
  rider_->autopilot_path.count = 0;
  rider_->path_cursor = 0;
  rider_->throttle = 1;
  autopilot_drive(rider_);
  EXPECT_EQ(rider_->throttle, 0);
  EXPECT_EQ(rider_->front_brake + rider_->rear_brake, 2);
  EXPECT_EQ(rider_->dab, 1);
  EXPECT_EQ(rider_->options & 0x3E, 0x3E) << "assists forced on";
  // A rider without personality is left alone.
  rider_->personality = 0;
  rider_->throttle = 0.5f;
  autopilot_drive(rider_);
  EXPECT_EQ(rider_->throttle, 0.5f);
}

// The first pick of the race takes a line near the rider, never one of
// the empty slots around it, and starts the path with it.
TEST_F(StartSequence, TheFirstPickTakesTheNearestLineAndSkipsEmptySlots) {
  make_table(2, 2);
  track_timing_gate_count = 1;
  autopilot_set_personality(rider_, "quillo");
  struct {
    float start_x;
    int expected_slot;
  } cases[] = {{-30, 3}, {5, 7}, {60, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start_x);
    line_table_clear();
    LineRecord *far = put(0, 3, {straight_points(-40, 0, 0, -1, 12)});
    LineRecord *near = put(0, 7, {straight_points(8, 0, 0, -1, 12)});
    for (int r = 1; r < 4; r++) put(r, 0, {straight_points(0, -60, 0, -1, 12)});
    for (int i = 0; i < 4 * LINE_SLOTS; i++) line_table[i].last_pick = -1000000;
    rider_->next_plan_section = 0;
    rider_->picked_line_ids[0] = 0;
    set_path({});
    place(c.start_x, 0, 0);
    mt_seed(3);
    sim_tick = 1;
    autopilot_drive(rider_);
    const LineRecord *expected = c.expected_slot == 3 ? far : near;
    EXPECT_EQ(rider_->picked_line_ids[0], expected->id);
    EXPECT_EQ(rider_->next_plan_section, 1);
    EXPECT_EQ(rider_->autopilot_path.count, 5 + 12);
  }
  track_timing_gate_count = 0;
}

// An upright bike riding along +x at 40 ft/s on a straight path that asks
// for 50, with a second bike standing still ahead of it: its box crosses
// the rider's, so the rider must slow for it whatever its lean.
class TrafficAhead : public BareBike {
 protected:
  void SetUp() override {
    BareBike::SetUp();
    riders[0] = rider_;
    riders[1] = other_;
  }
  void TearDown() override {
    riders[0] = riders[1] = nullptr;
    BareBike::TearDown();
  }

  // The rider's brake after one step of the driver `seconds` after the
  // drop, with the other bike at (x, z) riding at `speed` a little across
  // the rider's way (boxes side by side and parallel never cross).
  float brake_with_bike_at(float x, float z, float speed = 0, int seconds = 15) {
    race_start_tick = 0;
    sim_tick = seconds * 128;
    dMatrix3 facing_x;
    dRFromAxisAndAngle(facing_x, 0, 1, 0, -M_PI / 2);
    dBodySetRotation(rider_->bodies[BODY_CHASSIS], facing_x);
    place(0, 0, 0, 40, 0, 0);
    set_path(straight_points(-8, 0, 1, 0, 40, 50), 3);
    rider_->last_cursor_step = sim_tick;
    rider_->gates_passed = 1;
    rider_->gear = 3;
    rider_->throttle_limiter = 1;
    rider_->front.contact.depth = rider_->rear.contact.depth = 0.1f;
    dBodySetPosition(other_->bodies[BODY_CHASSIS], x, 0, z);
    dBodySetLinearVel(other_->bodies[BODY_CHASSIS], speed * cosf(0.2f), 0, speed * sinf(0.2f));
    autopilot_steer_and_throttle(rider_);
    return rider_->rear_brake;
  }
};

// Upright, the turn the lean makes is a straight line and its centre lies a
// million feet to the side; a bike in the rider's way is braked for all the
// same, fallen or riding on slower, late in a race as early, and one clear
// of its box, or going as fast, is not.
TEST_F(TrafficAhead, ABikeStraightAheadIsBrakedFor) {
  const struct {
    const char *name;
    float x, z, speed;
    int seconds;
    float brake;
  } cases[] = {
      {"fallen in the way, 25 ft on", 25, 0, 0, 15, 1},
      {"fallen in the way, 40 ft on", 40, 0, 0, 15, 1},
      {"well beside the line", 25, 10, 0, 15, 0},
      {"beyond the box", 90, 0, 0, 15, 0},
      // Each bike's box is kept between drives: one set back in the way
      // at the same moment must be seen there again.
      {"back in the way", 25, 0, 0, 15, 1},
      {"beside it again", 25, 10, 0, 15, 0},
      // A leader lapping a backmarker up a climb, at 40 ft/s on one at 25,
      // rode into it at the full speed of its line.
      {"slower, 20 ft on, late in the race", 20, 0, 25, 150, 1},
      {"slower, 30 ft on", 30, 0, 25, 15, 1},
      {"as fast, 30 ft on", 30, 0, 40, 15, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(brake_with_bike_at(c.x, c.z, c.speed, c.seconds), c.brake);
  }
}

}  // namespace
