/*
 * Turns a bike's physics bodies and rider inputs into a 39-byte frame, poses a bike back from such
 * a frame or from the 26-byte version-4 one, and keeps a ring of recent frames per rider slot.
 * Packing and unpacking must use the same ranges, so a range changed in frame_pack has to change
 * in frame_apply too. rider_history_push fills a ring, and rider_history_frame_at blends the two
 * frames around a requested step with frame_interpolate. frame_apply also records where it put
 * each body: the next frame_apply takes velocities from that record, and bike_dead_reckon moves
 * the bike on from it.
 */
#include "race/state_frame.h"

#include <cmath>
#include <cstring>

#include "bike/crash.h"
#include "bike/hinge_angle.h"
#include "bike/physics_world.h"
#include "bike/rider_pose.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"

int history_head[160];
int history_steps[160][RIDER_HISTORY_SIZE];
uint8_t history_frames[160][RIDER_HISTORY_SIZE][STATE_FRAME_BYTES];

namespace {

// Field offsets of the version-5 frame.
enum {
  // The gap to the next offset is the field's width: three 3-byte coordinates, four 2-byte
  // quaternion parts and so on, up to the two rpm bytes that end at 39, which is
  // STATE_FRAME_BYTES. Packing, applying and interpolating all index by these, so moving one
  // changes the format of stored frames.
  AT_POSITION = 0,
  AT_ORIENTATION = 9,
  AT_STEER = 17,
  AT_SWINGARM = 18,
  AT_FORK = 19,
  AT_RIDER_OFFSET = 20,
  AT_RIDER_ORIENTATION = 26,
  AT_FRONT_WHEEL = 34,
  AT_REAR_WHEEL = 35,
  AT_STATUS = 36,
  AT_RPM = 37,
};
// The version-4 frame keeps bytes 0-19 and puts the rest here.
const int V4_SLIDE = 20, V4_FRONT_WHEEL = 21, V4_REAR_WHEEL = 22, V4_STATUS = 23, V4_RPM = 24;

// Real gears are held to 0..6, which leaves 7, the last value of the three gear bits, free to mark
// a crash.
const int kCrashGear = 7;
const double kRiderReach = 16;  // ft, each axis of the rider offset
const double kMaxRpm = 32768;

// The shift runs in 64 bits so that even a 32-bit field would give its full maximum. The widths
// used here give 255, 65535 and 16777215.
uint32_t field_max(int bits) { return (uint32_t)((1ull << bits) - 1); }

// Rounds down, so only a full 1.0 reaches the top value. A centred steering angle is the fraction
// 0.5, packs as floor(127.5) = 127 and decodes as 127/255, about 0.003 rad off centre.
uint32_t quantise(double f, int bits) { return (uint32_t)floor(clamp_nan_low(f, 0.0, 1.0) * field_max(bits)); }

double fraction(uint32_t v, int bits) { return v / (double)field_max(bits); }

// Low byte first whatever the host's byte order, so frames can be exchanged between machines:
// 0x012345 in three bytes is stored as 45 23 01.
void put_le(uint8_t *p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t get_le(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

double over(double x, double lo, double hi) { return (x - lo) / (hi - lo); }

void put_range(uint8_t *p, int bytes, double x, double lo, double hi) {
  put_le(p, quantise(over(x, lo, hi), 8 * bytes), bytes);
}

double get_range(const uint8_t *p, int bytes, double lo, double hi) {
  return lo + fraction(get_le(p, bytes), 8 * bytes) * (hi - lo);
}

void put_quaternion(uint8_t *p, const dReal *q) {
  for (int i = 0; i < 4; i++) put_range(p + 2 * i, 2, q[i], -1, 1);
}

// Normalised; a quantised quaternion is never all zero, but a bad frame
// must not hand the physics library one.
void get_quaternion(const uint8_t *p, dQuaternion q) {
  double length = 0;
  for (int i = 0; i < 4; i++) {
    q[i] = get_range(p + 2 * i, 2, -1, 1);
    length += q[i] * q[i];
  }
  length = sqrt(length);
  if (!(length > 0)) {
    q[0] = 1;
    q[1] = q[2] = q[3] = 0;
    return;
  }
  for (int i = 0; i < 4; i++) q[i] /= length;
}

void rel_point(dBodyID body, const double p[3], dVector3 out) { dBodyGetRelPointPos(body, p[0], p[1], p[2], out); }

// q = base x rotation about the axis by the angle.
void turned(dQuaternion out, const dReal *base, double ax, double ay, double az, double angle) {
  dQuaternion r;
  dQFromAxisAndAngle(r, ax, ay, az, angle);
  dQMultiply0(out, base, r);
}

void set_pose(dBodyID body, const dReal *position, const dReal *q) {
  dBodySetPosition(body, position[0], position[1], position[2]);
  dBodySetQuaternion(body, q);
}

// Bits 0-2 hold the gear, bit 3 the dab and bits 4-7 the throttle in fifteenths. Third gear with a
// dab and half throttle gives 3 | 8 | (7 << 4) = 0x7B. In a crash the gear bits are 7 and the high
// bits carry the timer instead.
uint8_t pack_status(const RiderRecord *rider) {
  if (rider->crash_timer > 0) {
    // Scales timer values 1..128 onto 0..15, with longer ones held at 15. A timer of 64 gives 945
    // / 127 = 7, which apply_status turns back into 7 * 127 / 15 + 1 = 60.
    long v = ((long)rider->crash_timer * 15 - 15) / 127;
    if (v > 15) v = 15;
    return (uint8_t)(kCrashGear | (v << 4));
  }
  int gear = rider->gear < 0 ? 0 : (rider->gear > 6 ? 6 : rider->gear);
  float th = rider->throttle * 15;
  // The negated test also sends NaN to 0, and the upper limit is checked before the cast, so no
  // out-of-range float is converted to int.
  int throttle = !(th > 0) ? 0 : (th >= 15 ? 15 : (int)th);
  return (uint8_t)(gear | (rider->dab_pose > 0 ? 8 : 0) | (throttle << 4));
}

// With no terrain loaded both values are 0, and frame_apply then decodes every chassis coordinate
// as 0.
void terrain_box(double *extent, double *min_height) {
  *extent = terrain ? terrain->extent : 0;
  *min_height = terrain ? terrain->min_height : 0;
}

// The status byte: crash or riding state, then the feet and the dab pose.
void apply_status(RiderRecord *rider, uint8_t status) {
  dBodyID body = rider->bodies[BODY_RIDER], chassis = rider->bodies[BODY_CHASSIS];
  bool rising;
  if ((status & 7) == kCrashGear) {
    if (rider->crash_timer == 0) {
      // Only on the first crashed frame: the feet take over the speed the rider's body has at each
      // foot at that moment. Doing this on later frames would overwrite their motion since then.
      rider_foot_positions(rider, rider->left_foot, nullptr, rider->right_foot, nullptr);
      dVector3 v;
      dBodyGetPointVel(body, rider->left_foot[0], rider->left_foot[1], rider->left_foot[2], v);
      for (int i = 0; i < 3; i++) rider->left_foot_velocity[i] = (float)v[i];
      dBodyGetPointVel(body, rider->right_foot[0], rider->right_foot[1], rider->right_foot[2], v);
      for (int i = 0; i < 3; i++) rider->right_foot_velocity[i] = (float)v[i];
    }
    // Attaching to no bodies puts an ODE joint out of action, so the rider is no longer held to
    // the chassis.
    dJointAttach(rider->joints[JOINT_RIDER], nullptr, nullptr);
    rider->throttle = 0;
    // The 1 keeps the timer above 0 even when the high bits are 0. A timer of 0 means riding, and
    // the next crash frame would then count as a new crash.
    rider->crash_timer = ((status >> 4) * 127) / 15 + 1;
    rising = true;
  } else {
    if (rider->crash_timer != 0) {
      // The joint takes the seated pose as its rest; the frame's pose then
      // goes back, so the rider is drawn where the frame put it.
      dVector3 position;
      dQuaternion q;
      // Copies are needed because ODE returns pointers into the body itself, whose contents change
      // when the body is moved to the seat below.
      memcpy(position, dBodyGetPosition(body), sizeof(dReal) * 3);
      memcpy(q, dBodyGetQuaternion(body), sizeof q);
      double seat[3];
      sub3(seat, rider->def.rider_position, rider->def.chassis_position);
      dVector3 seated;
      rel_point(chassis, seat, seated);
      dBodySetPosition(body, seated[0], seated[1], seated[2]);
      dBodySetRotation(body, dBodyGetRotation(chassis));
      dJointAttach(rider->joints[JOINT_RIDER], body, chassis);
      set_pose(body, position, q);
    }
    rider->crash_timer = 0;
    bike_set_gear(rider, status & 7);
    rider->throttle = (float)(status >> 4) / 15;
    rising = (status & 8) != 0;
  }
  rider_step_feet(rider);
  // Eight units a second, so a full rise from 0 to 1 takes an eighth of a second of applied steps.
  if (rising) rider->dab_pose = fminf(1, rider->dab_pose + (float)(8 * SIM_DT));
}

// Blends as fractions in double, so a falling value gives a negative difference instead of an
// unsigned wrap. The mask is applied to both inputs and to the result, which keeps the cleared low
// bit of the swingarm and fork bytes clear.
void lerp_field(uint8_t *out, const uint8_t *a, const uint8_t *b, int bytes, float t, uint32_t mask = ~0u) {
  int bits = 8 * bytes;
  double fa = fraction(get_le(a, bytes) & mask, bits), fb = fraction(get_le(b, bytes) & mask, bits);
  put_le(out, quantise(fa + (fb - fa) * t, bits) & mask, bytes);
}

void lerp_quaternion(uint8_t *out, const uint8_t *a, const uint8_t *b, float t) {
  double qa[4], qb[4], q[4];
  double dot = 0, length = 0;
  for (int i = 0; i < 4; i++) {
    qa[i] = get_range(a + 2 * i, 2, -1, 1);
    qb[i] = get_range(b + 2 * i, 2, -1, 1);
    dot += qa[i] * qb[i];
  }
  for (int i = 0; i < 4; i++) {
    // q and -q are the same rotation. With a negative dot product the straight blend would go the
    // long way round and pass close to zero length, so one end is negated first.
    if (dot < 0) qa[i] = -qa[i];
    q[i] = qa[i] + (qb[i] - qa[i]) * t;
    length += q[i] * q[i];
  }
  length = sqrt(length);
  for (int i = 0; i < 4; i++) {
    double c = length > 0 ? q[i] / length : qa[i];
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    put_range(out + 2 * i, 2, c, -1, 1);
  }
}

// Wheels turn forward unless they went back more than an eighth of a turn.
void lerp_wheel(uint8_t *out, uint8_t a, uint8_t b, float t) {
  double fa = fraction(a, 8), fb = fraction(b, 8);
  // A large drop means the wheel passed the end of its range going forward. From 0.9 to 0.1, fa
  // becomes -0.1, and a quarter of the way gives -0.05, stored as 0.95. The second test is the
  // reverse case: 0.05 to 0.98 is a small step back, so fb becomes -0.02.
  if (fb < fa - 0.125)
    fa -= 1;
  else if (fb > fa + 0.875)
    fb -= 1;
  double f = fa + (fb - fa) * t;
  if (f < 0) f += 1;
  *out = (uint8_t)quantise(f, 8);
}

void column(float out[3], const float m[9], int c) {
  for (int r = 0; r < 3; r++) out[r] = m[r * 3 + c];
}

// The live state of a slot, or zeros when it holds no rider.
void live_or_zero(int slot, uint8_t out[STATE_FRAME_BYTES]) {
  if (riders[slot])
    frame_pack(riders[slot], out);
  else
    memset(out, 0, STATE_FRAME_BYTES);
}

// Every ring starts empty.
const bool history_ready = (rider_history_reset(), true);

}  // namespace

int frame_size_for_version(int version) {
  if (version == 4) return STATE_FRAME_V4_BYTES;
  if (version == 5) return STATE_FRAME_BYTES;
  return 0;
}

void frame_pack(const RiderRecord *rider, uint8_t out[STATE_FRAME_BYTES]) {
  double extent, low;
  terrain_box(&extent, &low);
  const BikeDefinition *d = &rider->def;
  dBodyID chassis = rider->bodies[BODY_CHASSIS], body = rider->bodies[BODY_RIDER];
  const dReal *c = dBodyGetPosition(chassis);
  put_range(out + AT_POSITION, 3, c[0], 0, extent);
  put_range(out + AT_POSITION + 3, 3, c[1], low, low + extent);
  put_range(out + AT_POSITION + 6, 3, c[2], 0, extent);
  put_quaternion(out + AT_ORIENTATION, dBodyGetQuaternion(chassis));
  put_range(out + AT_STEER, 1, bike_hinge_angle(rider, JOINT_STEERING), -PI / 4, PI / 4);
  put_range(out + AT_SWINGARM, 1, bike_hinge_angle(rider, JOINT_SWINGARM), -d->swingarm_travel, 0);
  // The lowest bit is left out of the angle; frame_apply and lerp_field mask the same bit. The
  // fork byte follows the same rule.
  out[AT_SWINGARM] &= 0xFE;
  put_range(out + AT_FORK, 1, dJointGetSliderPosition(rider->joints[JOINT_FORK]), -d->fork_travel, 0);
  out[AT_FORK] &= 0xFE;
  const dReal *r = dBodyGetPosition(body);
  // The offset is along the world axes, not the chassis axes, so frame_apply adds it to the
  // chassis position without rotating it. Two bytes over 32 ft give steps of about 0.0005 ft.
  for (int i = 0; i < 3; i++) put_range(out + AT_RIDER_OFFSET + 2 * i, 2, r[i] - c[i], -kRiderReach, kRiderReach);
  put_quaternion(out + AT_RIDER_ORIENTATION, dBodyGetQuaternion(body));
  put_range(out + AT_FRONT_WHEEL, 1, bike_hinge_angle(rider, JOINT_FRONT_AXLE), -PI, PI);
  put_range(out + AT_REAR_WHEEL, 1, bike_hinge_angle(rider, JOINT_REAR_AXLE), -PI, PI);
  out[AT_STATUS] = pack_status(rider);
  put_range(out + AT_RPM, 2, rider->engine_speed * 60.0 / (2 * PI), 0, kMaxRpm);
}

void frame_apply(RiderRecord *rider, const uint8_t *frame, int version, int steps) {
  bool v4 = version == 4;
  double extent, low;
  terrain_box(&extent, &low);
  const BikeDefinition *d = &rider->def;
  dBodyID *b = rider->bodies;
  // Velocities need an earlier placement to measure from. Without one the bodies are only posed
  // and keep whatever velocities they had.
  bool moving = steps > 0 && sim_tick > 0;

  dQuaternion old_q[BIKE_BODY_COUNT];
  if (moving) {
    // Must run before the first set_pose below, which overwrites the orientations these pointers
    // refer to.
    for (int i = 0; i < BIKE_BODY_COUNT; i++) memcpy(old_q[i], dBodyGetQuaternion(b[i]), sizeof old_q[i]);
  }

  dVector3 position;
  position[0] = get_range(frame + AT_POSITION, 3, 0, extent);
  position[1] = get_range(frame + AT_POSITION + 3, 3, low, low + extent);
  position[2] = get_range(frame + AT_POSITION + 6, 3, 0, extent);
  dQuaternion chassis_q;
  get_quaternion(frame + AT_ORIENTATION, chassis_q);
  // The chassis goes first because the other parts hang from it: steering and swingarm are placed
  // from the chassis, the lower fork from the steering, and each wheel from the part that carries
  // it. Each rel_point reads a pose set earlier in this function, so the order matters.
  set_pose(b[BODY_CHASSIS], position, chassis_q);

  double offset[3];
  dVector3 at;
  double steer = get_range(frame + AT_STEER, 1, -PI / 4, PI / 4);
  double axis[3];
  // The steering axis runs up from the fork bottom to the head. It needs no normalising, as
  // dQFromAxisAndAngle does that itself.
  sub3(axis, d->steering_head, d->fork_bottom);
  sub3(offset, d->steering_head, d->chassis_position);
  rel_point(b[BODY_CHASSIS], offset, at);
  dQuaternion steering_q;
  turned(steering_q, chassis_q, axis[0], axis[1], axis[2], steer);
  set_pose(b[BODY_STEERING], at, steering_q);

  double arm = -d->swingarm_travel + fraction(frame[AT_SWINGARM] & 0xFE, 8) * d->swingarm_travel;
  double s[3];
  sub3(s, d->swingarm_position, d->swingarm_pivot);
  // The arm swings about the chassis x axis, so only the y and z parts of the pivot-to-arm vector
  // change. The same angle goes into swingarm_q below, which keeps position and orientation in
  // agreement.
  double ca = cos(arm), sa = sin(arm);
  sub3(offset, d->swingarm_pivot, d->chassis_position);
  offset[0] += s[0];
  offset[1] += s[1] * ca - s[2] * sa;
  offset[2] += s[1] * sa + s[2] * ca;
  rel_point(b[BODY_CHASSIS], offset, at);
  dQuaternion swingarm_q;
  turned(swingarm_q, chassis_q, 1, 0, 0, arm);
  set_pose(b[BODY_SWINGARM], at, swingarm_q);

  double fork = -d->fork_travel + fraction(frame[AT_FORK] & 0xFE, 8) * d->fork_travel;
  double u[3];
  sub3(u, d->fork_bottom, d->steering_head);
  sub3(offset, d->fork_bottom, d->steering_head);
  normalise3(u);
  // u points from the head down to the fork bottom and fork is zero or negative, so compression
  // moves the lower fork back up towards the head.
  for (int i = 0; i < 3; i++) offset[i] += fork * u[i];
  rel_point(b[BODY_STEERING], offset, at);
  set_pose(b[BODY_FORK_LOWER], at, steering_q);

  if (v4) {
    // A version-4 frame holds only one byte of rider slide. The rider is moved along the travel
    // direction between its two limits and takes the chassis orientation.
    double slide = fraction(frame[V4_SLIDE], 8);
    double distance = d->rider_travel_min + (d->rider_travel_max - d->rider_travel_min) * slide;
    double direction[3] = {d->rider_travel_direction[0], d->rider_travel_direction[1], d->rider_travel_direction[2]};
    normalise3(direction);
    sub3(offset, d->rider_position, d->chassis_position);
    for (int i = 0; i < 3; i++) offset[i] += distance * direction[i];
    rel_point(b[BODY_CHASSIS], offset, at);
    set_pose(b[BODY_RIDER], at, chassis_q);
  } else {
    for (int i = 0; i < 3; i++)
      at[i] = position[i] + get_range(frame + AT_RIDER_OFFSET + 2 * i, 2, -kRiderReach, kRiderReach);
    dQuaternion rider_q;
    get_quaternion(frame + AT_RIDER_ORIENTATION, rider_q);
    set_pose(b[BODY_RIDER], at, rider_q);
  }

  int front_at = v4 ? V4_FRONT_WHEEL : AT_FRONT_WHEEL, rear_at = v4 ? V4_REAR_WHEEL : AT_REAR_WHEEL;
  dQuaternion wheel_q;
  // The wheels come after the fork and swingarm so that they follow the travel. Their axis is -x,
  // and the sign must match the angle that frame_pack reads from the axle joints.
  sub3(offset, d->front_wheel.axle, d->fork_bottom);
  rel_point(b[BODY_FORK_LOWER], offset, at);
  turned(wheel_q, steering_q, -1, 0, 0, get_range(frame + front_at, 1, -PI, PI));
  set_pose(b[BODY_FRONT_WHEEL], at, wheel_q);
  sub3(offset, d->rear_wheel.axle, d->swingarm_position);
  rel_point(b[BODY_SWINGARM], offset, at);
  turned(wheel_q, swingarm_q, -1, 0, 0, get_range(frame + rear_at, 1, -PI, PI));
  set_pose(b[BODY_REAR_WHEEL], at, wheel_q);

  apply_status(rider, frame[v4 ? V4_STATUS : AT_STATUS]);
  rider->engine_speed = (float)(get_range(frame + (v4 ? V4_RPM : AT_RPM), 2, 0, kMaxRpm) * PI / 30);

  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(b[i]);
    if (moving) {
      float span = (float)(steps * SIM_DT);
      float *last = rider->last_placed_positions[i];
      // Measured from the last placed position, not from where the body is now, because
      // bike_dead_reckon may have moved it since the last frame.
      dBodySetLinearVel(b[i], ((float)p[0] - last[0]) / span, ((float)p[1] - last[1]) / span,
                        ((float)p[2] - last[2]) / span);
      const dReal *q = dBodyGetQuaternion(b[i]);
      float from[4], to[4], w[3];
      for (int k = 0; k < 4; k++) {
        from[k] = (float)old_q[i][k];
        to[k] = (float)q[k];
      }
      angular_velocity_between(w, from, to);
      // angular_velocity_between treats the turn as made in one step, so the result is shared over
      // all of them. A quarter turn received over 4 steps gives a quarter of the one-step rate.
      dBodySetAngularVel(b[i], w[0] / (float)steps, w[1] / (float)steps, w[2] / (float)steps);
    }
    // Stored even when no velocity was set, so that the first frame gives the second one a base.
    // It must come after the velocity, which still needs the old value.
    for (int k = 0; k < 3; k++) rider->last_placed_positions[i][k] = (float)p[k];
  }
}

void frame_interpolate(uint8_t out[STATE_FRAME_BYTES], const uint8_t a[STATE_FRAME_BYTES],
                       const uint8_t b[STATE_FRAME_BYTES], float t) {
  // Written as a negated test so that a NaN t also copies a.
  if (!(t > 0)) {
    memcpy(out, a, STATE_FRAME_BYTES);
    return;
  }
  if (t > 1) t = 1;
  for (int i = 0; i < 3; i++)
    lerp_field(out + AT_POSITION + 3 * i, a + AT_POSITION + 3 * i, b + AT_POSITION + 3 * i, 3, t);
  lerp_quaternion(out + AT_ORIENTATION, a + AT_ORIENTATION, b + AT_ORIENTATION, t);
  lerp_field(out + AT_STEER, a + AT_STEER, b + AT_STEER, 1, t);
  lerp_field(out + AT_SWINGARM, a + AT_SWINGARM, b + AT_SWINGARM, 1, t, 0xFE);
  lerp_field(out + AT_FORK, a + AT_FORK, b + AT_FORK, 1, t, 0xFE);
  for (int i = 0; i < 3; i++)
    lerp_field(out + AT_RIDER_OFFSET + 2 * i, a + AT_RIDER_OFFSET + 2 * i, b + AT_RIDER_OFFSET + 2 * i, 2, t);
  lerp_quaternion(out + AT_RIDER_ORIENTATION, a + AT_RIDER_ORIENTATION, b + AT_RIDER_ORIENTATION, t);
  lerp_wheel(out + AT_FRONT_WHEEL, a[AT_FRONT_WHEEL], b[AT_FRONT_WHEEL], t);
  lerp_wheel(out + AT_REAR_WHEEL, a[AT_REAR_WHEEL], b[AT_REAR_WHEEL], t);
  int low_a = a[AT_STATUS] & 15, low_b = b[AT_STATUS] & 15;
  out[AT_STATUS] = (uint8_t)((a[AT_STATUS] & 0xF0) | ((int)((float)low_a + (float)(low_b - low_a) * t) & 15));
  lerp_field(out + AT_RPM, a + AT_RPM, b + AT_RPM, 2, t);
}

void rider_history_frame_at(int slot, int step, uint8_t out[STATE_FRAME_BYTES]) {
  if (slot < 0 || slot >= MAX_RIDERS) {
    memset(out, 0, STATE_FRAME_BYTES);
    return;
  }
  const int *steps = history_steps[slot];
  int k = history_head[slot], walked = 0;
  // Walks back from the newest entry to the first one older than step. Empty entries hold -1 and
  // so stop the walk for any step from 0 up. Afterwards k is the older neighbour and n, one place
  // on, the newer.
  while (walked < RIDER_HISTORY_SIZE && steps[k] >= step) {
    k = (k + RIDER_HISTORY_SIZE - 1) % RIDER_HISTORY_SIZE;
    walked++;
  }
  int n = (k + 1) % RIDER_HISTORY_SIZE;
  int a = steps[k], b = steps[n];
  // No entry is as new as step, so the newest frame is held unchanged rather than extrapolated.
  if (walked == 0) {
    if (a < 0)
      live_or_zero(slot, out);
    else
      memcpy(out, history_frames[slot][k], STATE_FRAME_BYTES);
    return;
  }
  // After a full lap no entry is older than step and k is back at the head, so k and n are not
  // neighbours in time and must not be blended.
  if (walked == RIDER_HISTORY_SIZE || (a < 0 && b < 0)) {
    live_or_zero(slot, out);
    return;
  }
  // An empty k means step lies before the first stored frame, which is then used. The walk
  // guarantees b >= step, so step >= b is an exact hit. Otherwise entries at 100 and 110 asked for
  // step 104 blend with t = 0.4.
  if (a < 0 || step >= b)
    memcpy(out, history_frames[slot][n], STATE_FRAME_BYTES);
  else if (b <= a || step <= a)
    memcpy(out, history_frames[slot][k], STATE_FRAME_BYTES);
  else
    frame_interpolate(out, history_frames[slot][k], history_frames[slot][n], (float)(step - a) / (float)(b - a));
}

// Steps must arrive in rising order, because the lookup stops at the first older one. A repeat of
// the newest step is dropped and the first frame kept. Once the ring is full, each push overwrites
// the oldest entry.
void rider_history_push(int slot, int step, const uint8_t frame[STATE_FRAME_BYTES]) {
  if (slot < 0 || slot >= MAX_RIDERS) return;
  int head = history_head[slot];
  if (history_steps[slot][head] == step) return;
  head = (head + 1) % RIDER_HISTORY_SIZE;
  history_head[slot] = head;
  history_steps[slot][head] = step;
  memcpy(history_frames[slot][head], frame, STATE_FRAME_BYTES);
}

// The -1 matters: zeroed storage would otherwise read as frames received at step 0. The frame
// bytes can stay, since an empty entry's frame is not copied.
void rider_history_reset(void) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    history_head[slot] = 0;
    for (int i = 0; i < RIDER_HISTORY_SIZE; i++) history_steps[slot][i] = -1;
  }
}

