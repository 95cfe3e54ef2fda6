#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bike/crash.h"
#include "bike/physics_world.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "terrain/terrain.h"
#include "tests/race/frame_world.h"

namespace {

struct Field {
  const char *name;
  int offset;
  int bytes;
  int lsb;     // one step of the stored value
  bool wraps;  // an angle byte: 255 and 0 are neighbours
};

const Field kFields[] = {
    {"chassis x", 0, 3, 1, false},   {"chassis y", 3, 3, 1, false},   {"chassis z", 6, 3, 1, false},
    {"chassis qw", 9, 2, 1, false},  {"chassis qx", 11, 2, 1, false}, {"chassis qy", 13, 2, 1, false},
    {"chassis qz", 15, 2, 1, false}, {"steering", 17, 1, 1, false},   {"swingarm", 18, 1, 2, false},
    {"fork", 19, 1, 2, false},       {"rider dx", 20, 2, 1, false},   {"rider dy", 22, 2, 1, false},
    {"rider dz", 24, 2, 1, false},   {"rider qw", 26, 2, 1, false},   {"rider qx", 28, 2, 1, false},
    {"rider qy", 30, 2, 1, false},   {"rider qz", 32, 2, 1, false},   {"front wheel", 34, 1, 1, true},
    {"rear wheel", 35, 1, 1, true},  {"status", 36, 1, 0, false},     {"rpm", 37, 2, 1, false},
};

long field_value(const uint8_t *frame, const Field &f) {
  long v = 0;
  for (int i = 0; i < f.bytes; i++) v |= (long)frame[f.offset + i] << (8 * i);
  return v;
}

// Every field of b within one step of a's; the crash timer's nibble may move
// by one through its quantisation, and the dab bit (the pose above 0) may
// clear a few steps late, as the applied pose eases down on its own.
void expect_close(const uint8_t *a, const uint8_t *b, const char *where) {
  for (const Field &f : kFields) {
    if (f.offset == 36) {
      EXPECT_EQ(a[36] & 7, b[36] & 7) << where << ": status";
      EXPECT_LE(abs((a[36] >> 4) - (b[36] >> 4)), (a[36] & 7) == 7 ? 1 : 0) << where << ": status";
      continue;
    }
    long d = labs(field_value(a, f) - field_value(b, f));
    if (f.wraps && d > 128) d = 256 - d;
    EXPECT_LE(d, f.lsb) << where << ": " << f.name << "\n" << frame_hex(a, 39) << "\n" << frame_hex(b, 39);
  }
}

class StateFrame : public FrameWorld {};

// A ridden bike's frames, applied to a frame-driven bike, pack back to the
// same bytes: the geometry of applying matches the joints the packing reads.
TEST_F(StateFrame, AppliedFramePacksBackToTheSameBytes) {
  RiderRecord *ridden = place_bike(0, RIDER_AUTOPILOT, 300, 500);
  RiderRecord *copy = place_bike(1, RIDER_FRAMES, 600, 300);
  uint8_t frame[STATE_FRAME_BYTES], again[STATE_FRAME_BYTES];
  bool crashed = false, remounted = false;
  for (int step = 0; step < 3000 && !HasFailure(); step++) {
    drive(ridden, step < 600 ? 1.0f : (step < 700 ? 0.2f : 0.0f), 0.3f * sinf((float)step / 90.0f));
    // Thrown off mid-ride: the crash and the remount go through frames too.
    if (step == 700) bike_eject_rider(ridden);
    ride(1);
    crashed = crashed || ridden->crash_timer > 0;
    remounted = remounted || (crashed && ridden->crash_timer == 0);
    frame_pack(ridden, frame);
    frame_apply(copy, frame, 5, 1);
    frame_pack(copy, again);
    char where[32];
    snprintf(where, sizeof where, "step %d", step);
    expect_close(frame, again, where);
  }
  EXPECT_TRUE(crashed);
  EXPECT_TRUE(remounted) << "crash timer " << ridden->crash_timer;
  EXPECT_EQ(copy->crash_timer == 0, ridden->crash_timer == 0);
}

// The status byte: gear, dab and throttle while riding; the crash marker and
// its timer while crashed.
TEST_F(StateFrame, StatusByte) {
  RiderRecord *bike = place_bike(0, RIDER_AUTOPILOT, 300, 300);
  struct Case {
    int gear;
    float dab_pose;
    float throttle;
    int crash_timer;
    int status;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0x00},
      {3, 0, 0, 0, 0x03},
      {6, 0, 0, 0, 0x06},
      {7, 0, 0, 0, 0x06},
      {9, 0, 0, 0, 0x06},
      {-2, 0, 0, 0, 0x00},
      {2, 0.1f, 0, 0, 0x0A},
      {1, 0, 1, 0, 0xF1},
      {1, 0, 0.5f, 0, 0x71},
      {1, 0, 1.7f, 0, 0xF1},
      {4, 1, 0.99f, 0, 0xEC},
      // Crashed: low bits 7 whatever the gear, no dab bit, the timer on top.
      {3, 1, 1, 1, 0x07},
      {3, 1, 1, 128, 0xF7},
      {0, 0, 0, 512, 0xF7},
      {0, 0, 0, 127, 0xE7},
      {0, 0, 0, 10, 0x17},
  };
  uint8_t frame[STATE_FRAME_BYTES];
  for (const Case &c : cases) {
    bike->gear = c.gear;
    bike->dab_pose = c.dab_pose;
    bike->throttle = c.throttle;
    bike->crash_timer = c.crash_timer;
    frame_pack(bike, frame);
    EXPECT_EQ(frame[36], c.status) << "gear " << c.gear << " dab " << c.dab_pose << " throttle " << c.throttle
                                   << " crash " << c.crash_timer;
  }
}

