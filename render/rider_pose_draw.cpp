/*
 * Turns the simulated rider and steering bodies into a drawn pose. A BodyPose carries the rider
 * body's place between the steps: rider_drawn_body fills it and may tilt it, and the limb, torso
 * and head functions place their points through it. The hands are aimed at grips read from the
 * steering body, so the arms follow the bars however the torso is tilted. Bones share one
 * numbering, left before right: forearms 0 and 1, upper arms 2 and 3, shins 4 and 5, thighs 6 and
 * 7, torso 8.
 */
#include "render/rider_pose_draw.h"

#include <cmath>

#include "bike/rider_pose.h"
#include "bike/rider_record.h"
#include "core/vec.h"

namespace {

// How far a limb may stretch of its full length.
constexpr float kMaxReach = 0.95f;
// Shoulders nearer the bars than this push the rider's back up.
constexpr float kLeanBackDistance = 1.25f;
// Share of the back axis mixed into the up axis at full lean, before normalising.
constexpr float kLeanBackTilt = 0.375f;

// Each component is read before it is written, so out may be the same array as a or b; callers
// rely on this.
void add_scaled(float out[3], const float a[3], float s, const float b[3]) {
  for (int i = 0; i < 3; i++) out[i] = a[i] + s * b[i];
}

// A vector that normalise3 turns down is replaced by the given axis, so a zero-length direction
// still yields a unit one.
void unit_or(float v[3], float x, float y, float z) {
  if (normalise3(v)) return;
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void column(const float m[9], int c, float out[3]) {
  for (int row = 0; row < 3; row++) out[row] = m[3 * row + c];
}

// out must not be v: the later rows still read v after out[0] is written.
void rotate(const float m[9], const float v[3], float out[3]) {
  for (int row = 0; row < 3; row++) out[row] = m[3 * row] * v[0] + m[3 * row + 1] * v[1] + m[3 * row + 2] * v[2];
}

// The axes go in as rows, the transpose of BodyPose's layout, so column and rotate must not be
// used on a bone's rotation.
void set_bone(float rotation[9], const float r0[3], const float r1[3], const float r2[3]) {
  for (int i = 0; i < 3; i++) {
    rotation[i] = r0[i];
    rotation[3 + i] = r1[i];
    rotation[6 + i] = r2[i];
  }
}

void copy3(float out[3], const float v[3]) {
  for (int i = 0; i < 3; i++) out[i] = v[i];
}

void body_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  for (int i = 0; i < 3; i++) out[i] = (float)w[i];
}

// A bone's axes: axis a along the bone, axis b square to it from side,
// the third completing a right-handed frame.
void bone_axes(float rotation[9], int a, int b, const float along[3], const float side[3]) {
  float axes[3][3];
  // The indices 0, 1 and 2 add up to 3, so a = 0 and b = 2 leave 1.
  int c = 3 - a - b;
  copy3(axes[a], along);
  unit_or(axes[a], a == 0, a == 1, a == 2);
  cross3(axes[b], side, axes[a]);
  unit_or(axes[b], b == 0, b == 1, b == 2);
  // When b follows a in cyclic order the third axis is a x b, otherwise b x a. For a = 0, b = 2
  // the test gives 2, and y comes from z x x.
  if ((b - a + 3) % 3 == 1) {
    cross3(axes[c], axes[a], axes[b]);
  } else {
    cross3(axes[c], axes[b], axes[a]);
  }
  set_bone(rotation, axes[0], axes[1], axes[2]);
}

}  // namespace

void body_pose_read(dBodyID body, BodyPose *pose) {
  const dReal *p = dBodyGetPosition(body), *r = dBodyGetRotation(body);
  for (int i = 0; i < 3; i++) pose->position[i] = (float)p[i];
  // ODE pads each rotation row to four values, hence the stride of 4 on its side and 3 on ours.
  for (int row = 0; row < 3; row++) {
    for (int c = 0; c < 3; c++) pose->rotation[3 * row + c] = (float)r[4 * row + c];
  }
}

void body_pose_point(const BodyPose *pose, const float p[3], float out[3]) {
  float r[3];
  rotate(pose->rotation, p, r);
  for (int i = 0; i < 3; i++) out[i] = pose->position[i] + r[i];
}

