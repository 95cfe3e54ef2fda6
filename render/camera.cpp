/*
 * Turns a bike's body, a target point, free-flight angles or a keyframe path into an eye and a
 * row-major rotation, and hands both to render_world. The pose and matrix functions only compute;
 * camera_look_at, camera_free and camera_on_bike call them and draw. Those three also share
 * camera_state.velocity, which is set before the frame is drawn: zero for a still camera, the
 * body's velocity on the bike.
 */
#include "render/camera.h"

#include <cmath>
#include <cstdio>

#include "bike/physics_world.h"
#include "core/vec.h"
#include "render/camera_state.h"
#include "render/render_settings.h"
#include "render/world.h"

GrowableArray camera_keys;
int keycam_mode = 0;
FreeCamera free_camera;

namespace {

// The on-bike eye in the rider body's frame, low and high ends of the
// "1st Person Height" slider.
const float kEyeLow[3] = {0, 0.5f, -0.4f};
const float kEyeHigh[3] = {0, 1.0583829879760742f, -1.1933695077896118f};

void set_column(float m[9], int column, const float v[3]) {
  for (int row = 0; row < 3; row++) m[3 * row + column] = v[row];
}

// The keyframe path's quaternions turn the other way round x and z.
void key_matrix(float out[9], const float q[4]) {
  camera_matrix_from_quaternion(out, q[3], q[0], q[1], q[2]);
  // Negating two rows keeps the matrix a rotation. The identity quaternion comes out with back =
  // (0, 0, -1), looking along +z just as yaw 0 and pitch 0 do.
  for (int column = 0; column < 3; column++) {
    out[column] = -out[column];
    out[6 + column] = -out[6 + column];
  }
}

}  // namespace

// The right column has no y part, so this camera never rolls. The view direction is minus the
// third column: at pitch 0, yaw pi/2 looks along +x.
void camera_matrix_from_angles(float out[9], float pitch, float yaw) {
  float cy = cosf(yaw), sy = sinf(yaw), cp = cosf(pitch), sp = sinf(pitch);
  const float m[9] = {-cy, -sp * sy, -sy * cp, 0, cp, -sp, sy, -sp * cy, -cp * cy};
  for (int i = 0; i < 9; i++) out[i] = m[i];
}

void camera_matrix_from_quaternion(float out[9], float w, float x, float y, float z) {
  const float m[9] = {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z,     2 * x * z + 2 * w * y,
                      2 * x * y + 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                      2 * x * z - 2 * w * y,     2 * y * z + 2 * w * x,     1 - 2 * x * x - 2 * y * y};
  for (int i = 0; i < 9; i++) out[i] = m[i];
}

void camera_look_at_matrix(float out[9], const float eye[3], const float target[3]) {
  float back[3];
  sub3(back, eye, target);
  // This is world up crossed with back, which keeps the horizon level. It shrinks to zero length
  // when back is vertical.
  float right[3] = {back[2], 0, -back[0]};
  float up[3];
  if (normalise3(right)) {
    cross3(up, back, right);
  } else {
    // Straight above or below: no horizontal direction to turn from.
    right[0] = 1;
    // With the eye straight above, back is +y and up becomes -z, so world -z is at the top of the
    // picture.
    cross3(up, back, right);
  }
  normalise3(up);
  if (!normalise3(back)) back[2] = 1;
  set_column(out, 0, right);
  set_column(out, 1, up);
  set_column(out, 2, back);
}