TEST_F(StateFrame, StatusDecodesIntoTheRider) {
  RiderRecord *source = place_bike(0, RIDER_AUTOPILOT, 300, 300);
  RiderRecord *bike = place_bike(1, RIDER_FRAMES, 400, 300);
  uint8_t frame[STATE_FRAME_BYTES];
  frame_pack(source, frame);
  struct Case {
    uint8_t status;
    int crash_timer;
    int gear;
    float throttle;
  };
  // 15 in the crash bits is 128 steps, 0 is one step; a packed gear of 6
  // goes through the gear rule (at most 5).
  int top = 5;
  while (top > 0 && !(bike->def.gear_ratios[top] > 0)) top--;
  const Case cases[] = {
      {0xF7, 128, -1, 0}, {0x07, 1, -1, 0}, {0x83, 0, 3, 8 / 15.0f}, {0x06, 0, top, 0}, {0xF0, 0, 0, 1}};
  for (const Case &c : cases) {
    frame[36] = c.status;
    frame_apply(bike, frame, 5, 0);
    EXPECT_EQ(bike->crash_timer, c.crash_timer) << (int)c.status;
    if (c.gear >= 0) {
      EXPECT_EQ(bike->gear, c.gear) << (int)c.status;
    }
    EXPECT_FLOAT_EQ(bike->throttle, c.throttle) << (int)c.status;
  }
}

// Values beyond their ranges are clamped to the ends.
TEST_F(StateFrame, QuantisedRangesClamp) {
  RiderRecord *bike = place_bike(0, RIDER_AUTOPILOT, 300, 300);
  uint8_t frame[STATE_FRAME_BYTES];
  struct Case {
    const char *what;
    float dx, dz;    // chassis moved by
    float rider_dx;  // rider moved away from the chassis by
    float rpm;
    int offset, bytes;
    long expected;
  };
  const float extent = terrain->extent;
  const Case cases[] = {
      {"x below the terrain", -400, 0, 0, 0, 0, 3, 0},
      {"x beyond the terrain", extent, 0, 0, 0, 0, 3, 0xFFFFFF},
      {"z beyond the terrain", 0, extent, 0, 0, 6, 3, 0xFFFFFF},
      {"rider far off", 0, 0, 40, 0, 20, 2, 0xFFFF},
      {"rider far off the other way", 0, 0, -40, 0, 20, 2, 0},
      {"engine over the top", 0, 0, 0, 40000, 37, 2, 0xFFFF},
      {"engine at half", 0, 0, 0, 16384, 37, 2, 32767},
  };
  for (const Case &c : cases) {
    bike_reset(bike);
    bike_translate(bike, 300 + c.dx, 50, 300 + c.dz);
    const dReal *p = dBodyGetPosition(bike->bodies[BODY_RIDER]);
    dBodySetPosition(bike->bodies[BODY_RIDER], p[0] + c.rider_dx, p[1], p[2]);
    bike->engine_speed = (float)(c.rpm * M_PI / 30);
    frame_pack(bike, frame);
    long v = 0;
    for (int i = 0; i < c.bytes; i++) v |= (long)frame[c.offset + i] << (8 * i);
    EXPECT_EQ(v, c.expected) << c.what;
    EXPECT_EQ(frame[18] & 1, 0) << c.what << ": reserved bit of the swingarm";
    EXPECT_EQ(frame[19] & 1, 0) << c.what << ": reserved bit of the fork";
  }
}

