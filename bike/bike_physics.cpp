#include "bike/bike_physics.h"

#include <cmath>
#include <cstring>

#include "bike/collide.h"
#include "bike/crash.h"
#include "bike/engine.h"
#include "bike/hinge_angle.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "terrain/terrain.h"

namespace {

constexpr float DT = (float)SIM_DT;
// The back-up pulse is one cosine wave over a 128-step cycle.
constexpr double BACK_UP_PULSE_PHASE = TWO_PI / 127;
// How fast full bars turn a bike stopped at the field's wall (rad/s), and
// the most torque that takes: a half turn in four seconds, against both
// tyres' grip.
constexpr double WALL_TURN_RATE = QUARTER_PI;
constexpr double WALL_TURN_TORQUE = 2000;
// Below this speed (ft/s): a bike pinned at full throttle slides along the
// wall leaning on it, in the run-off's gravel at up to about 20 ft/s.
constexpr double WALL_TURN_SPEED = 30;
// Roll rates (rad/s) the steering balance may ask for: fast when it rights
// the bike, slower when it leans it further.
constexpr float RIGHTING_ROLL_RATE = 25 * (float)PI / 8;
constexpr float LEANING_ROLL_RATE = 5 * (float)PI / 4;
// At speed the dab assist only catches a bike leaned this far (rad).
constexpr float DAB_LEAN = (float)(3 * PI / 16);
// A stopped bike leaning further than this (rad) is falling, not resting on
// the rider's foot, and is not turned toward its line.
constexpr float TURN_LEAN_MAX = (float)(0.35 * PI);

float toward_zero(float v, float amount) {
  if (v > amount) return v - amount;
  if (v < -amount) return v + amount;
  return 0;
}

void axis_of(dBodyID body, int column, double out[3]) {
  const dReal *r = dBodyGetRotation(body);
  out[0] = r[column];
  out[1] = r[4 + column];
  out[2] = r[8 + column];
}

bool finite3(const double *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A one-step soft constraint between two bodies along a normal.
void soft_contact(dBodyID body1, dBodyID body2, const double point[3], const double normal[3], double depth, double erp,
                  double cfm) {
  if (!finite3(point) || !finite3(normal) || !std::isfinite(depth) || !std::isfinite(erp) || !std::isfinite(cfm))
    return;
  dContact contact;
  memset(&contact, 0, sizeof contact);
  contact.surface.mode = dContactSoftERP | dContactSoftCFM;
  contact.surface.soft_erp = erp;
  contact.surface.soft_cfm = cfm;
  for (int i = 0; i < 3; i++) {
    contact.geom.pos[i] = point[i];
    contact.geom.normal[i] = normal[i];
  }
  contact.geom.depth = depth;
  dJointAttach(dJointCreateContact(physics_world, contact_group, &contact), body1, body2);
}

// An angular motor between a body and the static world about a world axis.
void world_motor(dBodyID body, double ax, double ay, double az, double velocity, double max_torque) {
  if (!std::isfinite(velocity) || !std::isfinite(max_torque) || !(ax * ax + ay * ay + az * az > 0)) return;
  dJointID motor = dJointCreateAMotor(physics_world, contact_group);
  dJointAttach(motor, body, nullptr);
  dJointSetAMotorNumAxes(motor, 1);
  dJointSetAMotorAxis(motor, 0, 0, ax, ay, az);
  dJointSetAMotorParam(motor, dParamVel, velocity);
  dJointSetAMotorParam(motor, dParamFMax, max_torque);
}

double chassis_speed2(const RiderRecord *rider) {
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_CHASSIS]);
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float roll_rate(dBodyID chassis) {
  const dReal *w = dBodyGetAngularVel(chassis);
  dVector3 local;
  dBodyVectorFromWorld(chassis, w[0], w[1], w[2], local);
  return (float)local[2];
}

float dab_speed_limit(const RiderRecord *rider) {
  float d = rider->max_dab_speed;
  if (rider->roll_hold <= -512 && d < 75) d = 75;
  return d;
}

// How far the bike may lean at a speed before the assists stop holding it
// up; exponent 4 for steering, 32 for the standstill balance.
float target_lean(const RiderRecord *rider, float s2, int exponent) {
  float A = rider->roll_limit_angle, D = rider->max_dab_speed;
  float D2 = D * D;
  if (s2 <= 0) return 0;
  if (s2 <= 225) {
    float t = D2 > 0 ? clampf(s2 / D2, 0, 1) : 1;
    return (1 - powf(1 - t, (float)exponent)) * A;
  }
  if (s2 < D2) return A + ((float)TWO_PI - A) * clampf((s2 - 225) / (D2 - 225), 0, 1);
  return (float)TWO_PI;
}

// A stopped bike leaning on the rider's foot pivots round it toward its
// line or the next gate. 1 when the turn takes this step's assist whole.
bool turn_toward_line(RiderRecord *rider, float L) {
  if (!(fabsf(L) > (float)EIGHTH_PI && fabsf(L) < TURN_LEAN_MAX)) return false;
  if (!track_has_timing() || rider->gates_passed < 1 || rider->finished) return false;
  if (bike_check_finished(rider)) return false;
  if (!(rider->options & OPTION_AUTO_DAB) || rider->back_up > 0.125f) return false;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  float target[3];
  bike_line_target_point(rider, target, 0);
  const dReal *c = dBodyGetPosition(chassis);
  double d[3] = {target[0] - c[0], target[1] - c[1], target[2] - c[2]};
  double h[3];
  axis_of(chassis, 2, h);
  double length2 = h[0] * h[0] + h[2] * h[2];
  if (length2 <= 1.0 / 1024) return false;
  double length = sqrt(length2);
  h[0] /= length;
  h[2] /= length;
  double behind = d[0] * h[0] + d[2] * h[2];  // positive: the target is behind
  double side = d[0] * h[2] - d[2] * h[0];
  double rate = rider->roll_hold < 0 ? PI : HALF_PI;
  if (side >= 0) rate = -rate;
  double cap = 320.0 * rider->total_mass;
  if (behind >= 0 || fabs(side) >= -0.25 * behind) {
    // Behind or well to the side: the full turn, the wheels unloaded so
    // they slide round.
    world_motor(chassis, 0, 1, 0, rate, cap);
    double lift = 32.0 * rider->total_mass;
    if (rider->front.contact.depth > 0) dBodyAddForce(rider->bodies[BODY_FRONT_WHEEL], 0, lift, 0);
    if (rider->rear.contact.depth > 0) dBodyAddForce(rider->bodies[BODY_REAR_WHEEL], 0, lift, 0);
    return true;
  }
  world_motor(chassis, 0, 1, 0, rate, fabs(side / (0.25 * behind)) * cap);
  return false;
}

void back_up_assist(RiderRecord *rider) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  double pulse = (1 - cos((double)(sim_tick & 127) * BACK_UP_PULSE_PHASE)) * 0.5;
  // Before the start the bike backs up only in the first 128 steps of 512.
  if (sim_tick < ((race_start_tick + 128) & ~127) && (sim_tick & 0x180) != 0) pulse = 0;
  rider->dab = rider->crash_timer > 0 ? 0 : 1;
  double z[3];
  axis_of(chassis, 2, z);
  const float target[3] = {(float)(4 * pulse * z[0]), (float)(4 * pulse * z[1]), (float)(4 * pulse * z[2])};
  bike_pull_body_toward(chassis, 2000, target);
  world_motor(chassis, 0, 1, 0, -rider->steer * pulse * HALF_PI, 2000);
}

