#include "render/chase_camera.h"

#include <cmath>

#include "core/vec.h"
#include "render/camera.h"
#include "render/camera_state.h"
#include "render/render_settings.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

// Below 10 ft/s the chase camera keeps to the bike's axis, from 30 ft/s it
// follows the trail.
constexpr float kTrailFrom = 10, kTrailFull = 30, kTrailBlend = 0.05f;
constexpr float kEyeClearance = 5;

// The cameras keep clear of the ground smoothed over this radius, so they
// ride over bumps without jolting. Without a track the ground is at 0.
constexpr float kGroundRadius = 10;
float ground_at(float x, float z) { return track_dir ? terrain_height_smoothed(terrain, x, z, kGroundRadius) : 0; }

}  // namespace

void chase_camera_direction(const float body_back[3], const float velocity[3], int rigid, float out[3]) {
  out[0] = body_back[0];
  out[1] = 0;
  out[2] = body_back[2];
  if (rigid) return;
  float speed = sqrtf(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
  const float trail[3] = {-velocity[0], 0, -velocity[2]};
  float t = speed >= kTrailFull ? 1 : clampf((speed - kTrailFrom) * kTrailBlend, 0, 1);
  for (int i = 0; i < 3; i++) out[i] += t * (trail[i] - out[i]);
}

void chase_camera_eye(const float target[3], const float direction[3], float distance, float height, float eye[3]) {
  float d[3] = {direction[0], direction[1], direction[2]};
  if (!normalise3(d)) d[2] = 1;
  for (int i = 0; i < 3; i++) eye[i] = target[i] + d[i] * distance;
  eye[1] = fmaxf(ground_at(eye[0], eye[2]) + kEyeClearance, target[1] + height);
}

void camera_chase(dBodyID chassis, const float center[3], int local_rider, const ChaseOrbit *orbit) {
  dVector3 p;
  dBodyGetRelPointPos(chassis, center[0], center[1], center[2], p);
  const float target[3] = {(float)p[0], (float)p[1], (float)p[2]};
  const dReal *v = dBodyGetLinearVel(chassis);
  const float velocity[3] = {(float)v[0], (float)v[1], (float)v[2]};
  float direction[3], distance, height;
  if (local_rider) {
    const dReal *r = dBodyGetRotation(chassis);
    const float back[3] = {(float)r[2], (float)r[6], (float)r[10]};
    chase_camera_direction(back, velocity, render_settings.rigid_camera, direction);
    distance = render_settings.third_person_distance;
    height = render_settings.third_person_height;
  } else {
    direction[0] = sinf(orbit->angle);
    direction[1] = 0;
    direction[2] = cosf(orbit->angle);
    distance = orbit->distance;
    height = orbit->height;
  }
  float eye[3];
  chase_camera_eye(target, direction, distance, height, eye);
  camera_look_at(eye, target);
  // The engine sound hears the bike's motion, read after the frame.
  for (int i = 0; i < 3; i++) camera_state.velocity[i] = velocity[i];
}
