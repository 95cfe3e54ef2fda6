#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/session.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "tests/app/race_world.h"
#include "track/track.h"

namespace {

const int kRiders = 3;
// Every other start gate, those in line with the first timing gates: side by
// side the bikes would touch.
const int kSlots[kRiders] = {7, 9, 11};

struct Standing {
  int rider;  // index among the recorded riders
  int gates;
  int step;
};

struct RaceRun {
  std::string demo;
  std::vector<Standing> order;
  int steps = 0;
};

// The standings, leader first: the final order once the race is over, the
// running order before. Riders are named by their place in the demo.
std::vector<Standing> standings(const int *slots) {
  std::vector<Standing> order;
  const RunningOrderEntry *source = results_final ? final_order : running_order;
  for (int i = 0; i < running_order_count; i++) {
    int rider = -1;
    for (int k = 0; k < kRiders; k++) {
      if (slots[k] == source[i].slot) rider = k;
    }
    order.push_back({rider, source[i].gates, source[i].step});
  }
  return order;
}

class DemoRace : public RaceWorld {
 protected:
  // A recorded race of three riders driven by the test (the autopilot has
  // no lines to ride yet). Ridden: scripted controls, full throttle, each a
  // little less than the one before. Led: taken round a one-lap race through
  // every gate, each a little slower, until all have finished.
  RaceRun record_race(int max_steps, bool led) {
    start_recorded_race(kSlots, kRiders);
    RaceRun run;
    for (; run.steps < max_steps && !results_final; run.steps++) {
      if (led && sim_tick > race_start_tick) {
        for (int i = 0; i < kRiders; i++) lead_through_gates(riders[kSlots[i]], 0.9f - 0.1f * (float)i);
      }
      scripted_step(led ? 0.0f : 0.9f);
    }
    run.order = standings(kSlots);
    demo_close_recording();
    run.demo = home_file("demos/default.dvdemo");
    return run;
  }