void bike_dead_reckon(RiderRecord *rider, int steps) {
  if (steps < 1) steps = 1;
  if (steps > 64) steps = 64;
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *v = dBodyGetLinearVel(chassis);
  float span = (float)(steps * SIM_DT);
  // Starts from the last placed pose on each call, so calling with 1, 2, 3 steps moves the bike
  // steadily on and does not add the shifts together.
  float shift[3] = {(float)v[0] * span, (float)v[1] * span, (float)v[2] * span};
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(shift[i])) return;
  }
  dVector3 down;
  // The vector from the rear axle to the foot of the tyre, taken along the chassis's own down
  // direction. The probe is where that point would be after the shift.
  dBodyVectorToWorld(chassis, 0, -(rider->rear.ring_radius + rider->rear.tube_radius), 0, down);
  const float *rear = rider->last_placed_positions[BODY_REAR_WHEEL];
  float probe[3];
  for (int i = 0; i < 3; i++) probe[i] = rear[i] + shift[i] + (float)down[i];
  if (terrain) {
    float ground = terrain_height_at(terrain, probe[0], probe[2]);
    // All bodies rise by the same amount, so the bike keeps its shape. With ground at 12.5 and the
    // probe at 12.0 the whole bike goes up 0.5.
    if (ground > probe[1]) shift[1] += ground - probe[1];
  }
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const float *p = rider->last_placed_positions[i];
    dBodySetPosition(rider->bodies[i], p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]);
  }
}

