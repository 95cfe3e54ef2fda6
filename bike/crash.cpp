/*
 * Moves the rider between seated and thrown off, with crash_timer as the state: zero is seated,
 * positive is loose. bike_crash_step tests for a crash, and bike_eject_rider detaches the seat
 * joint and starts the timer. The timer falls only while the rider's body is slow, and
 * bike_remount_pull draws body and one foot back until zero, when the joint is attached again. The
 * loose feet are plain points, not bodies; rider_step_feet moves them and holds them to the rider
 * with the two constraint functions.
 */
#include "bike/crash.h"

#include <cmath>
#include <cstring>

#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "bike/rider_pose.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "terrain/terrain.h"

namespace {

void world_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  for (int i = 0; i < 3; i++) out[i] = (float)w[i];
}

// Here p is a world position, unlike in world_point, and the result includes the body's spin.
void body_point_velocity(dBodyID body, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  for (int i = 0; i < 3; i++) out[i] = (float)v[i];
}

void seat_offset(const RiderRecord *rider, float q[3]) {
  sub3(q, rider->def.rider_position, rider->def.chassis_position);
}

// Applies gravity, ground, damping, leg length and hip plane in that order, so each correction
// works on what the one before left.
void step_foot(RiderRecord *rider, float foot[3], float velocity[3], const float hip[3], float leg,
               const float plane_point[3], const float n[3]) {
  const float dt = (float)SIM_DT;
  dBodyID body = rider->bodies[BODY_RIDER];
  velocity[1] -= 32 * dt;
  float ground = terrain_height_at(terrain, foot[0], foot[2]);
  // The foot rests a quarter foot above the terrain and sticks there: with ground at 10, a foot at
  // 10.1 goes to 10.25 and loses its sideways speed too.
  if (foot[1] < ground + 0.25f) {
    foot[1] = ground + 0.25f;
    velocity[0] = velocity[1] = velocity[2] = 0;
  }
  for (int i = 0; i < 3; i++) velocity[i] *= 0.9375f;
  rider_constrain_point_distance(body, hip, leg, foot, velocity);
  rider_constrain_point_plane(body, plane_point, n, foot, velocity);
}

}  // namespace

void bike_eject_rider(RiderRecord *rider) {
  // Attaching to no bodies disables the joint but keeps it for re-seating.
  dJointAttach(rider->joints[JOINT_RIDER], nullptr, nullptr);
  rider_foot_positions(rider, rider->left_foot, nullptr, rider->right_foot, nullptr);
  // The feet start with the speed the rider's body has at each foot, so the positions must be
  // filled in first.
  body_point_velocity(rider->bodies[BODY_RIDER], rider->left_foot, rider->left_foot_velocity);
  body_point_velocity(rider->bodies[BODY_RIDER], rider->right_foot, rider->right_foot_velocity);
  rider->crash_timer = BIKE_CRASH_STEPS;
}

void bike_check_crash(RiderRecord *rider) {
  if (rider->crash_timer != 0) return;
  dBodyID body = rider->bodies[BODY_RIDER];
  const dReal *p = dBodyGetPosition(body);
  const dReal *vr = dBodyGetLinearVel(body);
  dVector3 vc;
  // Chassis velocity is taken at the rider's centre, so a turning bike does not count as a speed
  // difference.
  dBodyGetPointVel(rider->bodies[BODY_CHASSIS], p[0], p[1], p[2], vc);
  double jump[3] = {vr[0] - vc[0], vr[1] - vc[1], vr[2] - vc[2]};
  // 961 is 31 squared: the rider comes off when the two speeds differ by more than 31 feet per
  // second. A negative roll_hold blocks both tests.
  if (jump[0] * jump[0] + jump[1] * jump[1] + jump[2] * jump[2] > 961 && rider->crash_timer <= 0 &&
      rider->roll_hold >= 0)
    bike_eject_rider(rider);
  // The ring slot still holds the velocity of four steps ago.
  const float *w = rider->rider_velocity_ring[sim_tick & 3];
  // Turns the change over four steps into an acceleration. Adding 32 upward makes free fall read
  // as zero and a rider at rest as 32; the limit below is 1376 squared, or 43 times gravity. The
  // ring slot must not be overwritten before this test.
  double k = 0.25 / SIM_DT;
  double a[3] = {(vr[0] - w[0]) * k, (vr[1] - w[1]) * k + 32, (vr[2] - w[2]) * k};
  if (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] > 1893376 && rider->crash_timer <= 0 && rider->roll_hold >= 0)
    bike_eject_rider(rider);
}

