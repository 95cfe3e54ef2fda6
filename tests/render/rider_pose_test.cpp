// The rider as drawn, worked by hand: feet on the pegs, thrown clear in a
// crash or dabbing, the head turned toward the direction of travel, and the
// body leaning back when the shoulders come close to the bars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bike/bike.h"
#include "bike/rider_pose.h"
#include "bike/rider_record.h"
#include "render/rider_pose_draw.h"
#include "tests/bike/bike_world.h"

namespace {

constexpr float kGround = 100;  // the flat test terrain's height

void body_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  for (int i = 0; i < 3; i++) out[i] = (float)w[i];
}

#define EXPECT_POINT(p, q, tolerance, what)                                                                   \
  do {                                                                                                        \
    for (int i_ = 0; i_ < 3; i_++) EXPECT_NEAR((p)[i_], (q)[i_], tolerance) << (what) << " component " << i_; \
  } while (0)

class RiderPose : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    make_terrain(0);
    bike_ = place_bike(384, 384);
  }
  // The chassis rolled so that its lean angle is the one asked for.
  void lean_chassis(float lean) {
    dBodyID chassis = bike_->bodies[BODY_CHASSIS];
    for (float sign : {1.0f, -1.0f}) {
      dMatrix3 r;
      dRFromAxisAndAngle(r, 0, 0, 1, sign * lean);
      dBodySetRotation(chassis, r);
      if (fabsf(bike_lean_angle(chassis) - lean) < 1e-4f) return;
    }
    FAIL() << "no roll gives the lean " << lean;
  }
  RiderRecord *bike_ = nullptr;
};

// On the pegs the feet are the chassis's peg points and have not left them.
TEST_F(RiderPose, FeetRestOnThePegs) {
  float left[3], right[3], wl = -1, wr = -1, peg[3];
  rider_foot_positions(bike_, left, &wl, right, &wr);
  body_point(bike_->bodies[BODY_CHASSIS], bike_->def.left_peg, peg);
  EXPECT_POINT(left, peg, 1e-5f, "left");
  body_point(bike_->bodies[BODY_CHASSIS], bike_->def.right_peg, peg);
  EXPECT_POINT(right, peg, 1e-5f, "right");
  EXPECT_EQ(wl, 0);
  EXPECT_EQ(wr, 0);
}

// Thrown clear at crash time t, the pegs spread by A to each side, rise by
// 1.75 B and trail by E (chassis frame); then both feet move the share
// w = clamp(2 t - 128, 1, 128) / 128 toward the loose feet.
TEST_F(RiderPose, ACrashSpreadsTheFeetThenHandsThemToTheLooseFeet) {
  const float loose_left[3] = {380, 101, 390}, loose_right[3] = {388, 102, 391};
  for (int i = 0; i < 3; i++) bike_->left_foot[i] = loose_left[i], bike_->right_foot[i] = loose_right[i];
  const struct {
    int t;
    float A, B, E, w;
  } cases[] = {
      {1, 0, 2.0f / 128, 1.3333334f / 128, 1.0f / 128},
      {64, 0, 1, 0.6666667f, 1.0f / 128},
      {96, 0.25f, 1, 1, 0.5f},
      {128, 0.5f, 1, 1, 1},
      {500, 0.5f, 1, 1, 1},
  };
  dBodyID chassis = bike_->bodies[BODY_CHASSIS];
  for (const auto &c : cases) {
    bike_->crash_timer = c.t;
    float left[3], right[3], wl = 0, wr = 0;
    rider_foot_positions(bike_, left, &wl, right, &wr);
    const float *lp = bike_->def.left_peg, *rp = bike_->def.right_peg;
    const float moved_left[3] = {lp[0] - c.A, lp[1] + 1.75f * c.B, lp[2] + c.E};
    const float moved_right[3] = {rp[0] + c.A, rp[1] + 1.75f * c.B, rp[2] + c.E};
    float pl[3], pr[3], want_left[3], want_right[3];
    body_point(chassis, moved_left, pl);
    body_point(chassis, moved_right, pr);
    for (int i = 0; i < 3; i++) {
      want_left[i] = pl[i] + c.w * (loose_left[i] - pl[i]);
      want_right[i] = pr[i] + c.w * (loose_right[i] - pr[i]);
    }
    EXPECT_POINT(left, want_left, 1e-3f, "left at t " + std::to_string(c.t));
    EXPECT_POINT(right, want_right, 1e-3f, "right at t " + std::to_string(c.t));
    EXPECT_EQ(wl, 1);
    EXPECT_EQ(wr, 1);
  }
}