// Linear velocities fill the first BIKE_BODY_COUNT rows and angular ones the next.
// bike_restore_velocities reads the same layout, so a restore needs an earlier save.
void bike_save_velocities(RiderRecord *rider) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *v = dBodyGetLinearVel(rider->bodies[i]);
    const dReal *w = dBodyGetAngularVel(rider->bodies[i]);
    for (int k = 0; k < 3; k++) {
      rider->saved_velocities[i][k] = (float)v[k];
      rider->saved_velocities[BIKE_BODY_COUNT + i][k] = (float)w[k];
    }
  }
}

void bike_restore_velocities(RiderRecord *rider) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const float *v = rider->saved_velocities[i], *w = rider->saved_velocities[BIKE_BODY_COUNT + i];
    dBodySetLinearVel(rider->bodies[i], v[0], v[1], v[2]);
    dBodySetAngularVel(rider->bodies[i], w[0], w[1], w[2]);
  }
}

// A quarter turn about x has w = x = 0.7071, which gives m[4] = 0, m[5] = -1 and m[7] = 1, so y
// turns onto z.
void quat_to_matrix(float m[9], float w, float x, float y, float z) {
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y - w * z);
  m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z);
  m[4] = 1 - 2 * (x * x + z * z);
  m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y);
  m[7] = 2 * (y * z + w * x);
  m[8] = 1 - 2 * (x * x + y * y);
}