void bike_crash_step(RiderRecord *rider) {
  bike_check_crash(rider);
  if (rider->crash_timer <= 0) return;
  const BikeDefinition *d = &rider->def;
  dBodyID body = rider->bodies[BODY_RIDER], steering = rider->bodies[BODY_STEERING];
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *v = dBodyGetLinearVel(body);
  // At 2 feet per second or more the countdown is held, so a tumbling rider stays off until he
  // slows down.
  if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] >= 4) {
    float arm = (d->upper_arm + d->forearm) * 0.875f;
    bike_soft_distance_limit(body, d->left_shoulder, steering, d->left_grip, arm);
    bike_soft_distance_limit(body, d->right_shoulder, steering, d->right_grip, arm);
    // The hips are held near the bars only until the first slow step moves the timer.
    if (rider->crash_timer == BIKE_CRASH_STEPS) {
      const float hips[3] = {0, d->left_hip[1], d->left_hip[2]};
      const float behind_grips[3] = {0, d->left_grip[1], d->left_grip[2] + 10};
      bike_soft_distance_limit(body, hips, steering, behind_grips, 8);
    }
    if (rider->rider_shape) {
      float rpos[3], rrot[9], pos[3], rot[9];
      body_pose_floats(body, rpos, rrot);
      if (rider->frame_shape) {
        body_pose_floats(chassis, pos, rot);
        collide_shape_shape(rider->frame_shape, chassis, pos, rot, rider->rider_shape, body, rpos, rrot, COLLIDE_JOINT);
      }
      if (rider->fork_upper_shape) {
        body_pose_floats(steering, pos, rot);
        collide_shape_shape(rider->fork_upper_shape, steering, pos, rot, rider->rider_shape, body, rpos, rrot,
                            COLLIDE_JOINT);
      }
    }
  } else {
    rider->crash_timer--;
  }
  // Once the countdown has begun the pull acts in every step, even if the rider speeds up again
  // and the timer stands still.
  if (rider->crash_timer < BIKE_CRASH_STEPS) bike_remount_pull(rider);
  if (rider->crash_timer == 0) {
    float q[3];
    seat_offset(rider, q);
    dVector3 seat;
    dBodyGetRelPointPos(chassis, q[0], q[1], q[2], seat);
    // Position and rotation are set before the joint is attached, so it has no gap to pull shut.
    dBodySetPosition(body, seat[0], seat[1], seat[2]);
    dBodySetRotation(body, dBodyGetRotation(chassis));
    dJointAttach(rider->joints[JOINT_RIDER], body, chassis);
    // The detached joint's record still holds its last force from before the
    // ejection; left there it would be cancelled against the chassis again.
    memset(&rider->joint_feedback[JOINT_RIDER], 0, sizeof rider->joint_feedback[JOINT_RIDER]);
  }
}

void bike_remount_pull(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  dBodyID chassis = rider->bodies[BODY_CHASSIS], body = rider->bodies[BODY_RIDER];
  // The permitted distance shrinks with the timer: 5 at 512, 2.5 at 320, and 0 from 128 down.
  float R = 5 * clampf((float)(rider->crash_timer - 128) / 384, 0, 1);
  float q[3];
  seat_offset(rider, q);
  const float origin[3] = {0, 0, 0};
  const float left[3] = {-5, 10, 0}, right[3] = {5, 10, 0};
  float ql[3] = {q[0] - 5, q[1] + 10, q[2]}, qr[3] = {q[0] + 5, q[1] + 10, q[2]};
  // Three points that are not in a line settle the rider's orientation as well as his position.
  bike_soft_distance_limit(chassis, q, body, origin, R);
  bike_soft_distance_limit(chassis, ql, body, left, R);
  bike_soft_distance_limit(chassis, qr, body, right, R);
  if (rider->crash_timer > 319) return;
  bool left_side = bike_lean_angle(chassis) < 0;
  const float *peg = left_side ? d->left_peg : d->right_peg;
  float *foot = left_side ? rider->left_foot : rider->right_foot;
  float *velocity = left_side ? rider->left_foot_velocity : rider->right_foot_velocity;
  const float local[3] = {peg[0], peg[1] + 3, peg[2] + 1};
  float target[3];
  world_point(chassis, local, target);
  // Foot speed is 128 times the distance, capped at 4: half a foot away gives 4, 1/64 of a foot
  // gives 2. The foot slows as it arrives instead of overshooting.
  float delta[3] = {(target[0] - foot[0]) * 32, (target[1] - foot[1]) * 32, (target[2] - foot[2]) * 32};
  float length = sqrtf(dot3(delta, delta));
  if (!(length > 0)) return;
  if (length > 1)
    for (int i = 0; i < 3; i++) delta[i] /= length;
  for (int i = 0; i < 3; i++) velocity[i] = 4 * delta[i];
}