void camera_key_pose(const CameraKey *keys, int count, int tick, float position[3], float rotation[9], float *fov) {
  // Counts the keys at or before tick, which needs them sorted by step. Before the first key or
  // from the last one on, the path holds that end key's pose.
  int found = 0;
  while (found < count && keys[found].step <= tick) found++;
  if (found == 0 || found == count) {
    const CameraKey *key = &keys[found == 0 ? 0 : count - 1];
    for (int i = 0; i < 3; i++) position[i] = key->position[i];
    key_matrix(rotation, key->quat);
    *fov = key->fov;
    return;
  }
  const CameraKey *a = &keys[found - 1], *b = &keys[found];
  // Keys at steps 128 and 256 with tick 160 give f = 32 / 128 = 0.25.
  float f = a->step == b->step ? 0 : clampf((float)(tick - a->step) / (float)(b->step - a->step), 0, 1);
  for (int i = 0; i < 3; i++) position[i] = a->position[i] + f * (b->position[i] - a->position[i]);
  *fov = a->fov + f * (b->fov - a->fov);
  float q[4], dot = 0;
  for (int i = 0; i < 4; i++) dot += a->quat[i] * b->quat[i];
  // q and -q are the same rotation; flipping a when the dot product is negative makes the blend
  // turn the short way round.
  float sign = dot < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 4; i++) q[i] = sign * a->quat[i] + f * (b->quat[i] - sign * a->quat[i]);
  // A straight blend of two unit quaternions comes out shorter than 1, and the matrix formula
  // needs unit length.
  float length = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (length > 0) {
    for (float &c : q) c /= length;
  } else {
    q[3] = 1;
  }
  key_matrix(rotation, q);
}

void camera_on_bike_pose(dBodyID body, float height_fraction, float angle_degrees, float eye[3], float rotation[9]) {
  float local[3];
  // A fraction of 0.5 puts the eye at about y 0.78, z -0.80: raising the slider also moves it
  // forward, since the body's +z is back.
  for (int i = 0; i < 3; i++) local[i] = kEyeLow[i] + height_fraction * (kEyeHigh[i] - kEyeLow[i]);
  dVector3 world;
  dBodyGetRelPointPos(body, local[0], local[1], local[2], world);
  for (int i = 0; i < 3; i++) eye[i] = (float)world[i];
  const dReal *r = dBodyGetRotation(body);
  for (int row = 0; row < 3; row++) {
    // ODE stores each row of a rotation in four values, hence the stride of 4 in and 3 out.
    for (int column = 0; column < 3; column++) rotation[3 * row + column] = (float)r[4 * row + column];
  }
  float a = angle_degrees * (float)PI / 180, ca = cosf(a), sa = sinf(a);
  for (int row = 0; row < 3; row++) {
    // Both old columns are saved because each new one mixes the two. A positive angle tips the
    // view down about the right axis: at 90 degrees back becomes the old up, looking straight
    // down.
    float up = rotation[3 * row + 1], back = rotation[3 * row + 2];
    rotation[3 * row + 2] = back * ca + up * sa;
    rotation[3 * row + 1] = up * ca - back * sa;
  }
}

void camera_look_at(const float eye[3], const float target[3]) {
  float rotation[9];
  camera_look_at_matrix(rotation, eye, target);
  for (float &v : camera_state.velocity) v = 0;
  render_world(eye, rotation, render_settings.fov, -1);
}

void camera_free(void) {
  float rotation[9];
  // The test for keys also meets camera_key_pose's need for at least one.
  if (!keycam_mode || camera_keys.count <= 0) {
    camera_matrix_from_angles(rotation, free_camera.pitch, free_camera.yaw);
    for (float &v : camera_state.velocity) v = 0;
    render_world(free_camera.position, rotation, render_settings.fov, -1);
    return;
  }
  // The path leaves the listener's velocity as the last camera set it.
  float position[3], fov;
  // The simulation tick drives the path, and the field of view comes from the keys instead of the
  // settings.
  camera_key_pose((const CameraKey *)camera_keys.data, camera_keys.count, sim_tick, position, rotation, &fov);
  render_world(position, rotation, fov, -1);
}

void camera_on_bike(dBodyID body, int viewed_slot) {
  float eye[3], rotation[9];
  camera_on_bike_pose(body, render_settings.first_person_height, render_settings.first_person_angle, eye, rotation);
  if (render_settings.print_orientation) {
    // Before the pitch-down: the body's own axes.
    const dReal *r = dBodyGetRotation(body);
    printf("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", sim_tick / 128.0, eye[0], eye[1], eye[2],
           r[0], r[4], r[8], r[2], r[6], r[10]);
  }
  const dReal *v = dBodyGetLinearVel(body);
  for (int i = 0; i < 3; i++) camera_state.velocity[i] = (float)v[i];
  render_world(eye, rotation, render_settings.fov, viewed_slot);
}

void camera_reset(void) {
  // Only the count is cleared; the array's storage is left as it is.
  camera_keys.count = 0;
  keycam_mode = 0;
  free_camera = FreeCamera{};
}
