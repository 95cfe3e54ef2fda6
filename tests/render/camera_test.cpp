// The camera maths: projection extents, the orientation matrices, look-at,
// the keyframe path, the on-bike eye and the chase camera's placement.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/physics_world.h"
#include "core/vec.h"
#include "render/camera.h"
#include "render/chase_camera.h"
#include "render/projection.h"

namespace {

void column(const float m[9], int c, float out[3]) {
  for (int row = 0; row < 3; row++) out[row] = m[3 * row + c];
}

// Columns unit length, mutually perpendicular, right x up = back.
void expect_rotation(const float m[9]) {
  float r[3], u[3], b[3], ru[3];
  column(m, 0, r);
  column(m, 1, u);
  column(m, 2, b);
  EXPECT_NEAR(length3(r), 1, 1e-5);
  EXPECT_NEAR(length3(u), 1, 1e-5);
  EXPECT_NEAR(length3(b), 1, 1e-5);
  EXPECT_NEAR(dot3(r, u), 0, 1e-5);
  EXPECT_NEAR(dot3(u, b), 0, 1e-5);
  cross3(ru, r, u);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(ru[i], b[i], 1e-5);
}

TEST(Camera, ProjectionKeepsTheVerticalExtentOfAFourByThreeScreen) {
  struct Case {
    float width, height, fov, half_width, half_height;
  } cases[] = {
      {1600, 900, 90, 4.0f / 3, 0.75f},  // wide: vertical of 4:3
      {1024, 768, 90, 1, 0.75f},         // exactly 4:3: horizontal unchanged
      {800, 800, 90, 1, 1},              // narrower: horizontal field kept
      {1024, 768, 60, 0.5773503f, 0.4330127f},
  };
  for (const Case &c : cases) {
    float w, h;
    render_view_half_extents(c.width, c.height, c.fov, &w, &h);
    EXPECT_NEAR(w, c.half_width, 1e-5) << c.width << "x" << c.height;
    EXPECT_NEAR(h, c.half_height, 1e-5) << c.width << "x" << c.height;
  }
}

TEST(Camera, AnglesLookWhereTheyPoint) {
  struct Case {
    float pitch, yaw, view[3];
  } cases[] = {
      {0, 0, {0, 0, 1}},
      {0, (float)HALF_PI, {1, 0, 0}},
      {(float)HALF_PI / 2, 0, {0, 0.7071068f, 0.7071068f}},
      {-0.3f, 2.5f, {sinf(2.5f) * cosf(0.3f), -sinf(0.3f), cosf(2.5f) * cosf(0.3f)}},
  };
  for (const Case &c : cases) {
    float m[9];
    camera_matrix_from_angles(m, c.pitch, c.yaw);
    expect_rotation(m);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(-m[3 * i + 2], c.view[i], 1e-5) << c.pitch << " " << c.yaw;
  }
}

TEST(Camera, QuaternionMatrixTurnsAboutItsAxis) {
  float m[9];
  float s = sqrtf(0.5f);
  camera_matrix_from_quaternion(m, s, 0, s, 0);  // a quarter turn about y
  expect_rotation(m);
  // x goes to -z, z to x.
  EXPECT_NEAR(m[0], 0, 1e-6);
  EXPECT_NEAR(m[6], -1, 1e-6);
  EXPECT_NEAR(m[2], 1, 1e-6);
  camera_matrix_from_quaternion(m, 1, 0, 0, 0);
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(m[i], i % 4 == 0 ? 1 : 0);
}

TEST(Camera, LookAtFacesTheTargetAndStaysValidStraightAbove) {
  struct Case {
    float eye[3], target[3];
  } cases[] = {
      {{10, 5, 0}, {0, 0, 0}},
      {{-3, 2, 7}, {4, 1, -2}},
      {{0, 20, 0}, {0, 0, 0}},  // straight above
      {{1, -9, 1}, {1, 0, 1}},  // straight below
  };
  for (const Case &c : cases) {
    float m[9], back[3], d[3];
    camera_look_at_matrix(m, c.eye, c.target);
    expect_rotation(m);
    column(m, 2, back);
    sub3(d, c.eye, c.target);
    normalise3(d);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], d[i], 1e-5);
    EXPECT_GE(m[4], -1e-6) << "up never points down";
  }
}

CameraKey key(int step, float x, float fov, float yaw) {
  CameraKey k = {};
  k.position[0] = x;
  k.quat[1] = sinf(yaw / 2);
  k.quat[3] = cosf(yaw / 2);
  k.fov = fov;
  k.step = step;
  return k;
}

