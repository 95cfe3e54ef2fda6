// The free camera and its keyframed path: the state the cameras draw from
// and the console edits.
#pragma once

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

// Forgets the keys and stops the free camera; tests and new sessions.
void camera_reset(void);
