// The clamping setters, gear selection and shifting of the rider record.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike.h"
#include "tests/bike/bike_world.h"

namespace {

// Drives one freshly created bike record through its setters and reads the fields back, without
// stepping the world. The float setters come from a table, so one loop checks the clamping and
// another the zeroing during a crash; the other tests cover option bits, gears, suspension set-up,
// reset and moves of the whole body set. SetUp makes a new bike for each test, so checks on
// untouched values, such as the options word 0x0D, rest on what bike_create leaves. A crash is
// imitated by writing crash_timer directly.
class RiderRecordTest : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    bike_ = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    bikes_.push_back(bike_);
  }
  RiderRecord *bike_ = nullptr;
};

struct SetterCase {
  const char *name;
  void (*set)(RiderRecord *, float);
  float RiderRecord::*field;
  float lo, hi;     // the clamped range (values well outside are tried)
  bool crash_zero;  // stored as 0 while crashed
};

const SetterCase setter_cases[] = {
    {"throttle", bike_set_throttle, &RiderRecord::throttle, 0, 1, true},
    {"clutch", bike_set_clutch, &RiderRecord::clutch, 0, 1, false},
    {"front brake", bike_set_front_brake, &RiderRecord::front_brake, 0, 1, false},
    {"rear brake", bike_set_rear_brake, &RiderRecord::rear_brake, 0, 1, false},
    {"steer", bike_set_steer, &RiderRecord::steer, -1, 1, false},
    {"dab", bike_set_dab, &RiderRecord::dab, 0, 1, true},
    {"back up", bike_set_back_up, &RiderRecord::back_up, 0, 1, true},
    {"lean", bike_set_lean, &RiderRecord::lean, -1, 1, true},
    {"leveling", bike_set_leveling, &RiderRecord::leveling, 0, 200, false},
    {"roll damping", bike_set_roll_damping, &RiderRecord::roll_damping, 0, 200, false},
    {"roll limit angle", bike_set_roll_limit_angle, &RiderRecord::roll_limit_angle, 0, 3.1415927f, false},
    {"roll limit factor", bike_set_roll_limit_factor, &RiderRecord::roll_limit_factor, 0, 64, false},
    {"steering damping", bike_set_steering_damping, &RiderRecord::steering_damping, 0, 100, false},
    {"steering strength", bike_set_steering_strength, &RiderRecord::steering_strength, 0, 200, false},
    {"max steering force", bike_set_max_steering_force, &RiderRecord::max_steering_force, 0, 1000, false},
    {"direct steering", bike_set_direct_steering, &RiderRecord::direct_steering, 0, 1, false},
    {"slow damping speed", bike_set_slow_damping_speed, &RiderRecord::slow_damping_speed, 0, 100, false},
    {"slow damping factor", bike_set_slow_damping_factor, &RiderRecord::slow_damping_factor, 1, 10, false},
    {"land damping falloff", bike_set_land_damping_falloff, &RiderRecord::land_damping_falloff, 0, 1, false},
    {"land damping factor", bike_set_land_damping_factor, &RiderRecord::land_damping_factor, 1, 3, false},
    {"auto clutch", bike_set_auto_clutch_rpms, &RiderRecord::auto_clutch_rpms, 0, 5000, false},
    {"front brake torque", bike_set_front_brake_torque, &RiderRecord::front_brake_torque, 0, 500, false},
    {"rear brake torque", bike_set_rear_brake_torque, &RiderRecord::rear_brake_torque, 0, 500, false},
    {"max dab speed", bike_set_max_dab_speed, &RiderRecord::max_dab_speed, 7, 30, false},
};

TEST_F(RiderRecordTest, FloatSettersClampToTheirRanges) {
  for (const SetterCase &c : setter_cases) {
    SCOPED_TRACE(c.name);
    // A thousand beyond either end lies outside every range in the table, so the exact bound must
    // come back: steer gets -1001 and stores -1. The midpoint must pass unchanged, such as 18.5
    // for the dab speed's 7 to 30.
    c.set(bike_, c.lo - 1000);
    EXPECT_FLOAT_EQ(bike_->*c.field, c.lo);
    c.set(bike_, c.hi + 1000);
    EXPECT_FLOAT_EQ(bike_->*c.field, c.hi);
    float mid = (c.lo + c.hi) * 0.5f;
    c.set(bike_, mid);
    EXPECT_FLOAT_EQ(bike_->*c.field, mid);
  }
}

