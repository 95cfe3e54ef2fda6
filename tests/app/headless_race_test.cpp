// A race on the sample track with no window: the player's bike is driven by
// control vectors from a small controller that rides from gate to gate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/roost.h"
#include "core/fs.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/app/race_world.h"
#include "tests/common/temp_home.h"
#include "track/track.h"

namespace {

struct Pose {
  float x, z;
  float forward_x, forward_z;
  float speed;
};

Pose pose_of(const RiderRecord *rider) {
  dBodyID chassis = bike_get_chassis_body(rider);
  const dReal *p = dBodyGetPosition(chassis);
  const dReal *r = dBodyGetRotation(chassis);
  const dReal *v = dBodyGetLinearVel(chassis);
  Pose pose;
  pose.x = (float)p[0];
  pose.z = (float)p[2];
  float fx = -(float)r[2], fz = -(float)r[10];
  float l = sqrtf(fx * fx + fz * fz);
  pose.forward_x = l > 0 ? fx / l : 0;
  pose.forward_z = l > 0 ? fz / l : 1;
  pose.speed = sqrtf((float)(v[0] * v[0] + v[2] * v[2]));
  return pose;
}

// Rides toward the gate of the next position, held at the line until the
// gate has dropped and a delay more. A cutter skips the gate of position
// cut, riding straight on to the one after it.
ControlVector follow_gates(const RiderRecord *rider, int delay = 0, int cut = -1) {
  ControlVector c = {};
  Pose pose = pose_of(rider);
  if (sim_tick <= race_start_tick + 16 + delay) {
    c.v[2] = c.v[3] = 1;
    return c;
  }
  int next = rider->gates_passed == cut ? cut + 1 : rider->gates_passed;
  const TimingGate *gate = &track_timing_gates[unroll_position(next) % GATE_NO_SWITCH];
  float dx = gate->position[0] - pose.x, dz = gate->position[2] - pose.z;
  float d = sqrtf(dx * dx + dz * dz);
  if (d > 0) dx /= d, dz /= d;
  // Positive when the target lies to the rider's left.
  float left = dx * pose.forward_z - dz * pose.forward_x;
  float ahead = dx * pose.forward_x + dz * pose.forward_z;
  float error = atan2f(left, ahead);
  float steer = error * 1.5f;
  c.v[0] = steer > 1 ? 1 : (steer < -1 ? -1 : steer);
  float wanted = fabsf(error) > 0.5f ? 18.0f : 30.0f;
  c.v[1] = pose.speed < wanted ? 0.7f : 0.0f;
  if (pose.speed > wanted + 6) c.v[2] = c.v[3] = 0.5f;
  return c;
}

class HeadlessRace : public RabbithillSession {};

// The player rides every gate; a robot in slot 5, driven the same way from
// three seconds later, cuts the right-hander of the first turn's exit.
TEST_F(HeadlessRace, ThePlayerRidesALapThroughEveryGateAndACutterIsPenalised) {
  int lineup[MAX_RIDERS] = {1, 0, 0, 0, 0, 2};
  session_start(lineup, 0, 0, 0, 1, 0);
  ASSERT_NE(riders[0], nullptr);
  ASSERT_NE(riders[5], nullptr);
  RiderRecord *player = riders[0], *cutter = riders[5];
  // From here the test drives the robot, on the player's setup, so one
  // controller suits both; the autopilot must keep its hands off.
  rider_kinds[5] = RIDER_LOCAL;
  settings_push_bike_setup(cutter, 0);
  for (RiderRecord *r : {player, cutter}) {
    bike_set_auto_shift(r, 1);
    bike_set_auto_dab(r, 1);
  }
  const int cut = 4;  // the gate at the top of the first turn's climb
  int lap_steps = gate_sequence_first_lap;
  int limit = race_start_tick + 300 * 128;
  while (!results_final && sim_tick < limit) {
    ControlVector c = follow_gates(player);
    session_apply_controls(player, &c);
    ControlVector k = follow_gates(cutter, 3 * 128, cut);
    session_apply_controls(cutter, &k);
    race_step();
  }
  ASSERT_EQ(player->finished, 1);
  EXPECT_EQ(player->gates_passed, lap_steps);
  for (int m = 0; m < lap_steps; m++) EXPECT_NE(bike_get_gate_step(player, m), -1) << m;
  EXPECT_EQ(bike_laps_completed(player), 1);
  float lap = bike_lap_time(player, 1);
  EXPECT_FLOAT_EQ(lap, (float)((bike_get_gate_step(player, lap_steps - 1) - race_start_tick) * SIM_DT));
  EXPECT_GT(lap, 30.0f);
  EXPECT_EQ(results_final, 1);
  std::string results = read_file(home_dir() + "results.txt");
  EXPECT_NE(results.find("Laps=1|Track=rabbithill|"), std::string::npos);

  ASSERT_EQ(cutter->finished, 1);
  EXPECT_EQ(bike_get_gate_step(cutter, cut), -1);
  int penalty = race_cut_penalty(cutter);
  int player_stretch = bike_get_gate_step(player, cut + 1) - bike_get_gate_step(player, cut - 1);
  int cutter_stretch = bike_get_gate_step(cutter, cut + 1) - bike_get_gate_step(cutter, cut - 1);
  EXPECT_EQ(penalty, player_stretch + 128 - cutter_stretch);
  EXPECT_GT(penalty, 0);
  const RunningOrderEntry *entry = final_order[0].slot == 5 ? &final_order[0] : &final_order[1];
  EXPECT_EQ(entry->slot, 5);
  EXPECT_EQ(entry->step, bike_get_gate_step(cutter, lap_steps - 1) + penalty);
}

}  // namespace