TEST_F(StateFrame, VelocitiesOnlyWhenStepsAreSpanned) {
  RiderRecord *source = place_bike(0, RIDER_AUTOPILOT, 300, 300);
  RiderRecord *bike = place_bike(1, RIDER_FRAMES, 300, 300);
  uint8_t frame[STATE_FRAME_BYTES];
  sim_tick = 10;
  frame_pack(source, frame);
  frame_apply(bike, frame, 5, 0);
  dBodySetLinearVel(bike->bodies[BODY_CHASSIS], 1, 2, 3);
  bike_translate(source, 2, 0, 0);
  frame_pack(source, frame);
  frame_apply(bike, frame, 5, 0);
  const dReal *v = dBodyGetLinearVel(bike->bodies[BODY_CHASSIS]);
  EXPECT_EQ(v[0], 1) << "no steps spanned: the velocity stays";
  bike_translate(source, 2, 0, 0);
  frame_pack(source, frame);
  frame_apply(bike, frame, 5, 4);
  v = dBodyGetLinearVel(bike->bodies[BODY_CHASSIS]);
  EXPECT_NEAR(v[0], 2 / (4 * SIM_DT), 0.05);
  EXPECT_NEAR(v[2], 0, 0.05);
  sim_tick = 0;
  bike_translate(source, 2, 0, 0);
  frame_pack(source, frame);
  dBodySetLinearVel(bike->bodies[BODY_CHASSIS], 7, 0, 0);
  frame_apply(bike, frame, 5, 1);
  EXPECT_EQ(dBodyGetLinearVel(bike->bodies[BODY_CHASSIS])[0], 7) << "step 0 sets poses only";
}

// A version-4 frame seats the rider on the slide line, turned with the chassis.
TEST_F(StateFrame, VersionFourRiderOnTheSlideLine) {
  RiderRecord *source = place_bike(0, RIDER_AUTOPILOT, 300, 300);
  RiderRecord *bike = place_bike(1, RIDER_FRAMES, 400, 300);
  uint8_t v5[STATE_FRAME_BYTES], v4[STATE_FRAME_V4_BYTES];
  frame_pack(source, v5);
  memcpy(v4, v5, 20);
  v4[20] = 255;  // the far end of the slide
  memcpy(v4 + 21, v5 + 34, 5);
  frame_apply(bike, v4, 4, 0);
  const BikeDefinition *d = &bike->def;
  float len = sqrtf(d->rider_travel_direction[0] * d->rider_travel_direction[0] +
                    d->rider_travel_direction[1] * d->rider_travel_direction[1] +
                    d->rider_travel_direction[2] * d->rider_travel_direction[2]);
  dVector3 expected;
  dBodyGetRelPointPos(
      bike->bodies[BODY_CHASSIS],
      d->rider_position[0] - d->chassis_position[0] + d->rider_travel_max * d->rider_travel_direction[0] / len,
      d->rider_position[1] - d->chassis_position[1] + d->rider_travel_max * d->rider_travel_direction[1] / len,
      d->rider_position[2] - d->chassis_position[2] + d->rider_travel_max * d->rider_travel_direction[2] / len,
      expected);
  const dReal *p = dBodyGetPosition(bike->bodies[BODY_RIDER]);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], expected[i], 1e-4);
  const dReal *qr = dBodyGetQuaternion(bike->bodies[BODY_RIDER]);
  const dReal *qc = dBodyGetQuaternion(bike->bodies[BODY_CHASSIS]);
  for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(qr[i], qc[i]);
  EXPECT_EQ(frame_size_for_version(4), 26);
  EXPECT_EQ(frame_size_for_version(5), 39);
  EXPECT_EQ(frame_size_for_version(6), 0);
}