TEST_F(RiderRecordTest, RiderInputsReadZeroWhileCrashed) {
  bike_->crash_timer = 100;
  for (const SetterCase &c : setter_cases) {
    SCOPED_TRACE(c.name);
    // hi is above zero in each row, so a stored 0 can only come from the crash rule and not from
    // clamping.
    c.set(bike_, c.hi);
    if (c.crash_zero)
      EXPECT_EQ(bike_->*c.field, 0);
    else
      EXPECT_FLOAT_EQ(bike_->*c.field, c.hi);
  }
  bike_set_gear(bike_, 2);
  bike_request_shift(bike_, 1);
  EXPECT_EQ(bike_get_gear(bike_), 2);
}

TEST_F(RiderRecordTest, MaxDabSpeedFromMph) {
  bike_set_max_dab_speed(bike_, 20 * 1.4666667f);
  EXPECT_NEAR(bike_->max_dab_speed, 29.33f, 0.01f);
  bike_set_full_lock_speed(bike_, 0);
  EXPECT_EQ(bike_->full_lock_speed, 1);
  bike_set_restricted_lock_angle(bike_, -3);
  EXPECT_EQ(bike_->restricted_lock_angle, -3);
}

TEST_F(RiderRecordTest, OptionBitsTakeTheLowestBits) {
  EXPECT_EQ(bike_->options, 0x0D);
  EXPECT_EQ(bike_get_stop_wheelies(bike_), 2);
  bike_set_auto_dab(bike_, 2);  // even: off
  EXPECT_EQ(bike_get_auto_dab(bike_), 0);
  bike_set_auto_shift(bike_, 3);
  EXPECT_EQ(bike_get_auto_shift(bike_), 1);
  bike_set_stop_wheelies(bike_, 7);
  EXPECT_EQ(bike_get_stop_wheelies(bike_), 3);
  EXPECT_EQ(bike_get_front_antilock(bike_), 1);
  EXPECT_EQ(bike_get_unloaded_steering(bike_), 1);
  bike_set_arcade_physics(bike_, 1);
  // Three bits have been added and none of the first ones lost: 0x0D ends as 0xAF. A setter that
  // disturbed a neighbour's bits in the shared word would show up here.
  EXPECT_EQ(bike_->options, 0x0D | 0x02 | 0x20 | 0x80);
}

TEST_F(RiderRecordTest, GearSelectionSkipsMissingGears) {
  // Gears count from 0 for first, so this five-speed ends at 4. Choices outside that, such as -3
  // or 9, land on the nearest end.
  struct Case {
    int wanted, stored;
  } cases[] = {{-3, 0}, {0, 0}, {3, 3}, {4, 4}, {5, 4}, {9, 4}};
  for (const Case &c : cases) {
    bike_set_gear(bike_, c.wanted);
    EXPECT_EQ(bike_get_gear(bike_), c.stored) << c.wanted;
  }
}

TEST_F(RiderRecordTest, ShiftRequestsAreEdgeTriggered) {
  bike_set_gear(bike_, 0);
  // Held at 1, the request shifts once, from 0 to 1; it must go back to 0 before another upshift
  // counts.
  for (int i = 0; i < 5; i++) bike_request_shift(bike_, 1);
  EXPECT_EQ(bike_get_gear(bike_), 1);
  bike_request_shift(bike_, 0);
  bike_request_shift(bike_, 1);
  EXPECT_EQ(bike_get_gear(bike_), 2);
  bike_request_shift(bike_, 2);  // outside -1..1: ignored, and does not re-arm
  // Had the 2 been remembered as the last request, this 1 would look new and select gear 3.
  bike_request_shift(bike_, 1);
  EXPECT_EQ(bike_get_gear(bike_), 2);
  bike_request_shift(bike_, -1);
  EXPECT_EQ(bike_get_gear(bike_), 1);
  bike_set_gear(bike_, 4);
  bike_request_shift(bike_, 0);
  bike_request_shift(bike_, 1);  // five-speed: stays in fifth
  EXPECT_EQ(bike_get_gear(bike_), 4);
}

