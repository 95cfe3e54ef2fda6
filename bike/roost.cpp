/*
 * Throws particles off a wheel where it touches the ground. roost_emit turns roost_frequency into
 * a particle cap and runs both wheels; the wheel routine settles the contact, looks up the ground
 * type there and runs that type's emitters, as a splash (kind 2) or as roost from the rim (kind
 * 1). Random draws advance a shared generator, so adding, dropping or reordering them changes the
 * numbers drawn later.
 */
#include "bike/roost.h"

#include <cmath>

#include "bike/collide.h"
#include "bike/particles.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/mt.h"
#include "core/vec.h"
#include "terrain/terrain.h"

int roost_frequency = 0;

namespace {

const float kDt = (float)SIM_DT;

float fraction24() { return (float)(mt_next() & 0xFFFFFF) * (1.0f / 16777216.0f); }
float fraction31() { return (float)(mt_next() & 0x7FFFFFFF) * 4.656613e-10f; }

void to_float3(const dReal *v, float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = (float)v[i];
}

void point_velocity(dBodyID body, const float point[3], float out[3]) {
  dVector3 v;
  dBodyGetPointVel(body, point[0], point[1], point[2], v);
  to_float3(v, out);
}

// The share of the way from the slow to the fast wheel speed; a table whose
// two speeds are equal switches at that speed instead of dividing by zero.
float spin_share(float omega2, float slow, float fast) {
  float span = fast * fast - slow * slow;
  // The share runs on squared speeds: between 10 and 30, a spin of 20 gives (400 - 100) / 800 =
  // 0.375, not 0.5.
  float t = span != 0 ? (omega2 - slow * slow) / span : (omega2 >= slow * slow ? 1.0f : 0.0f);
  if (!(t > 0)) return 0;
  return t < 1 ? t : 1;
}

void emit_splash(const WheelState *w, const RoostEmitter *e, int k) {
  float v[3], nrm[3], t[3], unit[3] = {0, 0, 0}, s[3];
  to_float3(dBodyGetLinearVel(w->body), v);
  for (int i = 0; i < 3; i++) nrm[i] = w->contact.normal[i];
  float vn = dot3(v, nrm);
  for (int i = 0; i < 3; i++) t[i] = v[i] - nrm[i] * vn;
  float length = sqrtf(dot3(t, t));
  if (length > 0) {
    for (int i = 0; i < 3; i++) unit[i] = t[i] / length;
  }
  cross3(s, nrm, unit);
  float d1[3], d2[3];
  for (int i = 0; i < 3; i++) {
    // Two directions, 45 degrees up to either side of the travel, each as long as the wheel's
    // speed along the ground.
    d1[i] = (s[i] + nrm[i]) * length * 0.70710677f;
    d2[i] = (-s[i] + nrm[i]) * length * 0.70710677f;
  }
  for (int i = 0; i < k; i++) {
    // Sides alternate by particle and by step, so even one particle per step goes to each side in
    // turn.
    const float *d = ((sim_tick ^ i) & 1) == 0 ? d1 : d2;
    float r[3] = {fraction24(), fraction24(), fraction24()};
    float u = fraction31();
    float position[3], velocity[3];
    for (int c = 0; c < 3; c++) {
      // Particle i starts i / k of a step further along, which spreads the batch over the distance
      // instead of stacking it in one spot.
      position[c] = w->contact.point[c] + d[c] * ((float)i * kDt / (float)k);
      velocity[c] = (d[c] + e->randomize * (r[c] - 0.5f)) * e->vscale * u;
    }
    particle_spawn(position, velocity, e);
  }
}

void emit_roost(const WheelState *w, const RoostEmitter *e, int k, float max_angle) {
  if (sqrtf(dot3(w->contact.velocity, w->contact.velocity)) < e->slip_threshold) return;
  float v[3];
  to_float3(dBodyGetLinearVel(w->body), v);
  float angle;
  // A contact point moving with the wheel's travel is sliding, so particles leave from a narrow
  // arc at the contact. Otherwise the arc follows the spin rate, up to max_angle.
  if (dot3(v, w->contact.velocity) >= 0) {
    angle = (float)(PI / 64);
  } else {
    float omega[3];
    to_float3(dBodyGetAngularVel(w->body), omega);
    float t = spin_share(dot3(omega, omega), e->slow_speed, e->fast_speed);
    angle = e->slow_angle + (e->fast_angle - e->slow_angle) * t;
    if (angle > max_angle) angle = max_angle;
  }
  const dReal *r = dBodyGetRotation(w->body);
  float axle[3] = {(float)r[0], (float)r[4], (float)r[8]};
  float centre[3];
  to_float3(dBodyGetPosition(w->body), centre);
  float arm[3];
  for (int c = 0; c < 3; c++) arm[c] = w->contact.point[c] - centre[c];
  float along = dot3(axle, arm);
  float axle_cross_arm[3];
  cross3(axle_cross_arm, axle, arm);
  for (int i = 0; i < k; i++) {
    float theta = angle * fraction24();
    float cs = cosf(theta), sn = sinf(theta);
    float q[3];
    for (int c = 0; c < 3; c++) {
      // Rotates the arm about the axle by theta, so q stays on the circle through the contact
      // point.
      q[c] = centre[c] + arm[c] * cs + axle_cross_arm[c] * sn + axle[c] * along * (1 - cs);
    }
    float pv[3];
    point_velocity(w->body, q, pv);
    float rnd[3] = {fraction24(), fraction24(), fraction24()};
    float position[3], velocity[3];
    for (int c = 0; c < 3; c++) {
      position[c] = q[c] + pv[c] * ((float)i * kDt / (float)k);
      velocity[c] = (pv[c] + e->randomize * (rnd[c] - 0.5f)) * e->vscale;
    }
    particle_spawn(position, velocity, e);
  }
}

}  // namespace

