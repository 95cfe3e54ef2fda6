/*
 * Runs the race step on a loaded flat track and checks what it does to start gates, false starts,
 * gate progress, ruts and time-trial laps. The tests set the global clock, the race start and the
 * rider slots first, then call race_step, which also moves sim_tick on. The rut tests call the rut
 * functions directly instead, feeding the ring of entries in the rider record. The two fixture
 * classes that change further globals, the erosion amount and the time-trial mode, put them back
 * to 0 in TearDown.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/ruts.h"
#include "core/console.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/race/race_fixture.h"
#include "track/track.h"

namespace {

// Two start gates stand at z = 40, with x = 40 and x = 60. The two checkpoints face +z at z = 100
// and z = 160, and a lap is both of them, so odd positions are lap lines.
const char kTwoStartGates[] =
    "startinggate:\n[40 0 40] 0\n[60 0 40] 0\n"
    "checkpoints:\n10 [40 0 100] [0 0 1]\n10 [40 0 160] [0 0 1]\nfirstlap:\n0 1\nnormallap:\n0 1\n";

// Compares whole lines, so a message with extra text around it does not match.
bool console_has(const std::string &text) {
  for (auto &line : console_ring) {
    if (text == line) return true;
  }
  return false;
}

// start_gate_statue maps a start gate to its index among the track's statues, where the contact
// tick and the rotation are kept.
Statue *gate_statue(int gate) { return &vorl_array_items<Statue>(&track_statues)[start_gate_statue[gate]]; }

using RaceStep = FlatTrack;

// Gates stand until the drop, then fall in 16 steps; one that a bike leans
// on in a step stays up for that step.
TEST_F(RaceStep, StartGatesFallAfterTheDropUnlessTouched) {
  load(kTwoStartGates);
  race_start_tick = 20;
  // An empty slot whose kind says autopilot has no bike to drive.
  rider_kinds[3] = RIDER_AUTOPILOT;
  float base[9];
  // The orientation of the gate lying flat on the ground, which its rotation must come back to
  // when it has fallen.
  track_object_orientation(base, gate_statue(0)->x, gate_statue(0)->z, gate_statue(0)->angle);
  while (sim_tick <= race_start_tick) race_step();
  EXPECT_FLOAT_EQ(start_gate_state[0], 1);
  // Tilted 33.75 degrees about the gate's x axis while up.
  EXPECT_NEAR(gate_statue(0)->rotation[4], cosf(0.5890486f) * base[4], 1e-3f);
  for (int i = 0; i < 8; i++) {
    // The contact is renewed before each step because it holds the gate up for that step alone.
    // After eight steps gate 0 has fallen 8/16 while gate 1 is still at 1; eight more without
    // contact bring them to 0 and 0.5.
    gate_statue(1)->last_contact_tick = sim_tick;
    race_step();
  }
  EXPECT_FLOAT_EQ(start_gate_state[0], 0.5f);
  EXPECT_FLOAT_EQ(start_gate_state[1], 1);
  for (int i = 0; i < 8; i++) race_step();
  EXPECT_FLOAT_EQ(start_gate_state[0], 0);
  EXPECT_FLOAT_EQ(start_gate_state[1], 0.5f);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(gate_statue(0)->rotation[i], base[i], 1e-6f);
}

TEST_F(RaceStep, StartGatesAreLeftAloneTenSecondsAfterTheDrop) {
  load(kTwoStartGates);
  race_start_tick = 0;
  // Ten seconds at 128 steps each is tick 1280, the last one on which a gate still moves. The
  // first step takes it down by 1/16 and the second, at 1281, leaves it there.
  sim_tick = 10 * 128;
  race_step();
  EXPECT_FLOAT_EQ(start_gate_state[0], 1 - 1.0f / 16);
  race_step();
  EXPECT_FLOAT_EQ(start_gate_state[0], 1 - 1.0f / 16);
}

struct FalseStartCase {
  const char *name;
  float moved;  // feet along x before the check
  int step;     // sim_tick of the check, relative to the drop
  bool penalised;
};

class FalseStart : public FlatTrack, public ::testing::WithParamInterface<FalseStartCase> {};

// Places an online player's bike, moves it by the case's distance and runs one race step. A
// penalty lasts until 15 seconds after the drop, so its length depends on how early the bike
// moved.
TEST_P(FalseStart, HeldFifteenSecondsAfterTheDrop) {
  const FalseStartCase &c = GetParam();
  load(kTwoStartGates);
  race_start_tick = 1000;
  sim_tick = race_start_tick + c.step;
  server_socket = 3;  // online, racing in slot 0
  net_slot = 0;
  net_start_position = 0;
  RiderRecord *rider = place_bike(0, RIDER_LOCAL, 40, 46);
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider));
  // The origin is taken before the bike is moved, so the distance from it is the one in the case.
  for (int i = 0; i < 3; i++) false_start_origin[i] = (float)p[i];
  false_start_hold = 0;
  bike_translate(rider, c.moved, 0, 0);
  // Kept because race_step advances sim_tick, while the hold is reckoned from the tick before it.
  int at = sim_tick;
  race_step();
  if (!c.penalised) {
    EXPECT_EQ(false_start_hold, 0);
    return;
  }
  // At 100 steps before the drop this is 100 + 1920 = 2020, and on the drop step it is 1920.
  EXPECT_EQ(false_start_hold, (race_start_tick - at) + 15 * 128);
  EXPECT_TRUE(console_has("15 second false start penalty"));
  // The full throttle must be overridden: during the hold the step closes it and puts both brakes
  // on, and the hold goes down by one.
  bike_set_throttle(rider, 1);
  race_step();
  EXPECT_FLOAT_EQ(rider->throttle, 0);
  EXPECT_FLOAT_EQ(rider->front_brake, 1);
  EXPECT_FLOAT_EQ(rider->rear_brake, 1);
  EXPECT_EQ(false_start_hold, (race_start_tick - at) + 15 * 128 - 1);
}

// The distances 2.9 and 3.2 lie on either side of the three-foot limit. The steps 0 and 1 show
// that the drop step itself is still watched and the one after it is not.
INSTANTIATE_TEST_SUITE_P(Table, FalseStart,
                         ::testing::Values(FalseStartCase{"StillBeforeTheDrop", 0, -100, false},
                                           FalseStartCase{"CreepingJustUnderThreeFeet", 2.9f, -100, false},
                                           FalseStartCase{"RollingThreeFeetEarly", 3.2f, -100, true},
                                           FalseStartCase{"RollingOnTheDropStep", 3.2f, 0, true},
                                           FalseStartCase{"RollingAfterTheDrop", 3.2f, 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RaceStep, OfflineFalseStartsAreNotWatched) {
  load(kTwoStartGates);
  race_start_tick = 1000;
  RiderRecord *rider = place_bike(0, RIDER_LOCAL, 40, 46);
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider));
  for (int i = 0; i < 3; i++) false_start_origin[i] = (float)p[i];
  // Five feet would earn a penalty online, as the limit is three.
  bike_translate(rider, 5, 0, 0);
  race_step();
  EXPECT_EQ(false_start_hold, 0);
}

// Frame-driven riders are not simulated or collided offline, but they do
// pass gates.
TEST_F(RaceStep, FrameDrivenRidersPassGatesOffline) {
  load(kTwoStartGates);
  RiderRecord *ghost = place_bike(1, RIDER_FRAMES, 40, 102);
  bike_disable_bodies(ghost);
  race_step();
  EXPECT_EQ(ghost->gates_passed, 1);
  // The stamp is 0 because the gate was passed on the first tick; a missed gate would read -1.
  EXPECT_EQ(bike_get_gate_step(ghost, 0), 0);
}

TEST_F(RaceStep, FasterBikesSortFirst) {
  load(kTwoStartGates);
  RiderRecord *slow = place_bike(0, RIDER_LOCAL, 40, 46);
  RiderRecord *fast = place_bike(1, RIDER_AUTOPILOT, 60, 46);
  dBodySetLinearVel(bike_get_chassis_body(slow), 1, 0, 0);
  // The faster bike moves along -z, so comparing a signed component instead of the speed would
  // order the two wrongly.
  dBodySetLinearVel(bike_get_chassis_body(fast), 0, 0, -5);
  EXPECT_EQ(compare_bikes_by_speed(&fast, &slow), -1);
  EXPECT_EQ(compare_bikes_by_speed(&slow, &fast), 1);
  EXPECT_EQ(compare_bikes_by_speed(&slow, &slow), 0);
}

}  // namespace

namespace {

class Ruts : public FlatTrack {
 protected:
  void SetUp() override {
    FlatTrack::SetUp();
    load(kTwoStartGates);
    // The settings belong to a ground type, so they are changed for the type found at (100, 100),
    // where the tests dig.
    float *e = terrain->erosion[terrain_ground_type_at(terrain, 100, 100)];
    // Equal bounds and speeds: the digging switches rather than divides.
    const float values[8] = {1, 2, 2, 1.5f, 4, 1, 3, 3};
    for (int i = 0; i < 8; i++) e[i] = values[i];
    erosion_amount = 50;
    // The bike stands 40 feet from the spot being dug, far enough for entries there not to wait.
    rider_ = place_bike(0, RIDER_LOCAL, 100, 60);
  }
  void TearDown() override {
    erosion_amount = 0;
    FlatTrack::TearDown();
  }
  // Appends an entry as riding would and wraps the head at RUT_RING_SIZE. Head equal to tail means
  // that nothing is waiting.
  void add_rut(float x, float z, float fx, float fz) {
    rider_->ruts[rider_->rut_head] = RutEntry{x, z, fx, fz};
    rider_->rut_head = (rider_->rut_head + 1) % RUT_RING_SIZE;
  }
  RiderRecord *rider_;
};

TEST_F(Ruts, DigWhereTheBikeHasBeenAndPileUpBehindThePush) {
  // Zero depth means that neither wheel presses into the ground.
  rider_->front.contact.depth = rider_->rear.contact.depth = 0;
  add_rut(100, 100, 10, 0);
  float before = terrain_height_at(terrain, 100, 100);
  rut_apply(rider_);
  EXPECT_EQ(rider_->rut_tail, rider_->rut_head);
  // The push points along +x, so the pile is measured 1.5 feet back along -x.
  float dug = terrain_height_at(terrain, 100, 100), piled = terrain_height_at(terrain, 98.5f, 100);
  ASSERT_TRUE(std::isfinite(dug));
  ASSERT_TRUE(std::isfinite(piled));
  EXPECT_LT(dug, before);
  EXPECT_GT(piled, dug);
}

TEST_F(Ruts, EntriesNearTheBikeWait) {
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider_));
  rider_->front.contact.depth = rider_->rear.contact.depth = 0;
  // Five feet from the chassis is too close to dig, so the entry stays in the ring and the tail
  // does not reach the head.
  add_rut((float)p[0] + 5, (float)p[2], 10, 0);
  rut_apply(rider_);
  EXPECT_NE(rider_->rut_tail, rider_->rut_head);
}

TEST_F(Ruts, ARecordedPushIsScaledBySpeedWithoutDividingByZero) {
  WheelState *w = &rider_->rear;
  w->contact.depth = 0.1f;
  w->contact.point[0] = 100;
  w->contact.point[2] = 100;
  w->contact.feedback.f1[0] = 30;
  w->contact.feedback.f1[2] = -40;
  // With equal speed bounds there is no ramp between them: at 10 the push is kept whole, as 30 and
  // -40, and at 1 it is dropped and the head stays at 1.
  dBodySetLinearVel(w->body, 10, 0, 0);  // above the switching speed of 3
  rut_record_wheel(rider_, w);
  ASSERT_EQ(rider_->rut_head, 1);
  EXPECT_FLOAT_EQ(rider_->ruts[0].fx, 30);
  EXPECT_FLOAT_EQ(rider_->ruts[0].fz, -40);
  dBodySetLinearVel(w->body, 1, 0, 0);  // below it: no push, nothing kept
  rut_record_wheel(rider_, w);
  EXPECT_EQ(rider_->rut_head, 1);
}

}  // namespace

namespace {

const char kLapGates[] =
    "checkpoints:\n10 [40 0 100] [0 0 1]\n10 [40 0 160] [0 0 1]\nfirstlap:\n0 1\nnormallap:\n0 1\n";

class TimeTrial : public FlatTrack {
 protected:
  void SetUp() override {
    FlatTrack::SetUp();
    load(kLapGates);
    time_trial_mode = 1;
    best_lap_ticks = last_lap_ticks = 0;
    race_start_tick = 0;
    player_ = place_bike(0, RIDER_LOCAL, 40, 130);
    rider_kinds[0] = RIDER_LOCAL;
  }
  void TearDown() override {
    time_trial_mode = 0;
    FlatTrack::TearDown();
  }
  // Positions 0 .. 2 passed (the lap line of lap 1 is 1, of lap 2 is 3);
  // the front wheel put just past gate 1, the lap line.
  void ride_to_lap_line(const std::vector<int> &stamps) {
    for (size_t i = 0; i < stamps.size(); i++) bike_set_gate_step(player_, (int)i, stamps[i]);
    player_->gates_passed = (int)stamps.size();
    const dReal *w = dBodyGetPosition(player_->bodies[BODY_FRONT_WHEEL]);
    // Moves the bike by the wheel's distance from the target, so that the wheel and not the
    // chassis ends up at z = 161, one foot past the gate at 160.
    bike_translate(player_, 40 - (float)w[0], 0, 161 - (float)w[2]);
    sim_tick = 900;
  }
  RiderRecord *player_;
};

TEST_F(TimeTrial, ALapSetsTheBestAndCopiesTheLapDemoWithoutAFastestLap) {
  write_file(data_dir() + "t/lastlap.dvdemo", "the lap just ridden");
  // Three positions are passed, so the crossing is position 3, the line of lap 2. The lap runs
  // from the stamp 200 at position 1 to tick 900, which is 700 ticks.
  ride_to_lap_line({100, 200, 500});
  race_step();
  EXPECT_EQ(last_lap_ticks, 900 - 200);
  EXPECT_EQ(best_lap_ticks, 900 - 200);
  EXPECT_EQ(read_file(home_dir() + "t/fastlap.dvdemo"), "the lap just ridden");
  // Put back before the lap line, and through it again at once.
  EXPECT_EQ(player_->gates_passed, 2);
  EXPECT_EQ(bike_get_gate_step(player_, 1), 901);  // the lap handling runs after the step count
}

TEST_F(TimeTrial, AnIncompleteLapCountsNothingAndKeepsTheFastestLap) {
  write_file(data_dir() + "t/lastlap.dvdemo", "a lap with a cut");
  write_file(data_dir() + "t/fastlap.dvdemo", "the best lap");
  best_lap_ticks = 650;
  // Position 2 is missed inside the lap, so crossing the line at 900 gives no lap time and the
  // best stays at 650.
  ride_to_lap_line({100, 200, -1});
  race_step();
  EXPECT_EQ(last_lap_ticks, 0);
  EXPECT_EQ(best_lap_ticks, 650);
  bool ok = true;
  // The old fastest lap was put in the data folder; the failed read from the home folder shows
  // that no copy was written there.
  read_file(home_dir() + "t/fastlap.dvdemo", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
