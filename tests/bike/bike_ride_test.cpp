// Headless rides on flat and sloped ground: standing, riding, braking, and
// repeating a run bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bike/collide.h"
#include "bike/engine.h"
#include "bike/physics_world.h"
#include "terrain/terrain.h"
#include "tests/bike/bike_world.h"
#include "track/track.h"

namespace {

class BikeRide : public BikeWorld, public ::testing::WithParamInterface<float> {};

// Height is left out on purpose: a bike that sinks or bounces on its suspension has not drifted,
// and only x and z count as leaving the spot.
double horizontal_distance(dBodyID body, const double *from) {
  const dReal *p = dBodyGetPosition(body);
  return sqrt((p[0] - from[0]) * (p[0] - from[0]) + (p[2] - from[2]) * (p[2] - from[2]));
}

double speed_of(dBodyID body) {
  const dReal *v = dBodyGetLinearVel(body);
  return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Parameter: the slope under the bike (rise per foot, uphill ahead).
TEST_P(BikeRide, StandsWithAutoDab) {
  make_terrain(GetParam());
  RiderRecord *bike = place_bike(384, 600);
  bike_set_auto_dab(bike, 1);
  dBodyID chassis = bike_get_chassis_body(bike);
  // Contact with the ground must have settled before the start position is taken, or the landing
  // itself would count as drift.
  step(128);  // land and settle
  const dReal *p0 = dBodyGetPosition(chassis);
  // Copied by value, because dBodyGetPosition returns a pointer into the body and p0 follows the
  // chassis as it moves.
  double start[3] = {p0[0], p0[1], p0[2]};
  float travel = bike->def.fork_travel, arm_travel = bike->def.swingarm_travel;
  // Eight further stretches of 128 steps, with every limit checked after each, so a bike that
  // creeps or slowly tips over fails even if it stood well at first. Drift is measured from the
  // one settled start, not from the stretch before, so small slips add up.
  for (int i = 0; i < 8; i++) {
    step(128);
    EXPECT_LT(fabsf(bike_lean_angle(chassis)), 0.1f);
    EXPECT_LT(horizontal_distance(chassis, start), 0.5);
    double fork = dJointGetSliderPosition(bike->joints[JOINT_FORK]);
    double arm = dJointGetHingeAngle(bike->joints[JOINT_SWINGARM]);
    EXPECT_LT(fork, -0.01);  // sagged, inside the travel
    EXPECT_GT(fork, -travel);
    // The swingarm has to be loaded as well, but by less than its travel: both joints read
    // negative when compressed.
    EXPECT_LT(arm, -0.01);
    EXPECT_GT(arm, -arm_travel);
    EXPECT_GT(bike->front.contact.depth, 0);
    EXPECT_GT(bike->rear.contact.depth, 0);
  }
  EXPECT_NEAR(bike_engine_rpm(bike), 1500, 50);
  EXPECT_EQ(bike->crash_timer, 0);
  EXPECT_GT(bike->dab_pose, 0.5f);
}

// Drives up the slope for six stretches of 128 steps, then brakes. The first half needs speed to
// rise in every stretch, even across gear shifts; the second half starts from whatever speed and
// gear the first one reached.
TEST_P(BikeRide, RidesStraightShiftsAndBrakesToAStop) {
  make_terrain(GetParam());
  RiderRecord *bike = place_bike(384, 700);
  bike_set_auto_dab(bike, 1);
  bike_set_auto_shift(bike, 1);
  dBodyID chassis = bike_get_chassis_body(bike);
  step(256);
  // Here 1 goes with riding off under throttle and 0 with the stop further down.
  bike_set_clutch(bike, 1);
  bike_set_throttle(bike, 1);
  bike_set_stop_wheelies(bike, 3);
  int top_gear = 0;
  double last_speed = 0;
  for (int second = 0; second < 6; second++) {
    step(128);
    double speed = speed_of(chassis);
    EXPECT_GT(speed, last_speed) << "second " << second;
    last_speed = speed;
    if (bike_get_gear(bike) > top_gear) top_gear = bike_get_gear(bike);
    const dReal *p = dBodyGetPosition(chassis);
    EXPECT_NEAR(p[0], 384, 3);  // straight down the z axis
    EXPECT_LT(fabsf(bike_lean_angle(chassis)), 0.2f);
    // Fatal, unlike the checks around it: after a crash the remaining speeds and angles would only
    // report the same failure again.
    ASSERT_EQ(bike->crash_timer, 0);
  }
  EXPECT_GT(last_speed, 30);
  EXPECT_GE(top_gear, 1);
  // Agrees with the check on last_speed, which is in feet per second: 20 mph is about 29.3 ft/s.
  EXPECT_GT(bike_get_speed_mph(bike), 20);

  bike_set_throttle(bike, 0);
  bike_set_clutch(bike, 0);
  bike_set_front_brake(bike, 1);
  bike_set_rear_brake(bike, 1);
  int steps = 0;
  // Single steps, so the loop ends close to the moment the bike stops. The cap of 1280 steps turns
  // a bike that never stops into a failed check below instead of an endless loop.
  while (speed_of(chassis) > 0.5 && steps < 128 * 10) {
    step(1);
    steps++;
  }
  EXPECT_LT(speed_of(chassis), 0.5);
  EXPECT_EQ(bike->crash_timer, 0);
  EXPECT_LT(fabsf(bike_lean_angle(chassis)), 0.2f);
}

// Flat ground and a climb of 8 feet in 100. At z = 700 the steeper one starts at 100 + 0.08 * (768
// - 700) = 105.44 ft.
INSTANTIATE_TEST_SUITE_P(Ground, BikeRide, ::testing::Values(0.0f, 0.08f));

class BikeRepeat : public BikeWorld {
 protected:
  // Runs two different models with different controls near each other and returns seven numbers
  // for each body, three of position and four of rotation, in the order the bikes were placed. It
  // expects an empty world with sim_tick at 0.
  std::vector<double> run() {
    make_terrain(0.05f, 0.02f);
    RiderRecord *bike = place_bike(300, 650);
    RiderRecord *other = place_bike(306, 640, 0.3f, "cr125");
    bike_set_auto_dab(bike, 1);
    bike_set_auto_shift(other, 1);
    step(128);
    bike_set_clutch(bike, 1);
    bike_set_throttle(bike, 0.7f);
    bike_set_steer(bike, 0.2f);
    bike_set_clutch(other, 1);
    bike_set_throttle(other, 1);
    step(512);
    std::vector<double> state;
    for (RiderRecord *b : bikes_)
      for (int i = 0; i < BIKE_BODY_COUNT; i++) {
        const dReal *p = dBodyGetPosition(b->bodies[i]), *q = dBodyGetQuaternion(b->bodies[i]);
        state.insert(state.end(), {p[0], p[1], p[2], q[0], q[1], q[2], q[3]});
      }
    return state;
  }
};

// Between the runs everything the first one built is taken down by hand in the order TearDown
// uses, bikes before the world that holds their bodies.
TEST_F(BikeRepeat, TwoRunsFromTheSameStartAreBitIdentical) {
  std::vector<double> first = run();
  for (RiderRecord *b : bikes_) bike_free(b);
  // place_bike numbers a bike by the size of this list, so it must be empty for the second run to
  // hand out 0 and 1 again.
  bikes_.clear();
  free(terrain_->heights);
  free(terrain_->tilemap);
  free(terrain_);
  terrain_ = nullptr;
  physics_world_destroy();
  physics_world_create();
  sim_tick = 0;
  std::vector<double> second = run();
  // Fatal, since the comparison below reads first.size() values from both vectors.
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes, not values, which is stricter than ==: 0.0 and -0.0 would count as a
  // difference.
  EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
}

}  // namespace

// A bike stopped across the track, leaning on the rider's foot: with the
// dab assist on it pivots toward where it should go.
struct StoppedCase {
  const char *name;
  bool timed;
  float gate_x;  // the gate 40 ft to the side
  // With 0 no turn is expected, even though a gate is set.
  int gates_passed;
  float turn;  // sign of the turn: 1 left, -1 right, 0 none
};

class StoppedAcross : public BikeWorld, public ::testing::WithParamInterface<StoppedCase> {
 protected:
  void TearDown() override {
    // These globals point at members of the fixture, so they must be cleared before it is
    // destroyed.
    track_timing_gates = nullptr;
    track_timing_gate_count = 0;
    gate_sequence = nullptr;
    gate_sequence_first_lap = gate_sequence_lap = 0;
    BikeWorld::TearDown();
  }
  // One timing gate at (x, z): the first lap and every lap after it.
  void gate_at(float x, float z) {
    // Takes its height from the ground, so make_terrain has to come first.
    gate_ = TimingGate{{x, terrain_height_at(terrain, x, z), z}, {0, 0, -1}, 10, 0};
    track_timing_gates = &gate_;
    track_timing_gate_count = 1;
    gate_sequence = sequence_;
    gate_sequence_first_lap = gate_sequence_lap = 1;
  }
  // Facing -z at (384, 600), leaning by lean, its dab assist on.
  RiderRecord *leaning_bike(float lean) {
    RiderRecord *bike = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    bike_reset(bike);
    // Leaned while still at the origin, the point it turns about; after the move the same turn
    // would swing the bike away from its spot.
    bike_rotate_about_origin(bike, 0, 0, 1, lean);
    bike_translate(bike, 384, terrain_height_at(terrain, 384, 600), 600);
    while (bike_collide_terrain(bike)) bike_translate(bike, 0, 0.25f, 0);
    // The probes that lifted the bike clear left contact joints behind, which would otherwise act
    // in the first step.
    dJointGroupEmpty(contact_group);
    bike_set_auto_dab(bike, 1);
    bikes_.push_back(bike);
    return bike;
  }
  // The heading, growing as the bike turns to its left.
  static float heading(const RiderRecord *bike) {
    // ODE stores rotations as rows of four, so r[2] and r[10] are the world x and z of the body's
    // own z axis. Unturned they are 0 and 1, giving 0; a left turn by a swings the axis to (sin a,
    // cos a), giving a.
    const dReal *r = dBodyGetRotation(bike_get_chassis_body(bike));
    return atan2f((float)r[2], (float)r[10]);
  }