// A bike that has run into the field's wall and stopped there is pinned by
// its own drive: nose to the wall the front tyre can't roll, and leaning on
// it the bike can't lean away to turn. The rider walks it round as he
// would by hand, the bars turning it about its wheels whatever the
// throttle, so it is never stuck there.
void wall_turn_assist(RiderRecord *rider) {
  world_motor(rider->bodies[BODY_CHASSIS], 0, 1, 0, rider->steer * WALL_TURN_RATE, WALL_TURN_TORQUE);
}

void dab_when_stopped(RiderRecord *rider, double s2) {
  float D = dab_speed_limit(rider);
  float speed = (float)sqrt(s2);
  bool slow = s2 < 25;
  bool idle = rider->throttle == 0 || rider->clutch == 0;
  if (!(s2 <= (double)D * D)) return;
  if (!(idle || slow || fabsf(bike_lean_angle(rider->bodies[BODY_CHASSIS])) > (float)SIXTEENTH_PI)) return;
  float want = clampf((speed - D) / (0 - D), 0, 1);
  rider->dab = rider->crash_timer > 0 ? 0 : clampf(fmaxf(want, rider->dab), 0, 1);
  if (slow && idle && rider->front.contact.depth > 0 && rider->rear.contact.depth > 0) {
    rider->front_brake = 1;
    rider->rear_brake = 1;
    const float still[3] = {0, 0, 0};
    bike_pull_body_toward(rider->bodies[BODY_CHASSIS], 1000, still);
  }
}

