#include "render/camera.h"

GrowableArray camera_keys;
int keycam_mode = 0;
FreeCamera free_camera;

void camera_reset(void) {
  camera_keys.count = 0;
  keycam_mode = 0;
  free_camera = FreeCamera{};
}
