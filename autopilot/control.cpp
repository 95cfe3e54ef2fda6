#include "autopilot/control.h"

#include <cmath>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"

namespace {

int crashed(const RiderRecord *rider) { return rider->crash_timer > 0; }

void body_position(dBodyID body, float out[3]) {
  const dReal *p = dBodyGetPosition(body);
  for (int i = 0; i < 3; i++) out[i] = (float)p[i];
}

}  // namespace

float autopilot_seconds_since_drop(void) { return (float)((sim_tick - race_start_tick) * SIM_DT); }

void autopilot_speed_control(RiderRecord *rider, float s, float target) {
  if (rider->rear.contact.depth > 0) {
    if (s < target) {
      rider->throttle = s < target - 1 ? 1 : 1 - (s - target + 1);
      if (crashed(rider)) rider->throttle = 0;
      rider->front_brake = rider->rear_brake = 0;
    } else {
      rider->throttle = 0;
      rider->front_brake = rider->rear_brake = clampf(s - target, 0, 1);
    }
    if (rider->gear > 0) {
      rider->clutch = 1;
    } else {
      float rpm = rider->engine_speed * 60 / (float)TWO_PI;
      rider->clutch = clampf((rpm - (rider->def.downshift_rpm - 1000)) / 1000, 0, 1);
    }
    return;
  }
  rider->front_brake = rider->rear_brake = 0;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *w = dBodyGetAngularVel(chassis);
  dVector3 local;
  dBodyVectorFromWorld(chassis, w[0], w[1], w[2], local);
  float pitch_rate = (float)local[0];
  float front_height = (float)dBodyGetPosition(rider->bodies[BODY_FRONT_WHEEL])[1];
  float rear_height = (float)dBodyGetPosition(rider->bodies[BODY_REAR_WHEEL])[1];
  if ((rear_height <= front_height || pitch_rate >= 0) && pitch_rate >= -(float)QUARTER_PI) {
    rider->throttle = 0;
    if (front_height - rear_height > 1 && pitch_rate >= -(float)EIGHTH_PI) {
      // Braking the rear wheel brings the nose down.
      rider->clutch = 0;
      rider->rear_brake = 1;
    } else {
      rider->clutch = 0.125f;
    }
  } else {
    // Spinning the rear wheel lifts the nose.
    rider->throttle = crashed(rider) ? 0 : 1;
    rider->clutch = 0.125f;
  }
}