// A dabbing foot goes down on the side the bike leans to or not at all: the
// left unless the lean is -0.1 or less, the right unless it is 0.1 or more.
// It moves the dab pose's share of the way from its peg to 1/8 ft above the
// ground (where across the ground is the leg's business, not this test's).
TEST_F(RiderPose, DabbingFeetLeaveThePegsOnTheSideTheBikeLeansTo) {
  const struct {
    float dab, lean;
    float wl, wr;
  } cases[] = {
      {1, 0, 1, 1}, {0.5f, 0, 0.5f, 0.5f}, {0.5f, 0.2f, 0.5f, 0}, {0.5f, -0.2f, 0, 0.5f}, {0.8f, 0.05f, 0.8f, 0.8f},
  };
  for (const auto &c : cases) {
    lean_chassis(c.lean);
    bike_->dab_pose = c.dab;
    float left[3], right[3], wl = -1, wr = -1, peg_left[3], peg_right[3];
    rider_foot_positions(bike_, left, &wl, right, &wr);
    body_point(bike_->bodies[BODY_CHASSIS], bike_->def.left_peg, peg_left);
    body_point(bike_->bodies[BODY_CHASSIS], bike_->def.right_peg, peg_right);
    std::string what = "dab " + std::to_string(c.dab) + " lean " + std::to_string(c.lean);
    EXPECT_NEAR(wl, c.wl, 1e-5f) << what;
    EXPECT_NEAR(wr, c.wr, 1e-5f) << what;
    EXPECT_NEAR(left[1], peg_left[1] + c.wl * (kGround + 0.125f - peg_left[1]), 1e-4f) << what;
    EXPECT_NEAR(right[1], peg_right[1] + c.wr * (kGround + 0.125f - peg_right[1]), 1e-4f) << what;
    if (c.wl == 0) EXPECT_POINT(left, peg_left, 1e-5f, what);
    if (c.wr == 0) EXPECT_POINT(right, peg_right, 1e-5f, what);
  }
}

// The head at the body's head point, looking along the direction of travel
// but lifted: its third axis points back from the face. For a body facing
// -z (upright, unturned) at rest the look is unit(0, 0.59417, 1), stretched
// about the tilted axis u1 = 0.5547 (0, 1.5, -1) and held within 0.75 of
// f1 = 0.5547 (0, 1.5, 1); the up target is (0, 1, 0) moved to within 0.5
// of u1. A body moving backward looks as one at rest; one moving sideways
// turns its head toward its motion.
TEST(RiderHead, TheHeadTurnsTowardTheDirectionOfTravel) {
  auto rider = std::make_unique<RiderRecord>();
  const float head[3] = {0, 0.8084f, -0.9434f};
  for (int i = 0; i < 3; i++) rider->def.head_point[i] = head[i];
  const float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};  // a quarter turn about y: facing -x
  const struct {
    const float *rotation;
    float velocity[3];
    float right[3], up[3], back[3];
    const char *what;
  } cases[] = {
      {upright, {0, 0, 0}, {1, 0, 0}, {0, 0.85970f, -0.51080f}, {0, 0.51080f, 0.85970f}, "at rest"},
      {upright, {0, 0, 10}, {1, 0, 0}, {0, 0.85970f, -0.51080f}, {0, 0.51080f, 0.85970f}, "backing"},
      {upright, {0, -20, 0}, {1, 0, 0}, {0, 0.85970f, -0.51080f}, {0, 0.51080f, 0.85970f}, "falling"},
      {upright, {0, 0, -30}, {1, 0, 0}, {0, 0.89442f, -0.44723f}, {0, 0.44723f, 0.89442f}, "riding"},
      {upright,
       {10, 0, 0},
       {0.56993f, 0.06386f, 0.81921f},
       {0.46371f, 0.79805f, -0.38482f},
       {-0.67834f, 0.59920f, 0.42522f},
       "sliding sideways"},
      {turned,
       {0, 0, -10},
       {0.81921f, 0.06386f, -0.56993f},
       {-0.38482f, 0.79805f, -0.46371f},
       {0.42522f, 0.59920f, 0.67834f},
       "turned, sliding sideways"},
  };
  for (const auto &c : cases) {
    BodyPose body{{10, 20, 30}, {}};
    for (int i = 0; i < 9; i++) body.rotation[i] = c.rotation[i];
    float position[3], rotation[9];
    rider_head_pose(rider.get(), &body, c.velocity, position, rotation);
    float want[3];
    body_pose_point(&body, head, want);
    EXPECT_POINT(position, want, 1e-5f, c.what);
    const float right[3] = {rotation[0], rotation[3], rotation[6]};
    const float up[3] = {rotation[1], rotation[4], rotation[7]};
    const float back[3] = {rotation[2], rotation[5], rotation[8]};
    EXPECT_POINT(right, c.right, 2e-4f, std::string(c.what) + " right");
    EXPECT_POINT(up, c.up, 2e-4f, std::string(c.what) + " up");
    EXPECT_POINT(back, c.back, 2e-4f, std::string(c.what) + " back");
  }
}