// Solves the triangle root, joint, target by the law of cosines: g is how far along the line to
// the target the joint lies, h how far it stands off that line toward the pole.
void ik_two_bone_joint(float joint[3], const float root[3], float a, const float target[3], float b,
                       const float pole[3]) {
  float u[3];
  sub3(u, target, root);
  float f = length3(u);
  unit_or(u, 0, -1, 0);
  float shortest = fabsf(a - b);
  // The cap keeps the limb slightly bent, and the floor keeps the triangle possible. With a = 5, b
  // = 3 and a target 1 away, f becomes 2, g 5 and h 0.
  f = fminf(f, kMaxReach * (a + b));
  if (!(f > shortest)) f = shortest;
  // With a = 3, b = 4 and f = 5, g is (9 + 25 - 16) / 10 = 1.8 and h is 2.4. f is 0 only for equal
  // lengths with the target at the root, where the division must be avoided.
  float g = f > 0 ? (a * a + f * f - b * b) / (2 * f) : a;
  float w[3];
  sub3(w, pole, root);
  // Removing the part along u leaves the pole's direction square to the limb.
  add_scaled(w, w, -dot3(w, u), u);
  if (!normalise3(w)) {
    // Any side will do for a pole along the limb.
    const float x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    // The x axis is used unless u nearly lies along it, so the cross product cannot vanish.
    cross3(w, u, fabsf(u[0]) < 0.9f ? x : z);
    normalise3(w);
  }
  float h = sqrtf(fmaxf(a * a - g * g, 0));
  for (int i = 0; i < 3; i++) joint[i] = root[i] + g * u[i] + h * w[i];
}

void rider_drawn_body(const RiderRecord *rider, BodyPose *pose) {
  const BikeDefinition *d = &rider->def;
  body_pose_read(rider->bodies[BODY_RIDER], pose);
  // The left side's height and depth with x at 0 give a point on the centre line; the bar's middle
  // is found the same way.
  const float shoulders[3] = {0, d->left_shoulder[1], d->left_shoulder[2]};
  const float bar[3] = {0, d->left_grip[1], d->left_grip[2]};
  float s[3], c[3], diff[3];
  body_pose_point(pose, shoulders, s);
  body_point(rider->bodies[BODY_STEERING], bar, c);
  sub3(diff, s, c);
  float distance = length3(diff);
  if (!(distance < kLeanBackDistance)) return;
  // The lean grows from 0 at distance 1.25 to 1 at 0.25 or less; at 0.75 it is 0.5, which adds
  // 0.1875 of the back axis to y.
  float a = clampf(kLeanBackDistance - distance, 0, 1);
  float x[3], y[3], z[3], hip[3];
  column(pose->rotation, 0, x);
  column(pose->rotation, 1, y);
  column(pose->rotation, 2, z);
  // The hip's world place must be taken before the rotation changes, because the position is
  // worked out from it at the end.
  body_pose_point(pose, d->left_hip, hip);
  add_scaled(y, y, kLeanBackTilt * a, z);
  unit_or(y, 0, 1, 0);
  // y moved only within the plane of y and z, so x is still square to it and its column can stay.
  cross3(z, x, y);
  for (int row = 0; row < 3; row++) {
    pose->rotation[3 * row + 1] = y[row];
    pose->rotation[3 * row + 2] = z[row];
  }
  float offset[3];
  rotate(pose->rotation, d->left_hip, offset);
  sub3(pose->position, hip, offset);
}

