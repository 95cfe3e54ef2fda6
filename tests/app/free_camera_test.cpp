// The free camera by hand: turn rates limited per step, speed with friction,
// motion along the view.
#include <gtest/gtest.h>

#include <cmath>

#include "app/free_camera_control.h"
#include "app/session.h"
#include "render/camera.h"

namespace {

constexpr float kDt = 1.0f / 128;

TEST(FreeCamera, HandControlsTurnAndMoveWithinTheirLimits) {
  const struct {
    float steer, throttle, brake, start_speed;
    float yaw_rate, speed;
  } cases[] = {
      {0, 0, 0, 10, 0, 10 - 60 * kDt},                   // coasting down
      {0, 0, 0, 0.2f, 0, 0},                             // friction stops, never reverses
      {0, 1, 0, 0, 0, 20 * kDt},                         // throttle beats friction
      {0, 0, 1, 0, 0, -20 * kDt},                        // brake backs up
      {1, 0, 0, 0, (float)M_PI * kDt, 0},                // the rate moves at most pi per second per step
      {0.01f, 0, 0, 0, 0.01f * 3 * (float)M_PI / 8, 0},  // a small input is reached at once
  };
  for (const auto &c : cases) {
    camera_reset();
    free_camera.speed = c.start_speed;
    ControlVector controls{};
    controls.v[0] = c.steer;
    controls.v[1] = c.throttle;
    controls.v[2] = c.brake;
    free_camera_control(&controls, nullptr, 0);
    EXPECT_NEAR(free_camera.yaw_rate, c.yaw_rate, 1e-6) << c.steer;
    EXPECT_NEAR(free_camera.speed, c.speed, 1e-6) << c.start_speed;
    EXPECT_NEAR(free_camera.position[2], c.speed * kDt, 1e-6);  // yaw 0 looks along +z
  }
  camera_reset();
}

}  // namespace
