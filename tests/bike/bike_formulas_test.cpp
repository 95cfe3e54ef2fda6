// The suspension, balance and drivetrain formulas of a bike step, each on a
// bike record set to round values, against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bike/bike_physics.h"
#include "bike/engine.h"
#include "bike/hinge_angle.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "tests/bike/bike_world.h"

namespace {

constexpr float kPi = 3.14159265358979f;

std::unique_ptr<RiderRecord> blank_record() { return std::make_unique<RiderRecord>(); }

// Travel 1, air gap 0.5 (0.1 for the fullest oil), preload 0.1, spring 100,
// rebound 10, compression 5. air = 82.4616928 ((A / (A - c))^1.4 - 1) with
// A = 1.5: 1.2178 at c = 1/64, 63.0105 at c = 0.5, 301.4417 at c = 1; with
// A = 1.1 it is 110.1977 at c = 0.5.
TEST(BikeFormulas, ForkForceIsAirSpringCoilAndDampingFadedInOverTheFirstThirtySecond) {
  auto r = blank_record();
  r->def.fork_travel = 1;
  r->fork_preload = 0.1f, r->fork_spring = 100, r->fork_rebound = 10, r->fork_compression = 5;
  const struct {
    float oil, x, v, force;
  } cases[] = {
      {0.5f, 0, 0, 0},                                       // fully extended: no force at all
      {0.5f, 0, -3, 0},                                      // nor while moving there
      {0.5f, -1.0f / 64, 0, (1.217778f + 11.5625f) * 0.5f},  // half faded in at 1/64
      {0.5f, -0.5f, 0, 63.010508f + 60},                     // air + (0.1 + 0.5) x 100
      {0.5f, -0.5f, -2, 63.010508f + 60 + 10},               // compressing: -(-2 x 5)
      {0.5f, -0.5f, 2, 63.010508f + 60 - 20},                // rebounding: -(2 x 10)
      {0.1f, -0.5f, 0, 110.197730f + 60},                    // more oil: the air stiffens sooner
      {0.5f, -1.2f, 0, 301.441746f + 130},                   // past the travel the air stops at c = 1
  };
  for (const auto &c : cases) {
    r->fork_oil = c.oil;
    EXPECT_NEAR(bike_fork_force(r.get(), c.x, c.v), c.force, 2e-3f) << "x " << c.x << " v " << c.v << " oil " << c.oil;
  }
}

// Travel 0.5 rad, linkage ratios 2 extended and 4 compressed, spring 50,
// preload 0.1, compression 3, rebound 6. s = -theta / 0.5; r = 2 + 2 s / 0.5;
// X = 2 s + s^2 / 0.5.
TEST(BikeFormulas, ShockTorqueFollowsTheRisingLinkageAndFadesIn) {
  auto r = blank_record();
  r->def.swingarm_travel = 0.5f;
  r->def.linkage_ratio_extended = 2, r->def.linkage_ratio_compressed = 4;
  r->shock_spring = 50, r->shock_preload = 0.1f, r->shock_compression = 3, r->shock_rebound = 6;
  const struct {
    float theta, omega, torque;
  } cases[] = {
      {0, 0, 0},
      {0, -5, 0},
      // s = 0.5: r = 4, X = 1.5; compressing at 1 rad/s adds 16 x 3.
      {-0.25f, -1, 4 * 50 * 1.6f + 16 * 3},
      // s = 1: r = 6, X = 4.
      {-0.5f, 0, 6 * 50 * 4.1f},
      // s = 0.01, faded to 0.32: r = 2.04, X = 0.0202; rebounding at 2 rad/s
      // takes 2.04^2 x 12.
      {-0.005f, 2, (2.04f * 50 * 0.1202f - 2.04f * 2.04f * 12) * 0.32f},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(bike_shock_torque(r.get(), c.theta, c.omega), c.torque, 2e-3f) << c.theta << " " << c.omega;
}

// The arcade model leans toward -(pi/4) x steer at up to 1.5 rad/s (roll
// damping 40 or less), 1.0 at roll damping 80, slowing within 1/16 rad of
// the goal.
TEST(BikeFormulas, ArcadeLeanRateDrivesTowardAQuarterTurnPerFullSteer) {
  auto r = blank_record();
  const struct {
    float roll_damping, steer, lean, rate;
  } cases[] = {
      {40, 1, 0, -1.5f},
      {20, 1, 0, -1.5f},
      {60, 1, 0, -1.25f},
      {80, 1, 0, -1.0f},
      {120, 1, 0, -1.0f},
      {40, 1, -kPi / 4 + 0.03f, -0.72f},  // just short of the goal
      {40, 1, -kPi / 4 - 0.03f, 0.72f},   // just past it: back
      {40, 0, 0.5f, -1.5f},               // no steer: upright
      {40, -0.5f, 0, 1.5f},
  };
  for (const auto &c : cases) {
    r->roll_damping = c.roll_damping, r->steer = c.steer;
    EXPECT_NEAR(bike_arcade_lean_rate(r.get(), c.lean), c.rate, 1e-4f)
        << c.roll_damping << " " << c.steer << " " << c.lean;
  }
}

// Roll damping 10, leveling 20, slow damping below 20 ft/s at half, roll
// limit 0.5 rad with factor 4: at 30 ft/s, roll rate 0.2 and lean 0.1 give
// 2 + 2.
TEST(BikeFormulas, RollControlDampsLevelsSlowsAndStiffensPastTheRollLimit) {
  auto r = blank_record();
  r->roll_damping = 10, r->leveling = 20, r->slow_damping_speed = 20, r->slow_damping_factor = 0.5f;
  r->roll_limit_angle = 0.5f, r->roll_limit_factor = 4;
  const struct {
    float wz, lean, speed, roll;
  } cases[] = {
      {0.2f, 0.1f, 30, 4},
      {0.2f, 0.1f, 10, 3},              // slow: x (0.5 + 0.5 x 0.5)
      {0.2f, 0.1f, 0, 2},               // standstill: x 0.5
      {0.2f, 0.7f, 30, 2 * 1.8f + 14},  // rolling further past the limit: x (0.2 x 4 + 1)
      {-0.2f, 0.7f, 30, -2 + 14},       // rolling back: plain damping
      {-0.2f, -0.7f, 30, -2 * 1.8f - 14},
  };
  for (const auto &c : cases) {
    r->land_damping = 1;
    EXPECT_NEAR(bike_roll_control(r.get(), c.wz, c.lean, c.speed), c.roll, 1e-4f)
        << c.wz << " " << c.lean << " " << c.speed;
  }
}

// After a landing the damping starts at the landing factor 3 and falls by
// (3 - 1) / 128 / falloff each step, never below 1; with no falloff it is 1
// after the first step.
TEST(BikeFormulas, LandingDampingFadesBackToPlainDamping) {
  auto r = blank_record();
  r->roll_damping = 10;
  r->land_damping_factor = 3;
  const struct {
    float falloff;
    float rolls[3];
  } cases[] = {
      {0.5f, {6, 0.2f * 10 * (3 - 0.03125f), 0.2f * 10 * (3 - 0.0625f)}},
      {0, {6, 2, 2}},
      {0.001f, {6, 2, 2}},
  };
  for (const auto &c : cases) {
    r->land_damping_falloff = c.falloff;
    r->land_damping = 3;
    for (float roll : c.rolls) EXPECT_NEAR(bike_roll_control(r.get(), 0.2f, 0, 30), roll, 1e-4f) << c.falloff;
  }
}

// Strength 2, steer 0.5, roll limit 0.5 rad, dab speed 20 ft/s, base torque
// 0.4. With direct steering 1 the base torque passes untouched; at 0.25 the
// roll steering P takes three quarters. Target lean G: at s^2 = 100,
// (1 - 0.75^4) x 0.5 = 0.3418; at 300, 0.5 + (2 pi - 0.5) x 75 / 175 =
// 2.9785; at 2500 (past the dab speed), 2 pi.
TEST(BikeFormulas, RollSteeringTracksTheTargetLeanBelowFullDirectSteering) {
  auto r = blank_record();
  r->steering_strength = 2, r->roll_limit_angle = 0.5f, r->max_dab_speed = 20;
  const struct {
    float direct, steer, s2, wz, lean, torque;
    const char *what;
  } cases[] = {
      {1, 0.5f, 100, -0.5f, 0.1f, 0.4f, "direct steering alone"},
      // g = (-0.1709 - 0.1) x 2.5 = -0.6772; P = 2 x 4 x (-0.5 + 0.5522).
      {0.25f, 0.5f, 100, -0.5f, 0.1f, 0.1f + 0.75f * 0.417969f, "slow"},
      // g = -3.9731 (righting, within 9.817): P = 2 x 4 x (-3.75 + 3.8481).
      {0.25f, 0.5f, 300, -3.75f, 0.1f, 0.1f + 0.75f * 0.785080f, "between 15 ft/s and the dab speed"},
      // g = -7.604 leans further: held to -3.92699; P = 2 x 4 x (-3.75 + 3.80199).
      {0.25f, 0.5f, 2500, -3.75f, -0.1f, 0.1f + 0.75f * 0.415928f, "leaning rate limit"},
      // g = -12.816 rights the bike: held to -9.81748; P = 2 x 4 x (-9.6 + 9.69248).
      {0.25f, 0.8f, 2500, -9.6f, 0.1f, 0.1f + 0.75f * 0.739816f, "righting rate limit"},
      // At a standstill G = 0: g = -0.25; P = 2 x 4 x 0.125.
      {0.25f, 0.5f, 0, 0, 0.1f, 0.1f + 0.75f * 1.0f, "standstill"},
  };
  for (const auto &c : cases) {
    r->direct_steering = c.direct, r->steer = c.steer;
    EXPECT_NEAR(bike_roll_steering(r.get(), 0.4f, c.s2, c.wz, c.lean), c.torque, 2e-4f) << c.what;
  }
}

// While the hold counts down from 192 the roll term is capped at
// (192 - H) / 192 x 200; above 192 it is reversed by (H - 192) / 64, at most
// whole.
TEST(BikeFormulas, RollHoldCapsThenReversesTheRollTerm) {
  auto r = blank_record();
  const struct {
    float hold, roll, scaled;
  } cases[] = {
      {0, 150, 150}, {-5, 150, 150}, {96, 150, 100}, {96, -150, -100}, {96, 50, 50},
      {192, 150, 0}, {200, 80, -10}, {224, 80, -40}, {300, 80, -80},   {1, 250, 200 * 191.0f / 192},
  };
  for (const auto &c : cases) {
    r->roll_hold = c.hold;
    EXPECT_NEAR(bike_roll_hold_scale(r.get(), c.roll), c.scaled, 1e-3f) << c.hold << " " << c.roll;
  }
}

// The drivetrain on a stock five-speed bike settled on flat ground, its
// torque curves flat so only the clutch moves the engine.
class Drivetrain : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    make_terrain(0);
    bike_ = place_bike(384, 384);
    step(256);
    ASSERT_LT(bike_hinge_angle(bike_, JOINT_SWINGARM), -0.01) << "the rear suspension carries the bike";
  }
  void flat_curves(float closed, float full) {
    for (int i = 0; i < BIKE_TORQUE_POINTS; i++)
      bike_->def.closed_throttle_torque[i] = closed, bike_->def.full_throttle_torque[i] = full;
  }
  float reduction() const {
    return bike_->def.primary_reduction * bike_->def.gear_ratios[bike_->gear] * bike_->final_drive;
  }
  // Spins the rear wheel on its axle at the rate (rad/s) relative to the
  // swingarm, forward for a positive rate.
  void spin_rear(float rate) {
    dJointID axle = bike_->joints[JOINT_REAR_AXLE];
    dVector3 axis;
    dJointGetHingeAxis(axle, axis);
    const dReal *arm = dBodyGetAngularVel(bike_->bodies[BODY_SWINGARM]);
    for (float sign : {1.0f, -1.0f}) {
      float k = sign * rate;
      dBodySetAngularVel(bike_->bodies[BODY_REAR_WHEEL], arm[0] + k * axis[0], arm[1] + k * axis[1],
                         arm[2] + k * axis[2]);
      if (fabs(dJointGetHingeAngleRate(axle) - rate) < 1e-3 * fabs(rate) + 1e-3) return;
    }
    FAIL() << "the rear axle does not turn at " << rate;
  }
  void set_contacts(float front_depth, float front_speed, float rear_depth, float rear_speed) {
    bike_->front.contact.depth = front_depth;
    bike_->rear.contact.depth = rear_depth;
    for (int i = 0; i < 3; i++) bike_->front.contact.velocity[i] = bike_->rear.contact.velocity[i] = 0;
    bike_->front.contact.velocity[0] = front_speed;
    bike_->rear.contact.velocity[0] = rear_speed;
  }
  RiderRecord *bike_ = nullptr;
};