TEST_F(RiderRecordTest, SprocketsAndSuspensionSetup) {
  // The ratio is the second sprocket's teeth over the first's, starting from 48 and 13, with
  // neither going below 3. Here 13 - 20 stops at 3, giving 48 / 3; in the next call 13 + 1 = 14
  // and 48 - 50 stops at 3, giving 3 / 14.
  bike_set_sprocket_adjustment(bike_, -20, 0);
  EXPECT_FLOAT_EQ(bike_->final_drive, 48.0f / 3);
  bike_set_sprocket_adjustment(bike_, 1, -50);
  EXPECT_FLOAT_EQ(bike_->final_drive, 3.0f / 14);
  bike_set_fork_setup(bike_, 5, -1, 2, 0.5f, 1);
  EXPECT_FLOAT_EQ(bike_->fork_compression, 120);
  EXPECT_FLOAT_EQ(bike_->fork_rebound, 0);
  EXPECT_FLOAT_EQ(bike_->fork_spring, 913.88f);
  EXPECT_NEAR(bike_->fork_preload, 0.04165f, 1e-6);
  EXPECT_FLOAT_EQ(bike_->fork_oil, 0.25f);
  bike_set_shock_setup(bike_, 0.5f, 1, 0, 1);
  EXPECT_FLOAT_EQ(bike_->shock_compression, 400);
  EXPECT_FLOAT_EQ(bike_->shock_rebound, 650);
  EXPECT_FLOAT_EQ(bike_->shock_spring, 2486.29f);
  EXPECT_FLOAT_EQ(bike_->shock_preload, 0.0275f);
}

TEST_F(RiderRecordTest, GateStepOutsideTheArrayIsMinusOne) {
  int stamps[2] = {40, -1};
  vorl_array_push(&bike_->gate_steps, &stamps[0]);
  vorl_array_push(&bike_->gate_steps, &stamps[1]);
  EXPECT_EQ(bike_get_gate_step(bike_, -1), -1);
  EXPECT_EQ(bike_get_gate_step(bike_, 0), 40);
  // Index 1 holds a real -1, so the result alone does not tell a stored -1 from an index past the
  // end.
  EXPECT_EQ(bike_get_gate_step(bike_, 1), -1);
  EXPECT_EQ(bike_get_gate_step(bike_, 2), -1);
}

TEST_F(RiderRecordTest, LeanAngleOfTurnedBodies) {
  dBodyID chassis = bike_get_chassis_body(bike_);
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, -0.3);  // top toward +x
  dBodySetRotation(chassis, r);
  EXPECT_NEAR(bike_lean_angle(chassis), -0.3f, 1e-5);
  // Nose straight down: the forward axis has no horizontal part.
  dRFromAxisAndAngle(r, 1, 0, 0, -M_PI / 2);
  dBodySetRotation(chassis, r);
  float lean = bike_lean_angle(chassis);
  EXPECT_TRUE(std::isfinite(lean));
  EXPECT_EQ(lean, 0);
}

TEST_F(RiderRecordTest, ResetLeavesTheClutchOpenInFirst) {
  bike_set_clutch(bike_, 1);
  bike_set_gear(bike_, 3);
  // Setting the timer does not detach the rider, so the joint check below shows that the reset
  // leaves the rider attached, not that it reattaches one.
  bike_->crash_timer = 40;
  bike_reset(bike_);
  EXPECT_EQ(bike_get_clutch(bike_), 0);
  EXPECT_EQ(bike_get_gear(bike_), 0);
  EXPECT_EQ(bike_->crash_timer, 0);
  EXPECT_EQ(bike_->last_lean_slowdown_step, -1000000);
  EXPECT_EQ(dJointGetBody(bike_->joints[JOINT_RIDER], 0), bike_get_rider_body(bike_));
}

TEST_F(RiderRecordTest, RotateAboutOriginTurnsEveryBody) {
  // Half a turn about y maps (x, y, z) to (-x, y, -z), so the front wheel passes from z = 1.11 to
  // -1.11. The first rotation element becomes cos(pi) = -1, which shows that each body is turned
  // as well as carried round.
  bike_rotate_about_origin(bike_, 0, 1, 0, (float)M_PI);
  const dReal *front = dBodyGetPosition(bike_->bodies[BODY_FRONT_WHEEL]);
  EXPECT_NEAR(front[2], -1.11, 1e-6);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) EXPECT_NEAR(dBodyGetRotation(bike_->bodies[i])[0], -1, 1e-9);
}

