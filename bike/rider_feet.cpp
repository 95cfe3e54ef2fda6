/*
 * Turns a bike's state into two world foot positions and, on request, weights for how far each
 * foot has left its peg. The first entry point takes the hips from the rider body and calls the
 * second, which starts at the pegs, pulls feet toward the ground while dabbing, then blends in the
 * record's loose feet after a crash. The crash blend has to stay last, since it overrides the dab.
 */
#include <cmath>

#include "bike/rider_pose.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "terrain/terrain.h"

namespace {

void world_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  out[0] = (float)w[0];
  out[1] = (float)w[1];
  out[2] = (float)w[2];
}

void blend(float target[3], const float to[3], float w) {
  for (int i = 0; i < 3; i++) target[i] += (to[i] - target[i]) * w;
}

}  // namespace

void rider_foot_positions(const RiderRecord *rider, float left[3], float *left_weight, float right[3],
                          float *right_weight) {
  float hl[3], hr[3];
  world_point(rider->bodies[BODY_RIDER], rider->def.left_hip, hl);
  world_point(rider->bodies[BODY_RIDER], rider->def.right_hip, hr);
  rider_foot_positions_from_hips(rider, hl, hr, left, left_weight, right, right_weight);
}

void rider_foot_positions_from_hips(const RiderRecord *rider, const float hl[3], const float hr[3], float left[3],
                                    float *left_weight, float right[3], float *right_weight) {
  const BikeDefinition *d = &rider->def;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  int t = rider->crash_timer;
  float lp[3] = {d->left_peg[0], d->left_peg[1], d->left_peg[2]};
  float rp[3] = {d->right_peg[0], d->right_peg[1], d->right_peg[2]};
  if (t >= 1) {
    // Thrown clear, the legs spread, rise and trail behind the pegs.
    float tc = clampf((float)t, 1, 128) / 128;
    // The rise is full at step 64 and the trail at 96, while the spread starts only after 64: at
    // 64 the feet are 1.75 up, 0.67 back and 0 out.
    float A = 0.5f * clampf(2 * (tc - 0.5f), 0, 1), B = clampf(2 * tc, 0, 1), E = clampf(tc * 1.3333334f, 0, 1);
    lp[1] += 1.75f * B;
    rp[1] += 1.75f * B;
    lp[2] += E;
    rp[2] += E;
    lp[0] -= A;
    rp[0] += A;
  }
  world_point(chassis, lp, left);
  world_point(chassis, rp, right);
  float wl = 0, wr = 0;
  if (rider->dab_pose != 0 && t < 128) {
    float s = 1 - rider->dab_pose;
    float lean = bike_lean_angle(chassis);
    float K = clampf(fabsf(lean) * (float)(1 / QUARTER_PI), 0, 1);
    const dReal *r = dBodyGetRotation(chassis);
    const dReal *v = dBodyGetLinearVel(chassis);
    float zx = (float)r[2], zy = (float)r[6], zz = (float)r[10];
    float forward = -(float)(v[0] * zx + v[1] * zy + v[2] * zz);
    float G = clampf(forward / 15, 0, 1);
    // At rest L is -0.625 K, behind the hip; it passes 0 at 3 ft/s and reaches 2.5 K ahead at 15.
    float L = (1.25f * G - 0.25f) * K * 2.5f;
    float Fx = -L * zx, Fz = -L * zz;
    float H[3] = {hr[0] - hl[0], hr[1] - hl[1], hr[2] - hl[2]};
    // Between -0.1 and 0.1 rad of lean both feet go down; beyond that only the one on the low
    // side.
    if (!(lean <= -0.1f)) {
      // Upright, the foot stands half a hip width outside its hip; from 45 degrees of lean it is
      // in line with it.
      float k = 0.5f * K - 0.5f;
      float g[3] = {hl[0] + k * H[0] + Fx, 0, hl[2] + k * H[2] + Fz};
      g[1] = terrain_height_at(terrain, g[0], g[2]) + 0.125f;
      wl = 1 - s * clampf((lean + 0.5f) * 2.5f, 0, 1);
      blend(left, g, wl);
    }
    if (!(lean >= 0.1f)) {
      float k = 0.5f - 0.5f * K;
      float g[3] = {hr[0] + k * H[0] + Fx, 0, hr[2] + k * H[2] + Fz};
      g[1] = terrain_height_at(terrain, g[0], g[2]) + 0.125f;
      wr = 1 - s * clampf((0.5f - lean) * 2.5f, 0, 1);
      blend(right, g, wr);
    }
  }
  if (t > 0) {
    // Held at 1/128 until step 64, then 0.5 at 96 and 1 from 128 on, when only the stored feet
    // count.
    float w = clampf((float)(2 * t - 128), 1, 128) / 128;
    blend(left, rider->left_foot, w);
    blend(right, rider->right_foot, w);
    wl = wr = 1;
  }
  if (left_weight) *left_weight = wl;
  if (right_weight) *right_weight = wr;
}