// Engagement 3000 rpm; a wound-up spring of 100 x 0.1 = 10 lb ft (damper
// off, wheel still). The torque passed on, e^2 x 10, is read back from the
// engine's slowing: T = -R I dw / dt.
TEST_F(Drivetrain, TheAutomaticClutchOpensBelowTheEngagementSpeedButNotForEngineBraking) {
  flat_curves(0, 0);
  bike_->def.clutch_spring = 100;
  bike_->def.clutch_damper = 0;
  bike_->options = 0;
  spin_rear(0);
  const struct {
    float engage, rpm, clutch, windup, transmitted;
    const char *what;
  } cases[] = {
      {3000, 2000, 1, 0.1f, 0, "below the engagement speed: open"},
      {3000, 4000, 1, 0.1f, 0.25f * 10, "half way up the 2000 rpm: e = 0.5"},
      {3000, 4000, 0.3f, 0.1f, 0.09f * 10, "the rider's clutch holds it less"},
      {3000, 6000, 0.8f, 0.1f, 0.64f * 10, "past the automatic range: the rider's clutch"},
      {3000, 2000, 1, -0.1f, -10, "engine braking passes with the full clutch"},
      {0, 1000, 1, 0.1f, 0.25f * 10, "engagement 0: only the lowest 2000 rpm are automatic"},
  };
  for (const auto &c : cases) {
    bike_->auto_clutch_rpms = c.engage;
    bike_->clutch = c.clutch;
    bike_->throttle = 0;
    float omega = c.rpm / 9.549296585513721f;
    bike_->engine_speed = omega;
    bike_->engine_angle = (float)bike_hinge_angle(bike_, JOINT_REAR_AXLE) + c.windup;
    float R = reduction();
    bike_drivetrain_step(bike_);
    float transmitted = -R * bike_->engine_inertia * (bike_->engine_speed - omega) / (float)SIM_DT;
    EXPECT_NEAR(transmitted, c.transmitted, 0.02f) << c.what;
  }
}

