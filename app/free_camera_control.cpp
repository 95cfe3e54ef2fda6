/*
 * Turns and moves the shared free_camera by one simulation step of STEP_SECONDS. The controls, or
 * the bearing to the watched bike, give a wanted turning rate; the camera's own rate moves towards
 * it by a limited amount and is then added to yaw and pitch. Speed comes next, and the position
 * last, along the new view and held above the terrain.
 */
#include "app/free_camera_control.h"

#include <cmath>

#include "app/frame_loop.h"
#include "app/session.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "render/camera.h"
#include "terrain/terrain.h"

namespace {

constexpr float DT = (float)STEP_SECONDS;
constexpr float TRACKING_INPUT = 0.125f;
constexpr float MANUAL_YAW = (float)(3 * PI / 8);
constexpr float MANUAL_PITCH = (float)QUARTER_PI;
constexpr float ACCELERATION = 80, FRICTION = 60, TOP_SPEED = 100;
constexpr float MIN_SPEED = 0.0001f;
constexpr float GROUND_CLEARANCE = 2, GROUND_RADIUS = 10;

float wrap(float angle) {
  while (angle > (float)PI) angle -= (float)TWO_PI;
  while (angle < (float)-PI) angle += (float)TWO_PI;
  return angle;
}

// The target rate is dropped when it turns away from the error.
float tracking_input(float target_rate, float error, float error_gain, float error_limit) {
  if ((target_rate > 0) != (error > 0)) target_rate = 0;
  // With gain 1, a target of 0.3 and an error of -0.2 disagree in sign, so the result is just
  // -0.2.
  return target_rate + clampf(error * error_gain, -error_limit, error_limit);
}

float approach(float rate, float input) {
  // The rate may change by PI / 128, about 0.0245, per step, so a change of PI takes 128 steps,
  // one second.
  float most = (float)PI * DT;
  return rate + clampf(input - rate, -most, most);
}

}  // namespace

void free_camera_control(const ControlVector *controls, const RiderRecord *bike, int paused) {
  FreeCamera *cam = &free_camera;
  float yaw_input, pitch_input;
  if (controls->v[6] > TRACKING_INPUT && bike) {
    dBodyID chassis = bike_get_chassis_body(bike);
    const dReal *p = dBodyGetPosition(chassis), *v = dBodyGetLinearVel(chassis);
    float d[3], dn[3];
    for (int i = 0; i < 3; i++) {
      d[i] = (float)p[i] - cam->position[i];
      dn[i] = d[i] + (float)v[i] * DT;
    }
    float yaw_now = atan2f(d[0], d[2]), yaw_next = atan2f(dn[0], dn[2]);
    float pitch_now = atan2f(d[1], hypotf(d[0], d[2])), pitch_next = atan2f(dn[1], hypotf(dn[0], dn[2]));
    // Wrapping keeps a bike that crosses the angle PI from reading as nearly a full turn in one
    // step. While paused its velocity must not count as movement, so the rate is 0.
    float yaw_rate = paused ? 0 : clampf(wrap(yaw_next - yaw_now) / DT, (float)-TWO_PI, (float)TWO_PI);
    float pitch_rate = paused ? 0 : (pitch_next - pitch_now) / DT;
    yaw_input = tracking_input(yaw_rate, wrap(yaw_now - cam->yaw), 1, (float)HALF_PI);
    pitch_input = tracking_input(pitch_rate, pitch_now - cam->pitch, (float)QUARTER_PI, INFINITY);
  } else {
    yaw_input = controls->v[0] * MANUAL_YAW;
    pitch_input = controls->v[4] * MANUAL_PITCH;
  }
  cam->yaw_rate = approach(cam->yaw_rate, yaw_input);
  cam->pitch_rate = approach(cam->pitch_rate, pitch_input);
  cam->yaw = wrap(cam->yaw + cam->yaw_rate * DT);
  cam->pitch = clampf(cam->pitch + cam->pitch_rate * DT, (float)-HALF_PI, (float)HALF_PI);

  if (controls->v[1] > 0.5f) cam->speed = fminf(cam->speed + ACCELERATION * DT, TOP_SPEED);
  if (controls->v[2] > 0.5f) cam->speed = fmaxf(cam->speed - ACCELERATION * DT, -TOP_SPEED);
  float friction = FRICTION * DT;
  // Friction works under power too: a step adds 0.625 and takes 0.46875, a net gain of 0.15625.
  cam->speed = cam->speed > 0 ? fmaxf(cam->speed - friction, 0) : fminf(cam->speed + friction, 0);
  // A camera at rest skips the ground check as well.
  if (fabsf(cam->speed) <= MIN_SPEED) return;
  float step = cam->speed * DT;
  cam->position[0] += step * sinf(cam->yaw) * cosf(cam->pitch);
  cam->position[1] += step * sinf(cam->pitch);
  cam->position[2] += step * cosf(cam->yaw) * cosf(cam->pitch);
  if (terrain && terrain->heights) {
    float ground = terrain_height_smoothed(terrain, cam->position[0], cam->position[2], GROUND_RADIUS);
    if (cam->position[1] < ground + GROUND_CLEARANCE) cam->position[1] = ground + GROUND_CLEARANCE;
  }
}
