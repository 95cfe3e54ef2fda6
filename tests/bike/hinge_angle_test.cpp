// A hinge's remembered angle against the physics library's own, through a
// ride and through poses set between world steps.
#include "bike/hinge_angle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bike/rider_record.h"
#include "tests/bike/bike_world.h"

namespace {

const int kHinges[] = {JOINT_STEERING, JOINT_SWINGARM, JOINT_FRONT_AXLE, JOINT_REAR_AXLE};

class HingeAngle : public BikeWorld {
 protected:
  // Every hinge, asked twice so the second answer comes from the memo.
  void expect_plain_angles(const RiderRecord *bike, int step) {
    for (int joint : kHinges) {
      dReal plain = dJointGetHingeAngle(bike->joints[joint]);
      for (int ask = 0; ask < 2; ask++) {
        dReal kept = bike_hinge_angle(bike, joint);
        ASSERT_EQ(memcmp(&kept, &plain, sizeof plain), 0) << "joint " << joint << " step " << step << " ask " << ask;
      }
    }
  }
};

TEST_F(HingeAngle, EqualsThePlainAngleEveryStepOfARide) {
  make_terrain(0.05f);
  RiderRecord *bike = place_bike(384, 700);
  bike_set_throttle(bike, 1);
  for (int i = 0; i < 400; i++) {
    bike_set_steer(bike, (i / 50) % 2 ? 0.5f : -0.5f);
    step();
    expect_plain_angles(bike, i);
  }
}

// A pose set outright, as a reset or a demo frame does, turns one body of a
// hinge without a world step: the memo must not answer for the old pose.
TEST_F(HingeAngle, FollowsABodyTurnedBetweenSteps) {
  make_terrain(0);
  RiderRecord *bike = place_bike(384, 700);
  step(64);
  expect_plain_angles(bike, 64);
  const int turned[] = {BODY_STEERING, BODY_CHASSIS, BODY_FRONT_WHEEL, BODY_SWINGARM};
  for (int body : turned) {
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0.3, 1, 0.2, 0.25);
    dBodySetRotation(bike->bodies[body], r);
    expect_plain_angles(bike, body);
  }
}

}  // namespace