void roost_emit_wheel(WheelState *w, int simulate, int count_limit, float max_angle) {
  if (!terrain || !terrain->heights) return;
  // With simulate set, the contact already stored in the wheel is used; otherwise it is found here
  // and written back, with depth 0 on a miss.
  if (!simulate) {
    float point[3], normal[3], depth = 0;
    if (!collide_wheel_terrain_first(terrain, w, point, normal, &depth)) {
      w->contact.depth = 0;
      return;
    }
    for (int i = 0; i < 3; i++) {
      w->contact.point[i] = point[i];
      w->contact.normal[i] = normal[i];
    }
    w->contact.depth = depth;
    point_velocity(w->body, point, w->contact.velocity);
  }
  if (!(w->contact.depth > 0)) return;
  int g = terrain_ground_type_at(terrain, w->contact.point[0], w->contact.point[2]);
  if (g < 0 || g >= TERRAIN_MAX_GROUND_TYPES) return;
  const RoostEmitter *slots = terrain->roost_emitters[g];
  for (int slot = 0; slot < TERRAIN_ROOST_SLOTS && slots[slot].kind != 0; slot++) {
    const RoostEmitter *e = &slots[slot];
    float whole = floorf(e->count);
    // The fraction is the chance of one more: a count of 2.3 gives 3 particles about 30% of the
    // time and 2 otherwise.
    int k = fraction31() < e->count - whole ? (int)whole + 1 : (int)whole;
    if (k > count_limit) k = count_limit;
    if (k <= 0) continue;
    if (e->kind == 2) {
      emit_splash(w, e, k);
    } else if (e->kind == 1) {
      emit_roost(w, e, k, max_angle);
    }
  }
}

void roost_emit(RiderRecord *rider, int simulate) {
  // roost_frequency works as a percentage: 250 gives a cap of 2 or 3 with about equal chance, and
  // 0 emits nothing. The cap applies to each emitter, not to the wheel's total.
  int n = roost_frequency / 100;
  if ((int)(mt_next() % 100) < roost_frequency % 100) n++;
  if (n <= 0) return;
  roost_emit_wheel(&rider->front, simulate, n, (float)EIGHTH_PI);
  roost_emit_wheel(&rider->rear, simulate, n, (float)TWO_PI);
}