float autopilot_path_progress(const RiderRecord *rider) {
  const GrowableArray *path = &rider->autopilot_path;
  int n = path->count;
  if (n <= 0 || !path->data) return 0;
  const LinePoint *points = vorl_array_items<LinePoint>(path);
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  float c[3];
  body_position(chassis, c);
  const dReal *r = dBodyGetRotation(chassis);
  float f[3] = {-(float)r[2], -(float)r[6], -(float)r[10]};
  auto ahead = [&](int index) {
    const LinePoint *p = &points[index < 0 ? 0 : (index >= n ? n - 1 : index)];
    float d[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
    return dot3(d, f);
  };
  for (int b = rider->path_cursor - 1;; b--) {
    float vb = ahead(b);
    if (vb < 0) {
      float va = ahead(b + 1);
      if (va > 0) return (float)(b + 1) + clampf(-vb / (va - vb), 0, 1);
      return (float)(b + 1);
    }
    if (b <= 0) return 0;
  }
}

float autopilot_pursuit_radius(const RiderRecord *rider, const float target[3], float offset,
                               const AutopilotFrame frame) {
  float c[3];
  body_position(rider->bodies[BODY_CHASSIS], c);
  float d[3] = {target[0] - c[0], target[1] - c[1], target[2] - c[2]};
  float l = dot3(d, frame[0]);
  float h = -dot3(d, frame[2]);
  if (h <= 0) return l >= 0 ? 10 : -10;
  float to_l = l - offset, to_h = h;
  float length = sqrtf(to_l * to_l + to_h * to_h);
  float xl = offset, xh = 0;
  if (length > 0) {
    xl += to_l / length * fabsf(offset);
    xh += to_h / length * fabsf(offset);
  }
  float al = l + 2 * (l - xl);
  float ah = h + 2 * (h - xh);
  if (fabsf(al) < 1e-6f) al = copysignf(1e-6f, al);
  return (al * al + ah * ah) / (2 * al);
}

void autopilot_box_corners(float out[4][3], const float centre[3], const AutopilotFrame frame, float a, float b,
                           float c, float d) {
  for (int k = 0; k < 4; k++) {
    float u = k < 2 ? a : c;
    float w = (k == 0 || k == 3) ? b : d;
    for (int i = 0; i < 3; i++) out[k][i] = centre[i] + u * frame[0][i] + w * frame[2][i];
  }
}

namespace {

// The limit a rider at speed b under limit c takes from another X ft off
// that moves on at V ft/s.
float traffic_limit(RiderRecord *rider, float x, float speed, float b, float c) {
  float t = autopilot_seconds_since_drop();
  if (t > 100) t = 100;
  float w = clampf((t - 3) / 2, 0, 1) * clampf((120 - t) / 100, 0, 1);
  float reach = 12 + 8 * w;
  if (x < reach) return fminf(c, (1 - w / 4) * speed);
  if (speed >= c) return c;
  // Seconds to slow to the other's speed at 5 ft/s^2, and how far short of
  // it we would still be by then.
  float tau = (b - speed) / 5;
  float e = (b * tau - 2.5f * tau * tau) - (speed * tau + x);
  if (e > -reach) {
    for (int &id : rider->picked_line_ids) id = 0;
    return c + (speed - c) * clampf((e + reach) / 3, 0, 1);
  }
  return c;
}

// From the probe a ft along row 0 of the rider's chassis to the other's.
void offset_from_probe(const RiderRecord *rider, float a, const AutopilotFrame frame, const RiderRecord *other,
                       float d[3]) {
  float own[3], them[3];
  body_position(rider->bodies[BODY_CHASSIS], own);
  body_position(other->bodies[BODY_CHASSIS], them);
  for (int i = 0; i < 3; i++) d[i] = them[i] - (own[i] + a * frame[0][i]);
}

}  // namespace

float autopilot_traffic_speed_limit(RiderRecord *rider, float a, const AutopilotFrame frame, float b, float c,
                                    const RiderRecord *other) {
  float d[3];
  offset_from_probe(rider, a, frame, other, d);
  float x = sqrtf(dot3(d, d));
  const dReal *ov = dBodyGetLinearVel(other->bodies[BODY_CHASSIS]);
  float v[3] = {(float)ov[0], (float)ov[1], (float)ov[2]};
  if (x > 0) {
    float along = dot3(v, d) / (x * x);
    for (int i = 0; i < 3; i++) v[i] -= along * d[i];
  }
  float speed = dot3(v, frame[2]) < 0 ? sqrtf(dot3(v, v)) : 0;
  return traffic_limit(rider, x, speed, b, c);
}

float autopilot_traffic_speed_limit_ahead(RiderRecord *rider, const AutopilotFrame frame, float b, float c,
                                          const RiderRecord *other) {
  float d[3];
  offset_from_probe(rider, 0, frame, other, d);
  const dReal *ov = dBodyGetLinearVel(other->bodies[BODY_CHASSIS]);
  float v[3] = {(float)ov[0], (float)ov[1], (float)ov[2]};
  return traffic_limit(rider, sqrtf(dot3(d, d)), fmaxf(-dot3(v, frame[2]), 0), b, c);
}

float autopilot_traffic_reach(float speed) { return 4 + speed; }

float autopilot_traffic_limit_for_turn(RiderRecord *rider, float r, const AutopilotFrame frame, float b, float c,
                                       const RiderRecord *other) {
  // The probe sits at the centre of the turn the lean makes. Near upright
  // that centre runs out toward a million feet and every bike looks as far
  // off as it: a slow or fallen bike straight ahead was never slowed for,
  // and one held at the box's reach still looked 45 ft off, so a robot
  // closing on a slower one at 15 ft/s rode into it. A turn gentler than
  // the box can see round counts as a straight, and on a straight the other
  // bike is as far off as it is, going as fast as it goes our way.
  if (fabsf(r) <= autopilot_traffic_reach(b)) return autopilot_traffic_speed_limit(rider, r, frame, b, c, other);
  return autopilot_traffic_speed_limit_ahead(rider, frame, b, c, other);
}

float autopilot_launch(RiderRecord *rider, float t) {
  float a = 4 * t;
  if (a < 0.75f) {
    rider->options &= (unsigned char)~OPTION_AUTO_SHIFT;
    rider->gear = rider->def.gear_ratios[1] > 0 ? 1 : 0;
    if (a < 0) a = 0;
  } else {
    rider->options |= OPTION_AUTO_SHIFT;
    if (a > 1) a = 1;
  }
  rider->throttle = crashed(rider) ? 0 : 1;
  rider->dab = crashed(rider) ? 0 : 1 - a;
  rider->clutch = a;
  rider->front_brake = rider->rear_brake = 0;
  rider->steer = 0;
  return a;
}