void rider_coupling(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  dBodyID chassis = rider->bodies[BODY_CHASSIS], body = rider->bodies[BODY_RIDER];
  double uy[3], uz[3];
  axis_of(chassis, 1, uy);
  axis_of(chassis, 2, uz);
  const dReal *rp = dBodyGetPosition(body);
  double pos[3] = {rp[0], rp[1], rp[2]};
  dVector3 q;
  dBodyGetRelPointPos(chassis, d->rider_position[0] - d->chassis_position[0],
                      d->rider_position[1] - d->chassis_position[1], d->rider_position[2] - d->chassis_position[2], q);
  double delta[3] = {q[0] - pos[0], q[1] - pos[1], q[2] - pos[2]};
  double dy = dot3(delta, uy), dz = dot3(delta, uz);
  double m = d->rider_mass * 0.21333333333333335;
  const double dt = SIM_DT;

  double e = dz - clampf((float)((0.5 + 0.5 * rider->dab) * dy - rider->lean), -0.75f, 0.75f);
  double k, c;
  if (dz < -0.75 || dz > 0.75) {
    k = 2500;
    c = 2500;
  } else {
    k = fabs(e) * 100 + rider->rider_forward_spring * 600;
    c = 0;
  }
  double k1 = k * m, c1 = c * m;
  // A coupling contact of zero depth has nothing to push; with the rider
  // and chassis moving exactly together (just after a reset) its row sits
  // exactly on its bound, the pivoting solve cannot step and fails for the
  // whole island, so it is left out. The same holds for the fork's top stop
  // (see the joint set-up).
  if (k1 > 0 && e != 0) {
    double n[3] = {e < 0 ? -uz[0] : uz[0], e < 0 ? -uz[1] : uz[1], e < 0 ? -uz[2] : uz[2]};
    soft_contact(body, chassis, pos, n, fabs(e), dt * k1 / (dt * k1 + c1), 1 / (dt * k1 + c1));
  }

  e = dy + 0.125 - 0.5 * rider->dab;
  if (dy > 0.5 || dy < -0.75) {
    k = 2500;
    c = 2500;
  } else {
    k = rider->rider_vertical_spring * 400;
    c = rider->rider_vertical_damping * 100;
  }
  k1 = k * m;
  c1 = c * m;
  if (k1 + c1 > 0 && e != 0) {
    double n[3] = {e < 0 ? -uy[0] : uy[0], e < 0 ? -uy[1] : uy[1], e < 0 ? -uy[2] : uy[2]};
    soft_contact(body, chassis, pos, n, fabs(e), dt * k1 / (dt * k1 + c1), 1 / (dt * k1 + c1));
  }

  // A pure damper along the joint's diagonal.
  dJointID joint = rider->joints[JOINT_RIDER];
  dJointSetHinge2Param(joint, dParamSuspensionERP, 0);
  dJointSetHinge2Param(joint, dParamSuspensionCFM, 1 / ((rider->rider_forward_damping * 30 + 5) * m));
}

// Motors that push one way get target velocity 100 and the force as their
// maximum; a negative force brakes the motion instead.
void push_motor_force(dJointID joint, bool slider, float force) {
  float velocity = force >= 0 ? 100 : 0;
  float fmax = fabsf(force);
  if (!std::isfinite(fmax)) fmax = 0;
  if (slider) {
    dJointSetSliderParam(joint, dParamVel, velocity);
    dJointSetSliderParam(joint, dParamFMax, fmax);
  } else {
    dJointSetHingeParam(joint, dParamVel, velocity);
    dJointSetHingeParam(joint, dParamFMax, fmax);
  }
}

void fork_step(RiderRecord *rider) {
  dJointID fork = rider->joints[JOINT_FORK];
  float x = (float)dJointGetSliderPosition(fork), v = (float)dJointGetSliderPositionRate(fork);
  push_motor_force(fork, true, bike_fork_force(rider, x, v));
}

