// Ejection, the loose feet and the remount.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/bike_physics.h"
#include "bike/crash.h"
#include "bike/physics_world.h"
#include "terrain/terrain.h"
#include "tests/bike/bike_world.h"

namespace {

class BikeCrash : public BikeWorld {
 protected:
  RiderRecord *standing_bike() {
    make_terrain(0);
    RiderRecord *bike = place_bike(384, 600);
    bike_set_auto_dab(bike, 1);
    step(256);
    return bike;
  }
  // Throws the rider relative to the chassis at the rider's place.
  void throw_rider(RiderRecord *bike, double speed) {
    dBodyID body = bike_get_rider_body(bike);
    const dReal *p = dBodyGetPosition(body);
    dVector3 vc;
    dBodyGetPointVel(bike_get_chassis_body(bike), p[0], p[1], p[2], vc);
    dBodySetLinearVel(body, vc[0], vc[1] + speed * 0.6, vc[2] + speed * 0.8);
    // The ring holds the same velocity, so only the speed jump can eject.
    const dReal *v = dBodyGetLinearVel(body);
    for (auto &slot : bike->rider_velocity_ring)
      for (int i = 0; i < 3; i++) slot[i] = (float)v[i];
  }
};

TEST_F(BikeCrash, SpeedJumpEjectsAbove31FeetPerSecond) {
  RiderRecord *bike = standing_bike();
  throw_rider(bike, 30.9);
  bike_check_crash(bike);
  EXPECT_EQ(bike->crash_timer, 0);
  throw_rider(bike, 31.1);
  bike->roll_hold = -5;  // after bike contacts nobody is thrown off
  bike_check_crash(bike);
  EXPECT_EQ(bike->crash_timer, 0);
  bike->roll_hold = 0;
  bike_check_crash(bike);
  EXPECT_EQ(bike->crash_timer, BIKE_CRASH_STEPS);
  EXPECT_EQ(dJointGetBody(bike->joints[JOINT_RIDER], 0), nullptr);
}

TEST_F(BikeCrash, ThrownRiderFallsFreeAndIsSeatedAgain) {
  RiderRecord *bike = standing_bike();
  // A jolt through the rider joint just before the throw.
  bike->joint_feedback[JOINT_RIDER].f1[1] = 5000;
  throw_rider(bike, 31.1);
  // As in a race step: the bike's physics runs right after the world step.
  bike_physics_step(bike, 1);
  sim_tick++;
  ASSERT_EQ(bike->crash_timer, BIKE_CRASH_STEPS);
  bike_set_throttle(bike, 1);
  EXPECT_EQ(bike_get_throttle(bike), 0);

  const BikeDefinition *d = &bike->def;
  float leg = d->thigh + d->shin;
  int steps = 0;
  while (bike->crash_timer > 0 && steps < 128 * 30) {
    step(1);
    steps++;
    float hips[2][3];
    for (int side = 0; side < 2; side++) {
      dVector3 w;
      const float *hip = side ? d->right_hip : d->left_hip;
      dBodyGetRelPointPos(bike_get_rider_body(bike), hip[0], hip[1], hip[2], w);
      for (int i = 0; i < 3; i++) hips[side][i] = (float)w[i];
    }
    const float *feet[2] = {bike->left_foot, bike->right_foot};
    for (int side = 0; side < 2; side++) {
      const float *f = feet[side];
      ASSERT_GT(f[1], terrain_height_at(terrain, f[0], f[2])) << "step " << steps;
      float dx = f[0] - hips[side][0], dy = f[1] - hips[side][1], dz = f[2] - hips[side][2];
      ASSERT_LE(sqrtf(dx * dx + dy * dy + dz * dz), leg + 1e-3f) << "step " << steps;
    }
  }
  ASSERT_EQ(bike->crash_timer, 0);
  EXPECT_GE(steps, BIKE_CRASH_STEPS);  // the remount takes at least 512 steps
  EXPECT_EQ(dJointGetBody(bike->joints[JOINT_RIDER], 0), bike_get_rider_body(bike));
  // The stale jolt is not applied again.
  EXPECT_EQ(bike->joint_feedback[JOINT_RIDER].f1[1], 0);
  const dReal *rp = dBodyGetPosition(bike_get_rider_body(bike));
  dVector3 seat;
  dBodyGetRelPointPos(bike_get_chassis_body(bike), d->rider_position[0] - d->chassis_position[0],
                      d->rider_position[1] - d->chassis_position[1], d->rider_position[2] - d->chassis_position[2],
                      seat);
  EXPECT_LT(fabs(rp[0] - seat[0]) + fabs(rp[1] - seat[1]) + fabs(rp[2] - seat[2]), 1e-9);
  step(256);
  EXPECT_EQ(bike->crash_timer, 0);
}

TEST(RiderFeetConstraints, DistanceAndPlaneReplaceTheNormalVelocity) {
  dInitODE2(0);
  dWorldID world = dWorldCreate();
  dBodyID body = dBodyCreate(world);
  dBodySetLinearVel(body, 0, 2, 0);
  const float anchor[3] = {0, 0, 0};
  float point[3] = {0, 5, 0}, velocity[3] = {1, 7, 0};
  rider_constrain_point_distance(body, anchor, 3, point, velocity);
  EXPECT_FLOAT_EQ(point[1], 3);
  EXPECT_FLOAT_EQ(velocity[1], 2);  // the anchor's velocity along the leg
  EXPECT_FLOAT_EQ(velocity[0], 1);
  const float plane[3] = {0, 4, 0}, up[3] = {0, 1, 0};
  rider_constrain_point_plane(body, plane, up, point, velocity);
  EXPECT_FLOAT_EQ(point[1], 4);
  EXPECT_FLOAT_EQ(velocity[1], 2);
  float inside[3] = {0, 1, 0}, v2[3] = {0, 9, 0};
  rider_constrain_point_distance(body, anchor, 3, inside, v2);
  EXPECT_FLOAT_EQ(v2[1], 9);
  dWorldDestroy(world);
  dCloseODE();
}

}  // namespace