// Brake torques 100 front and 80 rear at inputs 0.5 and 1; a wheel slides
// when its contact point moves faster than 2 ft/s.
TEST_F(Drivetrain, AntilockAndTheStopWheeliesBrakeReleaseFreeTheBrakes) {
  flat_curves(0, 0);
  bike_->front_brake_torque = 100, bike_->rear_brake_torque = 80;
  const struct {
    int options;
    float front_depth, front_speed, rear_depth, rear_speed;
    float front, rear;
    const char *what;
  } cases[] = {
      {0, 0.1f, 3, 0.1f, 3, 50, 80, "no assists: both brakes whatever the slide"},
      {OPTION_FRONT_ANTILOCK, 0.1f, 3, 0.1f, 3, 0, 80, "front sliding on the ground"},
      {OPTION_FRONT_ANTILOCK, 0.1f, 1.9f, 0.1f, 3, 50, 80, "front rolling"},
      {OPTION_FRONT_ANTILOCK, 0, 3, 0.1f, 3, 50, 80, "front in the air"},
      {OPTION_REAR_ANTILOCK, 0.1f, 3, 0.1f, 3, 50, 0, "rear sliding on the ground"},
      {OPTION_REAR_ANTILOCK, 0.1f, 3, 0, 3, 50, 80, "rear in the air"},
      {OPTION_STOP_WHEELIES_BRAKE, 0.1f, 0, 0, 0, 0, 80, "stoppie: rear up, front down"},
      {OPTION_STOP_WHEELIES_BRAKE, 0.1f, 0, 0.1f, 0, 50, 80, "both wheels down"},
      {OPTION_STOP_WHEELIES_BRAKE, 0, 0, 0, 0, 50, 80, "both in the air"},
  };
  for (const auto &c : cases) {
    bike_->options = (unsigned char)c.options;
    bike_->front_brake = 0.5f, bike_->rear_brake = 1;
    set_contacts(c.front_depth, c.front_speed, c.rear_depth, c.rear_speed);
    bike_drivetrain_step(bike_);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(bike_->joints[JOINT_FRONT_AXLE], dParamFMax), c.front) << c.what;
    EXPECT_FLOAT_EQ(dJointGetHingeParam(bike_->joints[JOINT_REAR_AXLE], dParamFMax), c.rear) << c.what;
    EXPECT_EQ(dJointGetHingeParam(bike_->joints[JOINT_FRONT_AXLE], dParamVel), 0) << c.what;
  }
}