// Shoulders closer to the bar centre than 1.25 ft turn the drawn body back:
// a = 1.25 - W, y' = unit(y + 0.375 a z), z' = x cross y', the left hip
// where it was. The body itself is never moved.
TEST_F(RiderPose, ShouldersNearTheBarsLeanTheDrawnBodyBack) {
  dBodyID body = bike_->bodies[BODY_RIDER];
  const BikeDefinition *d = &bike_->def;
  const float shoulders[3] = {0, d->left_shoulder[1], d->left_shoulder[2]};
  const float bar[3] = {0, d->left_grip[1], d->left_grip[2]};
  const struct { float distance, a; } cases[] = {{1.6f, 0}, {1.25f, 0}, {1.0f, 0.25f}, {0.5f, 0.75f}, {0.1f, 1}};
  for (const auto &c : cases) {
    // Slide the body along the line from the bars to its shoulders.
    float s[3], b[3], toward[3];
    body_point(body, shoulders, s);
    body_point(bike_->bodies[BODY_STEERING], bar, b);
    float now = sqrtf((s[0] - b[0]) * (s[0] - b[0]) + (s[1] - b[1]) * (s[1] - b[1]) + (s[2] - b[2]) * (s[2] - b[2]));
    for (int i = 0; i < 3; i++) toward[i] = (s[i] - b[i]) / now * (c.distance - now);
    const dReal *p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + toward[0], p[1] + toward[1], p[2] + toward[2]);

    BodyPose before, drawn;
    body_pose_read(body, &before);
    rider_drawn_body(bike_, &drawn);
    BodyPose after;
    body_pose_read(body, &after);
    std::string what = "W " + std::to_string(c.distance);
    for (int i = 0; i < 9; i++) EXPECT_EQ(after.rotation[i], before.rotation[i]) << what;

    float x[3], y[3], z[3], want_y[3], want_z[3];
    for (int row = 0; row < 3; row++) {
      x[row] = before.rotation[3 * row], y[row] = before.rotation[3 * row + 1], z[row] = before.rotation[3 * row + 2];
    }
    float length = 0;
    for (int i = 0; i < 3; i++) want_y[i] = y[i] + 0.375f * c.a * z[i], length += want_y[i] * want_y[i];
    for (float &v : want_y) v /= sqrtf(length);
    want_z[0] = x[1] * want_y[2] - x[2] * want_y[1];
    want_z[1] = x[2] * want_y[0] - x[0] * want_y[2];
    want_z[2] = x[0] * want_y[1] - x[1] * want_y[0];
    const float drawn_x[3] = {drawn.rotation[0], drawn.rotation[3], drawn.rotation[6]};
    const float drawn_y[3] = {drawn.rotation[1], drawn.rotation[4], drawn.rotation[7]};
    const float drawn_z[3] = {drawn.rotation[2], drawn.rotation[5], drawn.rotation[8]};
    EXPECT_POINT(drawn_x, x, 1e-5f, what + " x");
    EXPECT_POINT(drawn_y, want_y, 1e-5f, what + " y");
    EXPECT_POINT(drawn_z, want_z, 1e-5f, what + " z");
    float hip_before[3], hip_drawn[3];
    body_pose_point(&before, d->left_hip, hip_before);
    body_pose_point(&drawn, d->left_hip, hip_drawn);
    EXPECT_POINT(hip_drawn, hip_before, 1e-4f, what + " left hip");
  }
}

}  // namespace