// The body-set operations are the last guard before the physics library,
// which aborts on a NaN: a non-finite move or turn, or a turn about no axis,
// leaves every body where it was.
TEST_F(RiderRecordTest, NonFinitePosesAreRefused) {
  const float inf = INFINITY, nan = NAN;
  struct Case {
    // Holds a move in the first three values, or an axis and then an angle in radians when rotate
    // is set. The last case is finite but has no axis.
    float v[4];
    bool rotate;
  };
  const Case cases[] = {
      {{inf, 0, 0, 0}, false}, {{0, nan, 0, 0}, false}, {{0, 0, -inf, 0}, false}, {{0, 1, 0, nan}, true},
      {{0, 1, 0, inf}, true},  {{nan, 1, 0, 1}, true},  {{0, 0, 0, 1}, true},
  };
  for (const Case &c : cases) {
    dReal before[BIKE_BODY_COUNT][3];
    // The library returns a pointer to the body's live position, so the values are copied; a kept
    // pointer would compare the body with itself.
    for (int i = 0; i < BIKE_BODY_COUNT; i++) memcpy(before[i], dBodyGetPosition(bike_->bodies[i]), sizeof before[i]);
    if (c.rotate) {
      bike_rotate_about_origin(bike_, c.v[0], c.v[1], c.v[2], c.v[3]);
    } else {
      bike_translate(bike_, c.v[0], c.v[1], c.v[2]);
    }
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      const dReal *p = dBodyGetPosition(bike_->bodies[i]);
      for (int k = 0; k < 3; k++) EXPECT_EQ(p[k], before[i][k]) << c.rotate << " body " << i;
      EXPECT_EQ(dBodyGetRotation(bike_->bodies[i])[0], 1) << "still upright";
    }
  }
}

TEST_F(RiderRecordTest, SetupValuesAreConverted) {
  BikeSetup s{};
  s.leveling = 30;
  s.roll_limit_angle = 90;
  s.arcade_physics = 1;
  // no_arcade wins over arcade_physics, so the option reads 0 although both are set.
  s.no_arcade = 1;
  s.stop_wheelies = 1;
  s.dab_when_stopped = 1;
  s.max_dab_speed_mph = 10;
  s.slow_damping_factor = 1;
  s.land_damping_factor = 2;
  s.full_lock_speed = 10;
  s.restricted_lock_speed = 50;
  s.fork_compression = 100;
  s.fork_rebound = 0;
  s.fork_spring = 50;
  s.shock_compression = 50;
  s.rider_vertical_spring = 30;
  s.rider_mass_distribution = 0.5f;
  bike_apply_setup(bike_, &s);
  EXPECT_EQ(bike_->leveling, 30);
  EXPECT_NEAR(bike_->roll_limit_angle, M_PI / 2, 1e-6);
  EXPECT_EQ(bike_get_arcade_physics(bike_), 0);
  EXPECT_EQ(bike_get_stop_wheelies(bike_), 3);
  EXPECT_EQ(bike_get_auto_dab(bike_), 1);
  EXPECT_NEAR(bike_->max_dab_speed, 14.666667f, 1e-4);
  EXPECT_FLOAT_EQ(bike_->fork_compression, 120);
  EXPECT_FLOAT_EQ(bike_->fork_rebound, 16);  // base 32 at setting 0
  // A setup value of 50 acts as factor 1: 800 is twice the 400 that factor 0.5 gives in
  // SprocketsAndSuspensionSetup. Setting 0 likewise acts as 0.5, hence the rebound's 32 * 0.5 =
  // 16.
  EXPECT_FLOAT_EQ(bike_->shock_compression, 800);
  EXPECT_NEAR(bike_->rider_vertical_spring, 0.3f, 1e-6);
  dMass m;
  dBodyGetMass(bike_get_rider_body(bike_), &m);
  EXPECT_NEAR(m.mass, 0.5 * 5.46875, 1e-6);
}

}  // namespace