// Full throttle 30 lb ft, closed -5. With the stop-wheelies cut on, drive
// is cut while the front is up and the rear down, unless the nose already
// drops faster than 1/32 rad/s; engine braking always passes.
TEST_F(Drivetrain, TheStopWheeliesCutTakesOnlyTheDriveWhileTheFrontIsUp) {
  flat_curves(-5, 30);
  const struct {
    int options;
    float front_depth, rear_depth, pitch_rate, throttle, torque;
    const char *what;
  } cases[] = {
      {OPTION_STOP_WHEELIES_CUT, 0, 0.1f, 0, 1, 0, "wheelie: cut"},
      {OPTION_STOP_WHEELIES_CUT, 0, 0.1f, -0.03f, 1, 0, "nose dropping slower than 1/32"},
      {OPTION_STOP_WHEELIES_CUT, 0, 0.1f, -0.05f, 1, 30, "nose already dropping"},
      {OPTION_STOP_WHEELIES_CUT, 0, 0.1f, 0.5f, 1, 0, "nose rising"},
      {OPTION_STOP_WHEELIES_CUT, 0.1f, 0.1f, 0, 1, 30, "both wheels down"},
      {OPTION_STOP_WHEELIES_CUT, 0, 0, 0, 1, 30, "in the air"},
      {OPTION_STOP_WHEELIES_CUT, 0, 0.1f, 0, 0, -5, "engine braking passes"},
      {0, 0, 0.1f, 0, 1, 30, "assist off"},
  };
  dBodyID chassis = bike_->bodies[BODY_CHASSIS];
  for (const auto &c : cases) {
    bike_->options = (unsigned char)c.options;
    bike_->throttle = c.throttle;
    set_contacts(c.front_depth, 0, c.rear_depth, 0);
    dVector3 w;
    dBodyVectorToWorld(chassis, c.pitch_rate, 0, 0, w);
    dBodySetAngularVel(chassis, w[0], w[1], w[2]);
    EXPECT_FLOAT_EQ(bike_engine_torque(bike_), c.torque) << c.what;
  }
}

