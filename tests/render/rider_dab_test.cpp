// The dabbing feet as the legs are drawn: a rider pressed against the bars
// is drawn turned back, and the feet reach for the ground from the hips of
// that turned body.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "bike/bike_definition.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "render/rider_pose_draw.h"
#include "tests/common/test_terrain.h"

namespace {

constexpr float kGround = 1.5f;

class RiderDab : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_terrain_ = terrain;
    terrain = test_terrain_make(4, 2, [](float, float) { return kGround; });
    dInitODE2(0);
    world_ = dWorldCreate();
    rider_ = std::make_unique<RiderRecord>();
    const BikeDefinition *stock = bike_definition_find("crf450(2013)");
    ASSERT_NE(stock, nullptr);
    rider_->def = *stock;
    for (int b : {BODY_CHASSIS, BODY_STEERING, BODY_RIDER}) rider_->bodies[b] = dBodyCreate(world_);
  }
  void TearDown() override {
    dWorldDestroy(world_);
    dCloseODE();
    free(terrain->heights);
    free(terrain->tilemap);
    free(terrain);
    terrain = saved_terrain_;
  }
  Terrain *saved_terrain_ = nullptr;
  dWorldID world_ = nullptr;
  std::unique_ptr<RiderRecord> rider_;
};

// Upright and standing still, a full dab puts each foot half the hips'
// spread outside its hip, on the ground. Hips that are not level (as a
// rider's body model may have them) move apart when the body is turned,
// which shows whose hips the feet were placed from.
TEST_F(RiderDab, FeetReachTheGroundFromTheHipsOfTheTurnedBody) {
  BikeDefinition *d = &rider_->def;
  d->right_hip[1] -= 0.3f;
  d->right_hip[2] -= 0.4f;
  rider_->dab_pose = 1;
  rider_->crash_timer = 0;
  dBodySetPosition(rider_->bodies[BODY_CHASSIS], 16, 3, 16);
  dBodySetPosition(rider_->bodies[BODY_STEERING], 16, 4, 15);
  // The shoulders half a foot behind the bar centre.
  float bar[3] = {16, 4 + d->left_grip[1], 15 + d->left_grip[2]};
  dBodySetPosition(rider_->bodies[BODY_RIDER], bar[0], bar[1] - d->left_shoulder[1],
                   bar[2] + 0.5f - d->left_shoulder[2]);

  BodyPose physical, drawn;
  body_pose_read(rider_->bodies[BODY_RIDER], &physical);
  rider_drawn_body(rider_.get(), &drawn);
  ASSERT_GT(fabsf(drawn.rotation[5] - physical.rotation[5]), 0.1f) << "the body is drawn turned back";

  float positions[RIDER_BONES][3], rotations[RIDER_BONES][9];
  rider_pose_legs(rider_.get(), &drawn, positions, rotations);
  float hl[3], hr[3], h[3], moved[3];
  body_pose_point(&drawn, d->left_hip, hl);
  body_pose_point(&drawn, d->right_hip, hr);
  sub3(h, hr, hl);
  const float wanted[2][3] = {{hl[0] - 0.5f * h[0], kGround + 0.125f, hl[2] - 0.5f * h[2]},
                              {hr[0] + 0.5f * h[0], kGround + 0.125f, hr[2] + 0.5f * h[2]}};
  float physical_right[3];
  body_pose_point(&physical, d->right_hip, physical_right);
  sub3(moved, physical_right, hr);
  ASSERT_GT(length3(moved), 0.1f) << "the turn moves the right hip";
  for (int side = 0; side < 2; side++) {
    // Within reach, the shin ends at the foot: its length from the knee
    // against the bone's axis (the bone's y axis points from foot to knee).
    const float *knee = positions[4 + side], *up = &rotations[4 + side][3];
    float foot[3], miss[3];
    for (int i = 0; i < 3; i++) foot[i] = knee[i] - d->shin * up[i];
    sub3(miss, foot, wanted[side]);
    EXPECT_LT(length3(miss), 2e-3f) << (side ? "right" : "left") << " foot at (" << foot[0] << ", " << foot[1] << ", "
                                    << foot[2] << ")";
  }
}

}  // namespace