TEST(Camera, KeyframePathHoldsAtItsEndsAndBlendsBetween) {
  const CameraKey keys[] = {key(100, 0, 60, 0), key(200, 10, 100, 1), key(200, 50, 20, 2), key(300, 20, 80, 0.5f)};
  struct Case {
    int count, tick;
    float x, fov;
  } cases[] = {
      {1, 0, 0, 60},                     // one key holds the camera there
      {1, 500, 0, 60},  {4, 50, 0, 60},  // before the first key: at it
      {4, 900, 20, 80},                  // after the last: at it
      {4, 150, 5, 80},                   // half way from the first to the second
      {4, 250, 35, 50},                  // between the second pair of equal steps and the last
  };
  for (const Case &c : cases) {
    float position[3], m[9], fov;
    camera_key_pose(keys, c.count, c.tick, position, m, &fov);
    EXPECT_NEAR(position[0], c.x, 1e-4) << c.tick;
    EXPECT_NEAR(fov, c.fov, 1e-4) << c.tick;
    expect_rotation(m);
  }
  // An unturned key looks along +z like the free camera's zero angles.
  float position[3], m[9], fov, angles[9];
  camera_key_pose(keys, 1, 0, position, m, &fov);
  camera_matrix_from_angles(angles, 0, 0);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], angles[i], 1e-6);
}

TEST(Camera, KeyframeQuaternionsTakeTheShortWay) {
  CameraKey a = key(0, 0, 90, 0.2f), b = key(100, 0, 90, -0.2f);
  for (float &q : b.quat) q = -q;  // the same turn, the far way round
  const CameraKey keys[] = {a, b};
  float position[3], m[9], fov, expected[9];
  camera_key_pose(keys, 2, 50, position, m, &fov);
  CameraKey mid = key(0, 0, 90, 0);
  camera_key_pose(&mid, 1, 0, position, expected, &fov);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], expected[i], 1e-5);
}

TEST(Camera, OnBikeEyeRisesWithTheHeightAndPitchesDown) {
  dInitODE2(0);
  dWorldID world = dWorldCreate();
  dBodyID body = dBodyCreate(world);
  dBodySetPosition(body, 1, 2, 3);
  float eye[3], m[9];
  camera_on_bike_pose(body, 0, 0, eye, m);
  EXPECT_NEAR(eye[1], 2.5f, 1e-6);
  EXPECT_NEAR(eye[2], 2.6f, 1e-6);
  camera_on_bike_pose(body, 1, 30, eye, m);
  EXPECT_NEAR(eye[1], 2 + 1.0583829879760742f, 1e-5);
  expect_rotation(m);
  // Looking along -z and 30 degrees down.
  EXPECT_NEAR(-m[5], -0.5f, 1e-5);
  EXPECT_NEAR(-m[8], -0.8660254f, 1e-5);
  dBodyDestroy(body);
  dWorldDestroy(world);
  dCloseODE();
}

TEST(Camera, ChaseEyeKeepsClearOfTheGround) {
  // Without terrain the ground is at 0.
  struct Case {
    float target_y, height, eye_y;
  } cases[] = {{10, 5, 15}, {-4, 5, 5}, {0, 2, 5}};
  const float direction[3] = {0, 0, 3};
  for (const Case &c : cases) {
    const float target[3] = {1, c.target_y, 2};
    float eye[3];
    chase_camera_eye(target, direction, 10, c.height, eye);
    EXPECT_FLOAT_EQ(eye[0], 1);
    EXPECT_FLOAT_EQ(eye[2], 12);
    EXPECT_FLOAT_EQ(eye[1], c.eye_y);
  }
}

TEST(Camera, ChaseDirectionFollowsTheTrailWithSpeed) {
  const float back[3] = {0, 0.5f, 1};
  struct Case {
    float speed;
    int rigid;
    float expected[3];
  } cases[] = {
      {5, 0, {0, 0, 1}},        // slow: the bike's axis, level
      {20, 0, {-10, 0, 0.5f}},  // half way to -v
      {40, 0, {-40, 0, 0}},     // fast: -v
      {40, 1, {0, 0, 1}},       // rigid: always the axis
  };
  for (const Case &c : cases) {
    const float velocity[3] = {c.speed, 3, 0};
    float out[3];
    chase_camera_direction(back, velocity, c.rigid, out);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.expected[i], 1e-5) << c.speed;
  }
}

}  // namespace
