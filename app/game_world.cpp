/*
 * Sets up the object grid, the camera key array and the physics world in that order, and at
 * shutdown takes the physics world down first.
 */
#include "app/game_world.h"

#include "bike/physics_world.h"
#include "core/alloc.h"
#include "platform/vorl_array.h"
#include "render/camera.h"
#include "track/object_grid.h"

namespace {

enum { CAMERA_KEYS_CAPACITY = 16 };

}  // namespace

void game_world_startup(void) {
  track_object_grid_startup();
  if (!vorl_array_create(&camera_keys, sizeof(CameraKey), CAMERA_KEYS_CAPACITY)) fatal_out_of_memory();
  physics_world_create();
}

void game_world_shutdown(void) {
  physics_world_destroy();
  track_object_grid_shutdown();
  vorl_array_free(&camera_keys);
}