void rider_pose_arms(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]) {
  const BikeDefinition *d = &rider->def;
  const float *ls = d->left_shoulder, *rs = d->right_shoulder;
  const float spine_local[3] = {0, ls[1] - d->left_hip[1], ls[2] - d->left_hip[2]};
  float spine[3], sl[3], sr[3], gl[3], gr[3], bar[3];
  rotate(body->rotation, spine_local, spine);
  body_pose_point(body, ls, sl);
  body_pose_point(body, rs, sr);
  body_point(rider->bodies[BODY_STEERING], d->left_grip, gl);
  body_point(rider->bodies[BODY_STEERING], d->right_grip, gr);
  sub3(bar, gr, gl);
  float l = sr[1] - sl[1];
  // Elbow poles sit outside, below and behind the shoulders. The lower shoulder's pole drops
  // further: with the right shoulder 0.2 higher, the left pole goes from 1 to 1.3 below its
  // shoulder. Throttle also lowers the right elbow's pole.
  const float left_pole_local[3] = {ls[0] - 0.5f, ls[1] - 1.5f * fmaxf(l, 0) - 1, ls[2] + 2};
  const float right_pole_local[3] = {rs[0] + 0.5f, rs[1] - 1.5f * fmaxf(-l, 0) - 0.125f * rider->throttle - 0.9f,
                                     rs[2] + 2};
  float pole[3], el[3], er[3];
  body_pose_point(body, left_pole_local, pole);
  // bar runs from left grip to right, so subtracting it here and adding it for the right arm moves
  // both poles outward.
  add_scaled(pole, pole, -1, bar);
  ik_two_bone_joint(el, sl, d->upper_arm, gl, d->forearm, pole);
  body_pose_point(body, right_pole_local, pole);
  add_scaled(pole, pole, 1, bar);
  ik_two_bone_joint(er, sr, d->upper_arm, gr, d->forearm, pole);

  float along[3], back_bar[3];
  copy3(positions[0], el);
  copy3(positions[1], er);
  copy3(positions[2], sl);
  copy3(positions[3], sr);
  // Upper arms: r0 along the arm, r2 = r0 x spine. Forearms: r0 at the
  // grip, r1 from the bar.
  float back_spine[3] = {-spine[0], -spine[1], -spine[2]};
  // Both arms' x axes run from left to right, as with arms spread: left grip, elbow, shoulder,
  // then right shoulder, elbow, grip. That is why the subtractions swap between the sides.
  sub3(along, sl, el);
  bone_axes(rotations[2], 0, 2, along, back_spine);
  sub3(along, er, sr);
  bone_axes(rotations[3], 0, 2, along, back_spine);
  sub3(along, el, gl);
  sub3(back_bar, gl, gr);
  bone_axes(rotations[0], 0, 1, along, back_bar);
  sub3(along, gr, er);
  bone_axes(rotations[1], 0, 1, along, bar);
}

void rider_pose_legs(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]) {
  const BikeDefinition *d = &rider->def;
  float hl[3], hr[3], h[3], fl[3], fr[3], wl = 0, wr = 0;
  body_pose_point(body, d->left_hip, hl);
  body_pose_point(body, d->right_hip, hr);
  sub3(h, hr, hl);
  rider_foot_positions_from_hips(rider, hl, hr, fl, &wl, fr, &wr);
  // Knee poles lie 2 ahead of the hips, since -z is forward, and half a unit outward.
  const float left_pole_local[3] = {d->left_hip[0] - 0.5f, d->left_hip[1], d->left_hip[2] - 2};
  const float right_pole_local[3] = {d->right_hip[0] + 0.5f, d->right_hip[1], d->right_hip[2] - 2};
  float pole[3], kl[3], kr[3];
  body_pose_point(body, left_pole_local, pole);
  ik_two_bone_joint(kl, hl, d->thigh, fl, d->shin, pole);
  body_pose_point(body, right_pole_local, pole);
  ik_two_bone_joint(kr, hr, d->thigh, fr, d->shin, pole);

  const float *hips[2] = {hl, hr}, *knees[2] = {kl, kr}, *feet[2] = {fl, fr};
  const float weights[2] = {wl, wr};
  for (int side = 0; side < 2; side++) {
    float along[3], to_hip[3], to_foot[3], n[3], bend[3];
    copy3(positions[6 + side], hips[side]);
    copy3(positions[4 + side], knees[side]);
    sub3(along, hips[side], knees[side]);
    bone_axes(rotations[6 + side], 1, 2, along, h);
    sub3(to_hip, hips[side], knees[side]);
    sub3(to_foot, feet[side], knees[side]);
    // With the knee bent forward, to_hip (0, 1, 1) and to_foot (0, -1, 1) give (2, 0, 0), the same
    // way as h from left hip to right, so the two can be blended.
    cross3(n, to_hip, to_foot);
    // A straight leg has no plane of its own: keep the hips' side.
    copy3(bend, h);
    if (dot3(n, n) >= 0.001f) {
      // Weight 0 keeps the hips' line and 1 takes the normal of the leg's own plane.
      for (int i = 0; i < 3; i++) bend[i] = h[i] + weights[side] * (n[i] - h[i]);
    }
    sub3(along, knees[side], feet[side]);
    bone_axes(rotations[4 + side], 1, 2, along, bend);
  }
}