namespace {

// The chassis pose of every bike after a few seconds of racing, with dirt
// thrown (the roost draws from the one generator too).
std::vector<double> race_for(int steps) {
  sim_tick = 0;
  int lineup[MAX_RIDERS] = {1, 2, 0, 2};
  session_start(lineup, 0, 0, 0, 1, 0);
  for (int slot : {1, 3}) {
    rider_kinds[slot] = RIDER_LOCAL;
    settings_push_bike_setup(riders[slot], 0);
  }
  int end = race_start_tick + steps;
  while (sim_tick < end) {
    for (int slot : {0, 1, 3}) {
      ControlVector c = follow_gates(riders[slot], 64 * slot);
      session_apply_controls(riders[slot], &c);
    }
    race_step();
  }
  std::vector<double> poses;
  for (int slot : {0, 1, 3}) {
    const dReal *p = dBodyGetPosition(bike_get_chassis_body(riders[slot]));
    poses.insert(poses.end(), p, p + 3);
  }
  return poses;
}

TEST_F(HeadlessRace, TheSameStartAndInputsRepeatExactly) {
  int frequency = roost_frequency;
  roost_frequency = 150;
  std::vector<double> first = race_for(1000);
  std::vector<double> second = race_for(1000);
  roost_frequency = frequency;
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); i++) EXPECT_EQ(first[i], second[i]) << i;
  EXPECT_GT(first[0], start_gate_pos[0][0] + 20);  // it did ride
}

}  // namespace

namespace {

// A rider who goes before the drop runs into the raised gate, which holds
// it, and falls once the race has started.
TEST_F(HeadlessRace, TheRaisedGateHoldsAnEarlyRider) {
  int lineup[MAX_RIDERS] = {1};
  session_start(lineup, 0, 0, 0, 1, 0);
  RiderRecord *player = riders[0];
  bike_set_auto_shift(player, 1);
  float start_x = pose_of(player).x;
  const Statue *gate = &vorl_array_items<Statue>(&track_statues)[start_gate_statue[0]];
  int touched = 0;
  while (sim_tick < race_start_tick) {
    ControlVector c = {};
    c.v[1] = sim_tick > 256 ? 0.6f : 0;
    session_apply_controls(player, &c);
    race_step();
    touched += gate->last_contact_tick == sim_tick - 1;
  }
  EXPECT_GT(touched, 0);
  EXPECT_LT(pose_of(player).x - start_x, 2.5f);
  EXPECT_FLOAT_EQ(start_gate_state[0], 1);
  // Leaning on it keeps it up; backing off lets it fall.
  for (int i = 0; i < 64; i++) {
    ControlVector c = {};
    c.v[1] = 0.6f;
    session_apply_controls(player, &c);
    race_step();
  }
  EXPECT_FLOAT_EQ(start_gate_state[0], 1);
  for (int i = 0; i < 640; i++) {
    ControlVector c = {};
    c.v[i < 256 ? 7 : 1] = i < 256 ? 1.0f : 0.6f;
    session_apply_controls(player, &c);
    race_step();
  }
  EXPECT_FLOAT_EQ(start_gate_state[0], 0);
  EXPECT_GT(pose_of(player).x - start_x, 20);
}

}  // namespace

namespace {

// A track folder the player linked into the home folder is a track like any
// other: the scan lists it and a race runs on it.
TEST_F(HeadlessRace, ATrackFolderLinkedIntoTheHomeIsListedAndRaced) {
  std::filesystem::create_directories(home_dir());
  std::string target = std::string(DV_GAME_DIR) + "/rabbithill";
  ASSERT_EQ(symlink(target.c_str(), (home_dir() + "linkedhill").c_str()), 0);
  ASSERT_GT(track_scan(), 1);
  int linked = track_find("linkedhill");
  ASSERT_GE(linked, 0);
  EXPECT_STREQ(track_display_names[linked], "Rabbit Hill");
  track_choice.index = linked;
  int lineup[MAX_RIDERS] = {1};
  session_start(lineup, 0, 0, 0, 1, 0);
  EXPECT_STREQ(track_dir, "linkedhill");
  RiderRecord *player = riders[0];
  ASSERT_NE(player, nullptr);
  bike_set_auto_shift(player, 1);
  while (player->gates_passed < 3 && sim_tick < race_start_tick + 60 * 128) {
    ControlVector c = follow_gates(player);
    session_apply_controls(player, &c);
    race_step();
  }
  EXPECT_GE(player->gates_passed, 3);
  session_end();
  free(track_folders);
  free(track_display_names);
  track_folders = nullptr;
  track_count = 0;
}

}  // namespace
