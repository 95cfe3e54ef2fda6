// The cameras: the on-bike view, the chase and orbit views' look-at, the
// free camera and its keyframed path. Each works out an eye and an
// orientation and draws the world from there.
#pragma once

#include <ode/ode.h>

#include "platform/vorl_array.h"

struct CameraKey {
  float position[3];
  float quat[4];  // x, y, z, w
  float fov;      // degrees
  int step;
};

// Kept sorted by step by the console.
extern GrowableArray camera_keys;  // CameraKey
// With keys present the free camera follows them.
extern int keycam_mode;

// The free camera flown by the controls (angles in radians, speed in ft/s).
struct FreeCamera {
  float speed;
  float yaw_rate, pitch_rate;
  float pitch, yaw;
  float position[3];
};
extern FreeCamera free_camera;

// Rotations are row-major with the camera's right, up and back vectors as
// columns. Yaw 0, pitch 0 looks along +z; positive pitch looks up.
void camera_matrix_from_angles(float out[9], float pitch, float yaw);
void camera_matrix_from_quaternion(float out[9], float w, float x, float y, float z);
// Looking from eye at target; straight above or below the target the right
// vector is world x, so the frame stays valid.
void camera_look_at_matrix(float out[9], const float eye[3], const float target[3]);
// Where the keyframe path stands at step tick: position, orientation and
// field of view. count must be at least 1.
void camera_key_pose(const CameraKey *keys, int count, int tick, float position[3], float rotation[9], float *fov);
// The eye and orientation seen from the body of a bike.
void camera_on_bike_pose(dBodyID body, float height_fraction, float angle_degrees, float eye[3], float rotation[9]);

// Each draws one frame of the world.
void camera_look_at(const float eye[3], const float target[3]);
void camera_free(void);
void camera_on_bike(dBodyID body, int viewed_slot);

// Forgets the keys and stops the free camera; tests and new sessions.
void camera_reset(void);