// Works like a rope: a point within max_length is left alone. With the anchor at the origin and a
// limit of 3, a point at (5, 0, 0) moves to (3, 0, 0).
void rider_constrain_point_distance(dBodyID body, const float anchor[3], float max_length, float point[3],
                                    float velocity[3]) {
  float d[3] = {point[0] - anchor[0], point[1] - anchor[1], point[2] - anchor[2]};
  float length = sqrtf(dot3(d, d));
  if (length < max_length || !(length > 0)) return;
  float u[3] = {d[0] / length, d[1] / length, d[2] / length};
  for (int i = 0; i < 3; i++) point[i] = anchor[i] + u[i] * max_length;
  float anchor_velocity[3];
  body_point_velocity(body, anchor, anchor_velocity);
  // Only the speed along the rope is replaced by the anchor's; sideways motion is kept, so the
  // foot can swing.
  float change = dot3(anchor_velocity, u) - dot3(velocity, u);
  for (int i = 0; i < 3; i++) velocity[i] += u[i] * change;
}

// Keeps the point on the side the normal faces. The normal must have unit length, or the shift by
// s would miss the plane.
void rider_constrain_point_plane(dBodyID body, const float plane_point[3], const float normal[3], float point[3],
                                 float velocity[3]) {
  float d[3] = {point[0] - plane_point[0], point[1] - plane_point[1], point[2] - plane_point[2]};
  float s = dot3(d, normal);
  if (!(s < 0)) return;
  for (int i = 0; i < 3; i++) point[i] -= s * normal[i];
  float plane_velocity[3];
  body_point_velocity(body, point, plane_velocity);
  float change = dot3(plane_velocity, normal) - dot3(velocity, normal);
  for (int i = 0; i < 3; i++) velocity[i] += normal[i] * change;
}

void rider_step_feet(RiderRecord *rider) {
  const float dt = (float)SIM_DT;
  // Comes before the timer check because the pose also decays while the rider is seated.
  rider->dab_pose = fmaxf(rider->dab_pose - 4 * dt, 0);
  if (rider->crash_timer <= 0) return;
  const BikeDefinition *d = &rider->def;
  dBodyID body = rider->bodies[BODY_RIDER];
  for (int i = 0; i < 3; i++) {
    rider->left_foot[i] += rider->left_foot_velocity[i] * dt;
    rider->right_foot[i] += rider->right_foot_velocity[i] * dt;
  }
  float hl[3], hr[3];
  world_point(body, d->left_hip, hl);
  world_point(body, d->right_hip, hr);
  float leg = d->thigh + d->shin;
  dVector3 down;
  dBodyVectorToWorld(body, 0, -1, 0, down);
  float n[3] = {(float)down[0], (float)down[1], (float)down[2]};
  // The plane lies one unit below the left hip along the rider's own down axis and serves both
  // feet, so neither can fold up past the hips.
  float plane_point[3] = {hl[0] + n[0], hl[1] + n[1], hl[2] + n[2]};
  step_foot(rider, rider->left_foot, rider->left_foot_velocity, hl, leg, plane_point, n);
  step_foot(rider, rider->right_foot, rider->right_foot_velocity, hr, leg, plane_point, n);
}