void shock_step(RiderRecord *rider) {
  dJointID arm = rider->joints[JOINT_SWINGARM];
  float theta = (float)bike_hinge_angle(rider, JOINT_SWINGARM), omega = (float)dJointGetHingeAngleRate(arm);
  push_motor_force(arm, false, bike_shock_torque(rider, theta, omega));
}

void arcade_model(RiderRecord *rider) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  float rate = bike_arcade_lean_rate(rider, bike_lean_angle(chassis));
  double z[3];
  axis_of(chassis, 2, z);
  world_motor(chassis, z[0], z[1], z[2], rate, 1000);
  bike_apply_steering_torque(
      rider, rider->steering_strength * bike_steering_motor(rider, bike_steering_angle(rider) - 0.5f * rider->steer));
  dVector3 v;
  dBodyGetRelPointVel(chassis, 0, 0, 20, v);
  dBodyAddForceAtRelPos(chassis, v[0] * -0.25, v[1] * -0.25, v[2] * -0.25, 0, 0, 20);
}

void normal_model(RiderRecord *rider, double s2) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const BikeDefinition *d = &rider->def;
  float max_force = rider->max_steering_force;
  float lo = -max_force, hi = max_force;
  float B = rider->steering_strength * rider->steer * rider->direct_steering;
  float front_rate = (float)dJointGetHingeAngleRate(rider->joints[JOINT_FRONT_AXLE]);
  float v = (d->front_wheel.ring_radius + d->front_wheel.tube_radius) * front_rate;

  float vv = fmaxf(v, 1), Fl = rider->full_lock_speed, Rl = fmaxf(Fl + 1, rider->restricted_lock_speed);
  float t = clampf((1 / vv - 1 / Rl) / (1 / Fl - 1 / Rl), 0, 1);
  float lock = rider->restricted_lock_angle + ((float)QUARTER_PI - rider->restricted_lock_angle) * t;

  const dReal *w = dBodyGetPosition(rider->bodies[BODY_FRONT_WHEEL]);
  float gap = (float)w[1] - terrain_height_at(terrain, (float)w[0], (float)w[2]) - d->front_wheel.ring_radius -
              d->front_wheel.tube_radius;
  if (v > 1 && gap < 0.5f) {
    // Beyond the limit the torque that turns further is withdrawn and, past
    // m, reversed to a quarter.
    float lim = lock + ((float)QUARTER_PI - lock) * clampf(2 * gap, 0, 1);
    float a = bike_steering_angle(rider);
    float m = 1.125f * lim + 0.015f;
    if (a > lim) {
      float u = clampf((a - m) / (lim - m), 0, 1);
      lo = (1.25f * u - 0.25f) * -max_force;
    } else if (a < -lim) {
      float u = clampf((a + m) / (m - lim), 0, 1);
      hi = (1.25f * u - 0.25f) * max_force;
    }
  }

  float R;
  if (rider->front.contact.depth <= 0 || front_rate <= (float)QUARTER_PI) {
    rider->land_damping = rider->land_damping_factor;
    R = -50 * (float)bike_hinge_angle(rider, JOINT_STEERING);
    if (!(rider->options & OPTION_UNLOADED_STEERING)) B = 0;
  } else {
    float wz = roll_rate(chassis);
    float L = bike_lean_angle(chassis);
    R = bike_roll_control(rider, wz, L, (float)sqrt(s2));
    B = bike_roll_steering(rider, B, (float)s2, wz, L);
  }
  bike_apply_steering_torque(rider, clampf((B + bike_roll_hold_scale(rider, R)) * 1.5f, lo, hi));
}

}  // namespace

float bike_fork_force(const RiderRecord *rider, float x, float v) {
  float T = rider->def.fork_travel;
  float c = clampf(-x, 0, T);
  float damping = v * (v >= 0 ? rider->fork_rebound : rider->fork_compression);
  float A = T + rider->fork_oil;
  float air = 82.4616928100586f * (powf(A / (A - c), 1.4f) - 1);
  float F = air + (rider->fork_preload - x) * rider->fork_spring - damping;
  return F * clampf(32 * c / T, 0, 1);
}

