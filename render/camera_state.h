// Where the frame being drawn is seen from: the eye, the view's axes and the
// listener's velocity. The cameras write it each frame; the engine sound
// and model drawing read it, and it keeps the last frame's values.
#pragma once

struct CameraState {
  float position[3];
  // Row-major; its columns are the view's right, up and back axes in world
  // axes, so the view looks along minus the third column.
  float rotation[3][3];
  float velocity[3];  // for the Doppler shift
};

extern CameraState camera_state;