// Automatic shifting looks every 32nd step at the wheel's speed in the
// current gear: the stock row shifts up at 10500 rpm and down below 6000,
// and has no sixth gear (its ratio is -1).
TEST_F(Drivetrain, AutomaticShiftingKeepsAFiveSpeedRowInFifth) {
  bike_->options = OPTION_AUTO_SHIFT;
  ASSERT_LT(bike_->def.gear_ratios[5], 0);
  const struct {
    int gear;
    float rate;  // rear wheel, rad/s
    int tick;
    float rear_depth, rear_speed;
    float sixth_ratio;
    int after;
    const char *what;
  } cases[] = {
      {4, 150, 512, 0.1f, 0, -1, 4, "fifth of five: stays"},
      {4, 150, 512, 0.1f, 0, 0.8f, 5, "fifth of six: up"},
      {2, 150, 512, 0.1f, 0, -1, 3, "third: up"},
      {2, 150, 513, 0.1f, 0, -1, 2, "not a 32nd step"},
      {2, 150, 512, 0.1f, 2.5f, -1, 2, "rear spinning on the ground"},
      {2, 150, 512, 0, 2.5f, -1, 3, "rear in the air"},
      {2, 20, 512, 0.1f, 0, -1, 1, "slow: down"},
      {0, 5, 512, 0.1f, 0, -1, 0, "first stays first"},
  };
  for (const auto &c : cases) {
    bike_->def.gear_ratios[5] = c.sixth_ratio;
    bike_->gear = c.gear;
    sim_tick = c.tick;
    spin_rear(c.rate);
    set_contacts(0.1f, 0, c.rear_depth, c.rear_speed);
    bike_drivetrain_step(bike_);
    EXPECT_EQ(bike_->gear, c.after) << c.what;
  }
}

}  // namespace