TEST(FrameInterpolate, FieldsBetweenTwoFrames) {
  uint8_t a[STATE_FRAME_BYTES], b[STATE_FRAME_BYTES], out[STATE_FRAME_BYTES];
  memset(a, 0, sizeof a);
  memset(b, 0, sizeof b);
  // Quaternions (1, 0, 0, 0): w at the top, the rest in the middle.
  for (int q : {9, 26}) {
    a[q] = b[q] = 0xFF, a[q + 1] = b[q + 1] = 0xFF;
    for (int i = 1; i < 4; i++) a[q + 2 * i + 1] = b[q + 2 * i + 1] = 0x80, a[q + 2 * i] = b[q + 2 * i] = 0;
  }
  a[0] = 0, b[0] = 200;  // low byte of x
  a[34] = 250, b[34] = 5;
  a[35] = 5, b[35] = 250;  // back by 11, less than an eighth of a turn
  a[36] = 0x52, b[36] = 0x96;
  a[17] = 100, b[17] = 200;
  frame_interpolate(out, a, b, 0);
  EXPECT_EQ(memcmp(out, a, sizeof a), 0) << "t = 0 copies the first frame";
  frame_interpolate(out, a, b, 0.5f);
  EXPECT_NEAR(out[0], 100, 1);
  EXPECT_TRUE(out[34] <= 2 || out[34] >= 253) << "the wheel wraps forward: " << (int)out[34];
  EXPECT_TRUE(out[35] <= 2 || out[35] >= 253) << "a small turn back stays backwards: " << (int)out[35];
  a[34] = 100, b[34] = 40;  // back by more than an eighth: forward the long way
  frame_interpolate(out, a, b, 0.5f);
  EXPECT_NEAR(out[34], 197, 1);
  a[34] = 10, b[34] = 60;
  frame_interpolate(out, a, b, 0.5f);
  EXPECT_NEAR(out[34], 35, 1);
  EXPECT_EQ(out[36] & 0xF0, 0x50) << "throttle bits come from the first frame";
  EXPECT_EQ(out[36] & 0x0F, 4) << "low nibble trunc(2 + (6 - 2) / 2)";
  EXPECT_NEAR(out[17], 150, 1);
  EXPECT_EQ(out[18] & 1, 0);
  // The same turn written with the opposite sign stays that turn.
  uint8_t c[STATE_FRAME_BYTES];
  memcpy(c, a, sizeof c);
  for (int i = 0; i < 4; i++) {
    int v = a[9 + 2 * i] | a[10 + 2 * i] << 8;
    v = 65535 - v;
    c[9 + 2 * i] = (uint8_t)v, c[10 + 2 * i] = (uint8_t)(v >> 8);
  }
  frame_interpolate(out, a, c, 0.5f);
  for (int i = 9; i < 17; i++) EXPECT_NEAR(out[i], c[i], 1) << "byte " << i;
}

// The history ring: one entry per step, lookups between, past and beyond
// the entries, and the wrap after 128 pushes.
class RiderHistory : public FrameWorld {
 protected:
  static void frame_with(uint8_t *frame, int x) {
    memset(frame, 0, STATE_FRAME_BYTES);
    frame[0] = (uint8_t)x;
    frame[11] = 0x80;  // harmless quaternion parts for the interpolation
  }
};