  TimingGate gate_;
  int sequence_[2] = {0, 0};
};

// The lean is the same in every case, so the direction can only come from the gate. Multiplying by
// the expected sign lets one check serve both sides: a right turn of -0.2 times -1 is 0.2, above
// 0.1.
TEST_P(StoppedAcross, TurnsTowardTheNextGate) {
  const StoppedCase &c = GetParam();
  make_terrain(0);
  if (c.timed) gate_at(c.gate_x, 600);
  RiderRecord *bike = leaning_bike(0.5f);
  bike->gates_passed = c.gates_passed;
  float before = heading(bike);
  step(32);
  float turned = heading(bike) - before;
  if (c.turn == 0) {
    EXPECT_LT(fabsf(turned), 0.05f);
  } else {
    EXPECT_GT(turned * c.turn, 0.1f) << turned;
  }
}

// The last two cases keep the gate_x of the first and change one condition each, which shows that
// the turn needs both a timed track and a gate already passed. The names become part of the test
// names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(Cases, StoppedAcross,
                         ::testing::Values(StoppedCase{"GateToTheRight", true, 424, 1, -1},
                                           StoppedCase{"GateToTheLeft", true, 344, 1, 1},
                                           StoppedCase{"UntimedTrack", false, 424, 1, 0},
                                           StoppedCase{"BeforeTheFirstGate", true, 424, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });
