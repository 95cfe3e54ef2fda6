#include "render/camera_state.h"

// Until a camera has drawn a frame the listener stands still at the origin.
CameraState camera_state = {};