float bike_shock_torque(const RiderRecord *rider, float theta, float omega) {
  const BikeDefinition *d = &rider->def;
  float tm = d->swingarm_travel, r0 = d->linkage_ratio_extended, r1 = d->linkage_ratio_compressed;
  float s = -theta / tm;
  float r = r0 + (r1 - r0) * s / tm;
  float X = r0 * s + 0.5f * (r1 - r0) * s * s / tm;
  float damping = -omega * (omega < 0 ? rider->shock_compression : rider->shock_rebound);
  float torque = r * rider->shock_spring * (X + rider->shock_preload) + r * r * damping;
  return torque * clampf(32 * s, 0, 1);
}

float bike_arcade_lean_rate(const RiderRecord *rider, float lean) {
  float f = clampf((rider->roll_damping - 40) * 0.025f, 0, 1);
  float goal = (float)QUARTER_PI * rider->steer;
  float e = lean + goal;
  float rate = (1.5f - 0.5f * f) * fminf(fabsf(e), 1.0f / 16) * 16;
  return lean >= -goal ? -rate : rate;
}

float bike_roll_control(RiderRecord *rider, float wz, float lean, float speed) {
  float L = lean;
  float Dm = wz * rider->roll_damping * rider->land_damping;
  if (rider->land_damping > 1) {
    if (rider->land_damping_falloff == 0)
      rider->land_damping = 1;
    else
      rider->land_damping = fmaxf(
          1, rider->land_damping - (rider->land_damping_factor - 1) * DT / rider->land_damping_falloff);
  }
  float Lv = rider->leveling * L;
  if (speed < rider->slow_damping_speed) {
    float sf = rider->slow_damping_factor;
    float k = sf + (1 - sf) * clampf(speed / rider->slow_damping_speed, 0, 1);
    Dm *= k;
    Lv *= k;
  }
  float A = rider->roll_limit_angle;
  if (((wz < 0 && L < 0) || (wz >= 0 && L >= 0)) && fabsf(L) > A) Dm *= (fabsf(L) - A) * rider->roll_limit_factor + 1;
  return Dm + Lv;
}

float bike_roll_steering(const RiderRecord *rider, float direct, float s2, float wz, float lean) {
  if (!(rider->direct_steering < 1)) return direct;
  float L = lean;
  float G = target_lean(rider, s2, 4);
  float g = (G * -rider->steer - L) * 2.5f;
  bool righting = (L >= 0 && g < 0) || (L < 0 && g >= 0);
  float limit = righting ? RIGHTING_ROLL_RATE : LEANING_ROLL_RATE;
  g = clampf(g, -limit, limit);
  float P = rider->steering_strength * clampf(4 * (wz - (g - clampf(g - wz, -0.125f, 0.125f))), -1, 1);
  return rider->direct_steering * direct + (1 - rider->direct_steering) * P;
}

float bike_roll_hold_scale(const RiderRecord *rider, float roll) {
  float H = rider->roll_hold;
  if (H > 0 && H <= 192) {
    float cap = (192 - H) / 192 * 200;
    return clampf(roll, -cap, cap);
  }
  if (H > 192) return -clampf((H - 192) / 64, 0, 1) * roll;
  return roll;
}

void bike_soft_distance_limit(dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_length) {
  dVector3 pa, pb;
  dBodyGetRelPointPos(a, point_a[0], point_a[1], point_a[2], pa);
  dBodyGetRelPointPos(b, point_b[0], point_b[1], point_b[2], pb);
  double n[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
  double length = sqrt(dot3(n, n));
  if (length <= max_length) return;
  double point[3] = {pa[0], pa[1], pa[2]};
  const double hk = 5000 * SIM_DT;
  soft_contact(a, b, point, n, length - max_length, hk / (hk + 500), 1 / (hk + 500));
}

void bike_apply_steering_torque(RiderRecord *rider, float torque) {
  const BikeDefinition *d = &rider->def;
  double axis[3] = {d->steering_head[0] - d->fork_bottom[0], d->steering_head[1] - d->fork_bottom[1],
                    d->steering_head[2] - d->fork_bottom[2]};
  double length = sqrt(dot3(axis, axis));
  if (!(length > 0) || !std::isfinite(torque)) return;
  dVector3 w;
  dBodyVectorToWorld(rider->bodies[BODY_CHASSIS], axis[0] / length, axis[1] / length, axis[2] / length, w);
  dBodyAddTorque(rider->bodies[BODY_FRONT_WHEEL], torque * w[0], torque * w[1], torque * w[2]);
  dBodyAddTorque(rider->bodies[BODY_CHASSIS], -torque * w[0], -torque * w[1], -torque * w[2]);
}

float bike_steering_angle(const RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  double n[3] = {d->steering_head[0] - d->fork_bottom[0], d->steering_head[1] - d->fork_bottom[1],
                 d->steering_head[2] - d->fork_bottom[2]};
  double length = sqrt(dot3(n, n));
  if (!(length > 0)) return 0;
  for (double &c : n) c /= length;
  double w[3] = {0, -n[2], n[1]};
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_FRONT_WHEEL]);
  dVector3 local;
  dBodyVectorFromWorld(rider->bodies[BODY_STEERING], v[0], v[1], v[2], local);
  double l = local[0];
  double lv[3] = {local[0], local[1], local[2]};
  double m = dot3(lv, w);
  if (l * l + m * m <= 1) return 0;
  return (float)-atan2(l, -m);
}