TEST_F(RiderHistory, Lookups) {
  uint8_t f[STATE_FRAME_BYTES], out[STATE_FRAME_BYTES];
  struct Push {
    int step, x;
  };
  const Push pushes[] = {{10, 10}, {10, 99}, {20, 30}, {30, 50}};
  for (const Push &p : pushes) {
    frame_with(f, p.x);
    rider_history_push(3, p.step, f);
  }
  struct Case {
    int step;
    int x;
    const char *what;
  };
  const Case cases[] = {
      {10, 10, "two pushes of one step keep the first"},
      {15, 20, "halfway between two entries"},
      {25, 40, "halfway between the next two"},
      {30, 50, "exactly the newest"},
      {100, 50, "newer than every entry: the newest, not an extrapolation"},
      {5, 10, "older than every entry: the oldest"},
  };
  for (const Case &c : cases) {
    rider_history_frame_at(3, c.step, out);
    EXPECT_NEAR(out[0], c.x, 1) << c.what;
  }
  rider_history_frame_at(4, 10, out);
  uint8_t zeros[STATE_FRAME_BYTES] = {};
  EXPECT_EQ(memcmp(out, zeros, sizeof out), 0) << "an empty ring of an empty slot gives zeros";
  RiderRecord *bike = place_bike(4, RIDER_FRAMES, 300, 300);
  uint8_t live[STATE_FRAME_BYTES];
  frame_pack(bike, live);
  rider_history_frame_at(4, 10, out);
  EXPECT_EQ(memcmp(out, live, sizeof out), 0) << "an empty ring of an occupied slot gives the live state";
}

TEST_F(RiderHistory, WrapsAfter128Entries) {
  uint8_t f[STATE_FRAME_BYTES], out[STATE_FRAME_BYTES];
  for (int step = 0; step < 300; step++) {
    frame_with(f, step & 255);
    rider_history_push(7, step, f);
  }
  EXPECT_EQ(history_head[7], 300 % 128);
  rider_history_frame_at(7, 250, out);
  EXPECT_EQ(out[0], 250);
  rider_history_frame_at(7, 299, out);
  EXPECT_EQ(out[0], 299 & 255);
  // Step 100 has been overwritten: every entry is newer, so the walk goes all
  // the way round and the slot's live state (none: zeros) stands in.
  rider_history_frame_at(7, 100, out);
  EXPECT_EQ(out[0], 0);
  rider_history_reset();
  for (int slot : {0, 7, 159}) {
    EXPECT_EQ(history_head[slot], 0);
    EXPECT_EQ(history_steps[slot][5], -1);
  }
}

TEST(AngularVelocity, RotationAboutOneAxis) {
  struct Case {
    float ax, ay, az, angle;
  };
  const Case cases[] = {{1, 0, 0, 0.01f}, {0, 1, 0, -0.02f}, {0, 0, 1, 0.05f}, {0.6f, 0.8f, 0, 0.03f}};
  for (const Case &c : cases) {
    float s = sinf(c.angle / 2);
    const float from[4] = {1, 0, 0, 0};
    const float to[4] = {cosf(c.angle / 2), c.ax * s, c.ay * s, c.az * s};
    float w[3];
    angular_velocity_between(w, from, to);
    const float rate = c.angle / (float)SIM_DT;
    EXPECT_NEAR(w[0], c.ax * rate, fabsf(rate) * 0.02f + 1e-3f);
    EXPECT_NEAR(w[1], c.ay * rate, fabsf(rate) * 0.02f + 1e-3f);
    EXPECT_NEAR(w[2], c.az * rate, fabsf(rate) * 0.02f + 1e-3f);
    for (float v : w) EXPECT_TRUE(std::isfinite(v));
  }
  const float same[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float w[3];
  angular_velocity_between(w, same, same);
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
}

TEST_F(StateFrame, DeadReckoningFollowsTheChassisVelocity) {
  RiderRecord *bike = place_bike(0, RIDER_FRAMES, 300, 300);
  dBodySetLinearVel(bike->bodies[BODY_CHASSIS], 64, 0, 0);
  float start[3];
  for (int k = 0; k < 3; k++) start[k] = bike->last_placed_positions[BODY_CHASSIS][k];
  bike_dead_reckon(bike, 10);
  bike_dead_reckon(bike, 10);  // from the last placed pose again, not further
  const dReal *p = dBodyGetPosition(bike->bodies[BODY_CHASSIS]);
  EXPECT_NEAR(p[0], start[0] + 64 * 10 * SIM_DT, 1e-3);
  EXPECT_NEAR(p[2], start[2], 1e-3);
  // Sinking into the ground lifts the bike instead.
  dBodySetLinearVel(bike->bodies[BODY_CHASSIS], 0, -640, 0);
  bike_dead_reckon(bike, 64);
  EXPECT_GT(dBodyGetPosition(bike->bodies[BODY_CHASSIS])[1], start[1] - 0.5);
}

}  // namespace