// Removes the part of each vector along the axis and measures the angle between what is left. The
// axis must have unit length, or the subtraction leaves some of that part behind.
float angle_about_axis(const float axis[3], const float u[3], const float v[3]) {
  float pu[3], pv[3];
  float du = dot3(u, axis), dv = dot3(v, axis);
  for (int i = 0; i < 3; i++) {
    pu[i] = u[i] - du * axis[i];
    pv[i] = v[i] - dv * axis[i];
  }
  float lu = sqrtf(dot3(pu, pu)), lv = sqrtf(dot3(pv, pv));
  if (!(lu > 0) || !(lv > 0)) return 0;
  float c = dot3(pu, pv) / (lu * lv);
  // Rounding can push the cosine just past 1, where acosf returns NaN.
  c = c < -1 ? -1 : (c > 1 ? 1 : c);
  float angle = acosf(c);
  float n[3];
  cross3(n, pu, pv);
  return dot3(n, axis) < 0 ? -angle : angle;
}

// Each column of a rotation matrix is a turned unit axis, and its change between the two poses is
// perpendicular to the rotation axis. The cross product of two such changes therefore lies along
// that axis. A quarter turn about y from rest changes x by (-1, 0, -1) and z by (1, 0, -1); their
// cross product is (0, 2, 0), and x turns by +90 degrees about it.
void angular_velocity_between(float out[3], const float old_q[4], const float new_q[4]) {
  float mo[9], mn[9];
  quat_to_matrix(mo, old_q[0], old_q[1], old_q[2], old_q[3]);
  quat_to_matrix(mn, new_q[0], new_q[1], new_q[2], new_q[3]);
  float co[3][3], cn[3][3], diff[3][3];
  int widest = 0;
  float widest_length = -1;
  for (int c = 0; c < 3; c++) {
    column(co[c], mo, c);
    column(cn[c], mn, c);
    for (int r = 0; r < 3; r++) diff[c][r] = cn[c][r] - co[c][r];
    // The column that moved most lies furthest from the rotation axis; one
    // along the axis would give no angle at all.
    float length = dot3(diff[c], diff[c]);
    if (length > widest_length) {
      widest_length = length;
      widest = c;
    }
  }
  float axis[3] = {0, 0, 0}, best = 0;
  for (int c = 0; c < 3; c++) {
    float candidate[3];
    cross3(candidate, diff[c], diff[(c + 1) % 3]);
    float length = dot3(candidate, candidate);
    // A column along the axis does not change, and its cross products vanish, so the longest of
    // the three products is kept as the most exact.
    if (length > best) {
      best = length;
      memcpy(axis, candidate, sizeof axis);
    }
  }
  // No product has any length, so there is no measurable turn and no axis to normalise.
  if (!(best > 0)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  float length = sqrtf(best);
  for (int i = 0; i < 3; i++) axis[i] /= length;
  // The axis may come out pointing either way. The angle's sign flips with it, so their product is
  // the same.
  float angle = angle_about_axis(axis, co[widest], cn[widest]) / (float)SIM_DT;
  for (int i = 0; i < 3; i++) out[i] = axis[i] * angle;
}
