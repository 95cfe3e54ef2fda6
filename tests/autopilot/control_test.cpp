/*
 * Checks the autopilot's control functions one at a time, by setting a bare bike's state and
 * comparing the inputs or numbers they give with values worked out by hand. No physics step runs:
 * bodies stay where place() or a direct ODE call puts them, and wheel contact is faked through its
 * depth. Most tests walk a table of cases on the same rider, so each loop sets again the state its
 * cases depend on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/control.h"
#include "bike/physics_world.h"
#include "tests/autopilot/autopilot_fixture.h"

namespace {

using Control = BareBike;

// Right is +x and ahead is -z, so a point l to the right and h ahead of the origin is (l, 0, -h).
const AutopilotFrame kFacingMinusZ = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The brake value is expected of both front and rear; crash goes into crash_timer.
struct GroundCase {
  const char *name;
  float speed, target;
  int gear;
  float rpm;
  int crash;
  float throttle, brake, clutch;
};

// Throttle and brake follow the speed error in ft/s up to 1: 0.5 too fast gives brake 0.5, 2 too
// fast gives 1. The first gear clutch values fit a ramp over the last 1000 rpm below the fixture's
// downshift_rpm of 6000: (5500 - 5000) / 1000 = 0.5.
TEST_F(Control, SpeedControlOnTheGround) {
  const GroundCase cases[] = {
      {"at the target", 30, 30, 2, 0, 0, 0, 0, 1},
      {"half a foot above", 30.5f, 30, 2, 0, 0, 0, 0.5f, 1},
      {"two feet above", 32, 30, 2, 0, 0, 0, 1, 1},
      {"half a foot below", 29.5f, 30, 2, 0, 0, 0.5f, 0, 1},
      {"far below", 10, 30, 2, 0, 0, 1, 0, 1},
      {"far below, crashed", 10, 30, 2, 0, 1, 0, 0, 1},
      {"first gear, low revs", 10, 30, 0, 4000, 0, 1, 0, 0},
      {"first gear, taking up", 10, 30, 0, 5500, 0, 1, 0, 0.5f},
      {"first gear, at the downshift speed", 10, 30, 0, 6000, 0, 1, 0, 1},
  };
  for (const GroundCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A positive depth puts the rear wheel on the ground; the air test uses 0.
    rider_->rear.contact.depth = 0.1f;
    rider_->gear = c.gear;
    // Engine speed is in radians per second: 6000 rpm is about 628.
    rider_->engine_speed = c.rpm * 2 * (float)M_PI / 60;
    rider_->crash_timer = c.crash;
    autopilot_speed_control(rider_, c.speed, c.target);
    EXPECT_NEAR(rider_->throttle, c.throttle, 1e-4);
    EXPECT_NEAR(rider_->front_brake, c.brake, 1e-4);
    EXPECT_NEAR(rider_->rear_brake, c.brake, 1e-4);
    EXPECT_NEAR(rider_->clutch, c.clutch, 1e-3);
  }
}

// front_height is the front wheel's height over the chassis. A negative pitch_rate, about +x,
// drops the nose of a bike facing -z.
struct AirCase {
  const char *name;
  float front_height, pitch_rate;
  float throttle, rear_brake, clutch;
};

TEST_F(Control, AttitudeInTheAir) {
  const AirCase cases[] = {
      {"nose 1.5 ft high, steady", 1.5f, 0, 0, 1, 0},
      {"nose 0.5 ft high, steady", 0.5f, 0, 0, 0, 0.125f},
      {"nose high, dropping slowly", 1.5f, -0.5f, 0, 0, 0.125f},
      {"nose low, dropping fast", -1, -1, 1, 0, 0.125f},
  };
  for (const AirCase &c : cases) {
    SCOPED_TRACE(c.name);
    rider_->rear.contact.depth = 0;
    rider_->crash_timer = 0;
    place(0, 10, 0);
    // place() sets the wheels level with the chassis, so the front one is moved after it.
    dBodySetPosition(rider_->bodies[BODY_FRONT_WHEEL], 0, 10 + c.front_height, -2);
    dBodySetAngularVel(rider_->bodies[BODY_CHASSIS], c.pitch_rate, 0, 0);
    // Left on, to show that the call releases it in the air.
    rider_->front_brake = 1;
    // At 40 against a target of 30 the ground rule would brake; in the air attitude decides, and a
    // low nose even gets full throttle.
    autopilot_speed_control(rider_, 40, 30);
    EXPECT_FLOAT_EQ(rider_->throttle, c.throttle);
    EXPECT_FLOAT_EQ(rider_->rear_brake, c.rear_brake);
    EXPECT_FLOAT_EQ(rider_->front_brake, 0);
    EXPECT_FLOAT_EQ(rider_->clutch, c.clutch);
  }
}

// Progress counts from 1 at the first point, with 0 for a bike behind the path. At z = -2 the bike
// is halfway from point 2 to point 3, counted from 0, hence 2.5 + 1 = 3.5.
TEST_F(Control, PathProgress) {
  EXPECT_EQ(autopilot_path_progress(rider_), 0) << "an empty path";
  // Points every 4 ft ahead of the chassis (facing -z) from z = 8 down.
  set_path(straight_points(0, 8, 0, -1, 10), 6);
  struct {
    float z;
    float progress;
  } cases[] = {
      {-2, 3.5f},      // between points 2 (z = 0) and 3 (z = -4)
      {0.5f, 2.875f},  // just behind point 2
      {9, 0},          // behind the whole path
  };
  for (const auto &c : cases) {
    place(0, 0, c.z);
    SCOPED_TRACE(c.z);
    EXPECT_NEAR(autopilot_path_progress(rider_), c.progress, 1e-4);
  }
}

// The sign gives the side, positive to the right. Without an offset a target ahead gives 1.5 * (l
// * l + h * h) / l, so (10, 20) gives 75; one abreast or behind gives 2 * l.
TEST_F(Control, PursuitRadius) {
  place(0, 0, 0);
  struct {
    float l, h, offset, radius;
  } cases[] = {
      {5, -1, 0, 10},   // behind, to the right
      {-5, 0, 0, -10},  // abreast on the left
      {10, 20, 0, 1.5f * (100 + 400) / 10},
      {-10, 20, 0, -1.5f * (100 + 400) / 10},
      // With an offset the aim is pushed away from the point |o| from (o, 0).
      {3, 4, 3, 7.5f},
  };
  for (const auto &c : cases) {
    float target[3] = {c.l, 0, -c.h};
    // The tolerance grows with the radius: 75 may be off by 0.075.
    EXPECT_NEAR(autopilot_pursuit_radius(rider_, target, c.offset, kFacingMinusZ), c.radius, 1e-3 * fabsf(c.radius))
        << c.l << " " << c.h;
  }
  float ahead[3] = {0, 0, -20};
  float r = autopilot_pursuit_radius(rider_, ahead, 0, kFacingMinusZ);
  // With no sideways distance a plain division would give infinity.
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_NEAR(r, 60.0f * 60.0f / 2e-6f, 1e6f) << "straight ahead is a huge but finite radius";
}

// The extents are relative to the centre: x runs from 10 - 2 to 10 + 2, z from 20 - 9 to 20 + 4.
// Neighbours in the list share an edge, starting at the front left.
TEST_F(Control, BoxCornersGoRoundTheBox) {
  float corners[4][3];
  float centre[3] = {10, 0, 20};
  autopilot_box_corners(corners, centre, kFacingMinusZ, -2, -9, 2, 4);
  const float expected[4][2] = {{8, 11}, {8, 24}, {12, 24}, {12, 11}};
  for (int k = 0; k < 4; k++) {
    EXPECT_FLOAT_EQ(corners[k][0], expected[k][0]) << k;
    EXPECT_FLOAT_EQ(corners[k][2], expected[k][1]) << k;
  }
}

struct TrafficCase {
  const char *name;
  float seconds;      // since the drop
  float other_x;      // the other chassis, abeam of the probe
  float other_speed;  // moving forward (-z)
  float expected;
  bool clears_picks;
};

// Own bike at the origin at 40 ft/s under a limit of 40 ft/s, the probe at
// the chassis.
TEST_F(Control, TrafficSpeedLimit) {
  // Close behind a slow rider the limit is (1 - weight / 4) times that rider's speed: 10 at weight
  // 0, 7.5 at 1 and 9.5 at 0.2. The closing case gives up two thirds of the 20 ft/s difference.
  const TrafficCase cases[] = {
      {"slow rider close, weight 0 before 3 s", 1, 5, 10, 10, false},
      {"slow rider close, full weight", 15, 15, 10, 0.75f * 10, false},
      {"faster rider out of reach", 15, 50, 50, 40, false},
      {"slow rider far off", 15, 400, 10, 40, false},
      {"closing on a slow rider", 15, 58, 20, 40 - 20 * (2.0f / 3), true},
      {"weight 0.2 from 100 s on", 110, 13, 10, (1 - 0.2f / 4) * 10, false},
  };
  for (const TrafficCase &c : cases) {
    SCOPED_TRACE(c.name);
    race_start_tick = 0;
    // There are 128 ticks in a second and the drop is at tick 0, so 15 s is tick 1920.
    sim_tick = (int)(c.seconds * 128);
    place(0, 0, 0, 0, 0, -40);
    dBodySetPosition(other_->bodies[BODY_CHASSIS], c.other_x, 0, 0);
    dBodySetLinearVel(other_->bodies[BODY_CHASSIS], 0, 0, -c.other_speed);
    // A nonzero id set anew for each case, so that a pick cleared to 0 shows.
    rider_->picked_line_ids[2] = 7;
    float limit = autopilot_traffic_speed_limit(rider_, 0, kFacingMinusZ, 40, 40, other_);
    EXPECT_NEAR(limit, c.expected, 1e-3);
    EXPECT_EQ(rider_->picked_line_ids[2] == 0, c.clears_picks);
  }
}

// The clutch takes up over a quarter second, 4 * t held within 0 and 1, and dab is the rest: t =
// 0.1 gives 0.4 and 0.6.
TEST_F(Control, LaunchFromTheGate) {
  struct {
    float t;
    float clutch;
    int auto_shift;
    float dab;
  } cases[] = {
      {-0.1f, 0, 0, 1},           {0, 0, 0, 1},     {0.1f, 0.4f, 0, 0.6f},
      {0.1875f, 0.75f, 1, 0.25f}, {0.25f, 1, 1, 0}, {1.5f, 1, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t);
    // Gear, steering and brakes start wrong on purpose, so the checks see what the launch sets.
    rider_->gear = 4;
    rider_->steer = 0.5f;
    rider_->front_brake = rider_->rear_brake = 1;
    rider_->crash_timer = 0;
    float clutch = autopilot_launch(rider_, c.t);
    EXPECT_FLOAT_EQ(clutch, c.clutch);
    EXPECT_FLOAT_EQ(rider_->clutch, c.clutch);
    EXPECT_EQ((rider_->options & OPTION_AUTO_SHIFT) != 0, c.auto_shift != 0);
    if (!c.auto_shift) {
      EXPECT_EQ(rider_->gear, 1) << "second gear for the launch";
    }
    EXPECT_FLOAT_EQ(rider_->throttle, 1);
    EXPECT_FLOAT_EQ(rider_->dab, c.dab);
    EXPECT_FLOAT_EQ(rider_->steer, 0);
    EXPECT_FLOAT_EQ(rider_->front_brake + rider_->rear_brake, 0);
  }
  // Gears count from 0, so index 1 is second gear and a ratio of 0 means the bike has none.
  rider_->def.gear_ratios[1] = 0;
  rider_->crash_timer = 10;
  autopilot_launch(rider_, 0);
  EXPECT_EQ(rider_->gear, 0) << "first gear when there is no second";
  EXPECT_EQ(rider_->throttle, 0) << "no throttle while crashed";
}

}  // namespace