  // Plays the demo back and checks every recorded frame against the played
  // riders' state, step by step; then the standings.
  void expect_playback_repeats(const RaceRun &race) {
    int head = demo_head_bytes(race.demo, kRiders);
    ASSERT_GT(head, 0);
    EXPECT_EQ(race.demo.compare(0, 7, "DV05 3 "), 0);
    // The head, then one record per step from step 0.
    EXPECT_EQ(race.demo.size(), (size_t)head + (size_t)(race.steps + 1) * kRiders * 39);

    int empty[MAX_RIDERS] = {};
    session_start(empty, 1, 0, 0, 1000, 0);
    ASSERT_NE(demo_reader, nullptr);
    ASSERT_EQ(demo_rider_count, kRiders);
    const int played_slots[kRiders] = {0, 1, 2};
    uint8_t frame[STATE_FRAME_BYTES];
    std::string why;
    for (int step = 0; step <= race.steps; step++) {
      if (step > 0) race_step();
      ASSERT_EQ(sim_tick, step);
      for (int i = 0; i < kRiders; i++) {
        int slot = played_slots[i];
        ASSERT_NE(riders[slot], nullptr);
        ASSERT_EQ(rider_kinds[slot], RIDER_FRAMES);
        frame_pack(riders[slot], frame);
        const uint8_t *recorded = demo_frame(race.demo, head, kRiders, step, i);
        ASSERT_NE(recorded, nullptr);
        ASSERT_TRUE(frames_close(recorded, frame, &why)) << "step " << step << " rider " << i << ": " << why;
      }
    }
    // Played riders take their gates from the pose of the step before, so
    // a stamp comes one step later, or in the same step when the packed pose
    // of the step before already lies inside the gate; one more step lets
    // the last frame's crossing count.
    race_step();
    std::vector<Standing> played = standings(played_slots);
    ASSERT_EQ(played.size(), race.order.size());
    for (size_t i = 0; i < played.size(); i++) {
      EXPECT_EQ(played[i].rider, race.order[i].rider) << "place " << i;
      EXPECT_EQ(played[i].gates, race.order[i].gates) << "place " << i;
      if (race.order[i].gates > 0) {
        EXPECT_GE(played[i].step, race.order[i].step) << "place " << i;
        EXPECT_LE(played[i].step, race.order[i].step + 1) << "place " << i;
      }
    }
  }
};

TEST_F(DemoRace, PlaybackRepeatsARiddenRace) {
  RaceRun race = record_race(128 * 30, false);
  expect_playback_repeats(race);
}

TEST_F(DemoRace, PlaybackFinishesInTheRacesOrder) {
  RaceRun race = record_race(128 * 600, true);
  ASSERT_EQ(results_final, 1) << "the led riders did not finish";
  ASSERT_EQ(race.order.size(), (size_t)kRiders);
  for (int i = 0; i < kRiders; i++) EXPECT_EQ(race.order[(size_t)i].rider, i) << "the fastest leads";
  expect_playback_repeats(race);
  EXPECT_EQ(results_final, 1) << "the played race finished too";
}

TEST_F(DemoRace, TwoIdenticalRacesWriteIdenticalDemos) {
  RaceRun first = record_race(128 * 20, false);
  ASSERT_GT(first.demo.size(), 1000u);
  RaceRun second = record_race(128 * 20, false);
  EXPECT_TRUE(first.demo == second.demo) << "sizes " << first.demo.size() << " and " << second.demo.size();
}

// A time trial: the player's front wheel is led through every timing gate
// in turn; the lap it completes becomes the fastest-lap demo, whose ghost
// then rides the next lap where the player rode the last.
class TimeTrial : public RaceWorld {};

TEST_F(TimeTrial, LapBecomesTheGhost) {
  session_start(nullptr, 0, 0, 0, 1000, 0);
  ASSERT_EQ(time_trial_mode, 1);
  RiderRecord *player = riders[0];
  ASSERT_NE(player, nullptr);
  // To the first lap line, then one whole lap.
  int laps_seen = 0, steps = 0, lap_start = 0;
  std::vector<std::vector<float>> lap_path;
  while (laps_seen < 2 && steps < 40000) {
    lead_through_gates(riders[0], 0.5f);
    int laps_before = bike_laps_completed(riders[0]), gates_before = bike_gates_passed(riders[0]);
    if (laps_seen == 1) {
      const dReal *p = dBodyGetPosition(bike_get_chassis_body(riders[0]));
      lap_path.push_back({(float)p[0], (float)p[1], (float)p[2]});
    }
    race_step();
    steps++;
    // A completed lap restarts the attempt, which cuts the progress back.
    if (bike_laps_completed(riders[0]) != laps_before || bike_gates_passed(riders[0]) < gates_before) {
      laps_seen++;
      if (laps_seen == 1) {
        lap_start = sim_tick;
        ASSERT_NE(demo_writer, nullptr) << "the lap line starts the last-lap recording";
        EXPECT_EQ(riders[1], nullptr) << "no fastest lap yet, so no ghost";
      }
    }
  }
  ASSERT_EQ(laps_seen, 2) << "the scripted lap did not complete";
  EXPECT_GT(last_lap_ticks, 0);
  EXPECT_EQ(best_lap_ticks, last_lap_ticks);
  EXPECT_NEAR(last_lap_ticks, sim_tick - lap_start, 2);
  bool ok = false;
  std::string fastest = read_file(home_dir() + "rabbithill/fastlap.dvdemo", &ok);
  ASSERT_TRUE(ok) << "the lap was copied to the fastest-lap demo";
  EXPECT_EQ(fastest.compare(0, 7, "DV05 1 "), 0);
  // The ghost: a frame-driven copy of the player's bike from that demo.
  ASSERT_NE(riders[1], nullptr);
  EXPECT_EQ(rider_kinds[1], RIDER_FRAMES);
  EXPECT_STREQ(bike_get_model_name(riders[1]), bike_get_model_name(riders[0]));
  ASSERT_NE(demo_reader, nullptr);
  // Created mid-session, it starts from its first recorded pose: no jump.
  race_step();
  const dReal *v = dBodyGetLinearVel(bike_get_chassis_body(riders[1]));
  EXPECT_LT(sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 200) << "the ghost's first step is a jump";
  // It rides the last lap where the player rode it.
  for (int k = 1; k < 600 && k < (int)lap_path.size(); k++) {
    race_step();
    const dReal *g = dBodyGetPosition(bike_get_chassis_body(riders[1]));
    const std::vector<float> &p = lap_path[(size_t)k];
    EXPECT_NEAR(g[0], p[0], 0.1) << "lap step " << k;
    EXPECT_NEAR(g[2], p[2], 0.1) << "lap step " << k;
    if (HasFailure()) break;
  }
}

}  // namespace