void rider_pose_torso(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]) {
  const BikeDefinition *d = &rider->def;
  const float hips[3] = {0, d->left_hip[1], d->left_hip[2]};
  const float shoulders[3] = {0, d->left_shoulder[1], d->left_shoulder[2]};
  float hc[3], sc[3], r0[3], r1[3], r2[3];
  body_pose_point(body, hips, hc);
  body_pose_point(body, shoulders, sc);
  column(body->rotation, 0, r0);
  // Both points have x at 0 in the body's frame, so this axis is square to r0.
  sub3(r1, sc, hc);
  unit_or(r1, 0, 1, 0);
  cross3(r2, r0, r1);
  copy3(positions[8], hc);
  set_bone(rotations[8], r0, r1, r2);
}

// The three calls fill separate entries and read none of each other's, so their order is free;
// both arrays need RIDER_BONES entries.
void rider_pose_bones(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]) {
  rider_pose_arms(rider, body, positions, rotations);
  rider_pose_legs(rider, body, positions, rotations);
  rider_pose_torso(rider, body, positions, rotations);
}

void rider_head_pose(const RiderRecord *rider, const BodyPose *body, const float velocity[3], float position[3],
                     float rotation[9]) {
  body_pose_point(body, rider->def.head_point, position);
  float k[3], y[3], v[3], d[3];
  column(body->rotation, 2, k);
  column(body->rotation, 1, y);
  copy3(v, velocity);
  // Riding backward the head keeps facing forward.
  float along = dot3(v, k);
  // +z is the rider's back, so a positive share is backward motion and is dropped.
  if (along >= 0) add_scaled(v, v, -along, k);
  sub3(d, k, v);
  float length = length3(d);
  if (length < 32) {
    float toward[3];
    sub3(toward, d, k);
    // At low speed the head follows the body more than the travel: a length of 16 goes half way
    // from k to d, and 32 all the way.
    add_scaled(d, k, length / 32, toward);
  }
  float t = sqrtf(d[0] * d[0] + d[2] * d[2]);
  // The vertical part is rebuilt from the horizontal length, ignoring d[1]. The slope falls from
  // about 0.6 near rest to 0.425 at t = 30 and 0.25 from 60 on; q points behind the face, so a
  // steeper slope dips the face more.
  float q[3] = {d[0], fmaxf(t * (60 - t) * 0.0058333333f, 0) + 0.25f * t, d[2]};
  unit_or(q, 0, 0, 1);

  // Unit vectors tilted from the body's up axis toward its back and front.
  constexpr float kTilt = 0.5547002f;
  float u1[3], f1[3], u2[3] = {0, 1, 0}, e[3];
  for (int i = 0; i < 3; i++) {
    u1[i] = kTilt * (1.5f * y[i] - k[i]);
    f1[i] = kTilt * (1.5f * y[i] + k[i]);
  }
  sub3(e, u2, u1);
  float reach = length3(e);
  // World up is held within 0.5 of u1, so a body lying over takes the head with it.
  if (reach > 0.5f) add_scaled(u2, u1, 0.5f / reach, e);

  float qs[3], off[3];
  // Triples the part of q along u1 so that the limit below is three times tighter in that
  // direction than across it.
  add_scaled(qs, q, 2 * dot3(u1, q), u1);
  sub3(off, qs, f1);
  if (length3(off) > 0.75f) {
    normalise3(off);
    add_scaled(qs, f1, 0.75f, off);
  }
  // Takes the part along u1 back to a third, undoing the stretch: 0.1 became 0.3 and is 0.1 again
  // if the limit did not act.
  add_scaled(qs, qs, -(2.0f / 3) * dot3(u1, qs), u1);

  float right[3], up[3];
  cross3(right, u2, qs);
  cross3(up, qs, right);
  unit_or(right, 1, 0, 0);
  unit_or(up, 0, 1, 0);
  unit_or(qs, 0, 0, 1);
  // These axes go in as columns, unlike the bones'.
  for (int row = 0; row < 3; row++) {
    rotation[3 * row] = right[row];
    rotation[3 * row + 1] = up[row];
    rotation[3 * row + 2] = qs[row];
  }
}