float bike_steering_motor(const RiderRecord *rider, float target) {
  dJointID hinge = rider->joints[JOINT_STEERING];
  float angle = (float)bike_hinge_angle(rider, JOINT_STEERING);
  float e = toward_zero(clampf(target - angle, -0.25f, 0.25f), 1.0f / 32);
  float r = toward_zero(8 * e - (float)dJointGetHingeAngleRate(hinge), 0.00041666668f);
  return clampf(0.5f * r, -0.6666667f, 0.6666667f);
}

void bike_damp_cross_axis_rotation(dBodyID body, dBodyID other, float k) {
  const dReal *w = dBodyGetAngularVel(body);
  double x[3];
  axis_of(body, 0, x);
  double wv[3] = {w[0], w[1], w[2]};
  double spin = dot3(wv, x);
  double t[3] = {k * (spin * x[0] - w[0]), k * (spin * x[1] - w[1]), k * (spin * x[2] - w[2])};
  if (!finite3(t)) return;
  dBodyAddTorque(body, t[0], t[1], t[2]);
  dBodyAddTorque(other, -t[0], -t[1], -t[2]);
}

void bike_cancel_internal_forces(RiderRecord *rider) {
  if (sim_tick <= 1 || rider->crash_timer > 0) return;
  dBodyID bodies[BIKE_JOINT_COUNT][2];
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    bodies[i][0] = dJointGetBody(rider->joints[i], 0);
    bodies[i][1] = dJointGetBody(rider->joints[i], 1);
    if (!bodies[i][0] || !bodies[i][1]) return;
  }
  const dReal *c = dBodyGetPosition(rider->bodies[BODY_CHASSIS]);
  double F[3] = {0, 0, 0}, T[3] = {0, 0, 0};
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    const dJointFeedback *fb = &rider->joint_feedback[i];
    const dReal *p1 = dBodyGetPosition(bodies[i][0]), *p2 = dBodyGetPosition(bodies[i][1]);
    double r1[3] = {p1[0] - c[0], p1[1] - c[1], p1[2] - c[2]}, r2[3] = {p2[0] - c[0], p2[1] - c[1], p2[2] - c[2]};
    // Each component with the two that follow it round the axes, spelled
    // out: a loop taking them modulo 3 spent more on the indices than on
    // the sums, on every bike every step.
    auto add = [&](int k, int a, int b) {
      F[k] += fb->f1[k] + fb->f2[k];
      T[k] += fb->t1[k] + fb->t2[k] + (r1[a] * fb->f1[b] - r1[b] * fb->f1[a]) + (r2[a] * fb->f2[b] - r2[b] * fb->f2[a]);
    };
    add(0, 1, 2);
    add(1, 2, 0);
    add(2, 0, 1);
  }
  if (!finite3(F) || !finite3(T)) return;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  dBodyAddForce(chassis, -F[0], -F[1], -F[2]);
  dBodyAddTorque(chassis, -T[0], -T[1], -T[2]);
}

void bike_dab_assist(RiderRecord *rider) {
  if (rider->crash_timer > 0) {
    rider->dab_pose = fminf(rider->dab_pose + 8 * DT, 1);
    return;
  }
  if (rider->dab == 0) return;
  const BikeDefinition *d = &rider->def;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  bool front_down = rider->front.contact.depth > 0, rear_down = rider->rear.contact.depth > 0;
  if (!front_down) {
    // Airborne front: dab only when a foot can reach the ground.
    const dReal *p = dBodyGetPosition(rider->bodies[BODY_RIDER]);
    float centre[3] = {(float)p[0], (float)p[1], (float)p[2]}, point[3], normal[3], depth;
    if (!collide_sphere_terrain(terrain, centre, d->rider_position[1] + 1, point, normal, &depth)) return;
  }
  float D = dab_speed_limit(rider);
  double s2 = chassis_speed2(rider);
  if (s2 > (double)D * D) return;
  float L = bike_lean_angle(chassis);
  if (s2 > 225 && !(front_down && rear_down && fabsf(L) >= DAB_LEAN)) return;
  rider->dab_pose = fminf(rider->dab_pose + 8 * DT, 1);
  if ((rider->options & OPTION_ARCADE) || rider->roll_hold > 0) return;
  if (s2 < 25 && turn_toward_line(rider, L)) return;

  float wz = roll_rate(chassis);
  float r = L >= 0 ? (float)-EIGHTH_PI : (float)EIGHTH_PI;
  if ((rider->options & OPTION_AUTO_DAB) && rider->roll_hold < 0) r *= 3;
  if (fabsf(L) < (float)SIXTEENTH_PI) r = fabsf(L) * r * (float)(1 / SIXTEENTH_PI);
  float E = 0;
  if (r > 0 && r > wz)
    E = -400;
  else if (r < 0 && r < wz)
    E = 400;
  if (fabsf(L) < (float)THIRTY_SECOND_PI) E = fabsf(L) * E * (float)(1 / THIRTY_SECOND_PI);
  if (rider->back_up < 0.125f) {
    // Below the speed-dependent lean the balance only acts when the rider
    // steers into it.
    float G = target_lean(rider, (float)s2, 32) * 1.25f;
    float sigma = r >= 0 ? -rider->steer : rider->steer;
    float k = clampf(2 * (sigma - 0.5f), 0, 1);
    float p = clampf((fabsf(L) - G) / 0.25f, 0, 1);
    E *= p + (1 - p) * k;
  }
  if (E != 0) {
    double up[3];
    axis_of(chassis, 1, up);
    if (up[1] >= 0.707) {
      dBodyAddForceAtRelPos(chassis, 0, 0.125 * fabsf(E), 0, 0, 4, 0);
      dBodyAddRelForceAtRelPos(chassis, E, 0, 0, 0, 4, 0);
    } else {
      dBodyAddForceAtRelPos(chassis, 0, fabsf(E), 0, 0, 4, 0);
    }
  }
}

void bike_physics_step(RiderRecord *rider, int simulate) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  double s2 = chassis_speed2(rider);
  if (!rider->mishap && (double)sim_tick * SIM_DT > (double)race_start_tick * SIM_DT + 2 && s2 < 25) rider->mishap = 1;
  if (!simulate) {
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodySetForce(rider->bodies[i], 0, 0, 0);
      dBodySetTorque(rider->bodies[i], 0, 0, 0);
    }
    return;
  }
  rider->roll_hold = toward_zero(rider->roll_hold, 1);
  bike_crash_step(rider);

  float dab = rider->dab, front_brake = rider->front_brake, rear_brake = rider->rear_brake;
  if (rider->back_up > 0 && s2 < 25)
    back_up_assist(rider);
  else if (rider->options & OPTION_AUTO_DAB)
    dab_when_stopped(rider, s2);
  // Only while the bars are turned: held straight, the motor would hold the
  // bike's heading instead.
  if (rider->at_field_wall && rider->steer != 0 && rider->back_up <= 0 && s2 < WALL_TURN_SPEED * WALL_TURN_SPEED &&
      rider->crash_timer == 0)
    wall_turn_assist(rider);

  rider_coupling(rider);
  fork_step(rider);
  shock_step(rider);
  if (rider->crash_timer <= 0) {
    if (rider->options & OPTION_ARCADE)
      arcade_model(rider);
    else
      normal_model(rider, s2);
  }

  bike_drivetrain_step(rider);
  bike_damp_cross_axis_rotation(rider->bodies[BODY_FRONT_WHEEL], chassis, rider->steering_damping);
  bike_cancel_internal_forces(rider);
  bike_dab_assist(rider);

  rider->dab = dab;
  rider->front_brake = front_brake;
  rider->rear_brake = rear_brake;
  rider_step_feet(rider);
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_RIDER]);
  float *slot = rider->rider_velocity_ring[sim_tick & 3];
  for (int i = 0; i < 3; i++) slot[i] = (float)v[i];
}
