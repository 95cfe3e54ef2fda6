/*
 * Edits the camera_keys array around the current sim_tick: adding stores the free camera and field
 * of view as a key, deleting removes a nearby one, listing prints them. Both edits search with
 * first_key_after, which relies on the array being sorted by step, and inserting at the index it
 * returns keeps it so.
 */
#include "ui/camera_keys.h"

#include <cmath>
#include <cstring>

#include "bike/physics_world.h"
#include "core/console.h"
#include "render/camera.h"
#include "ui/console.h"

namespace {

CameraKey *keys(void) { return vorl_array_items<CameraKey>(&camera_keys); }

// With keys at steps 10, 20, 20 and 30, a step of 20 gives 3; past the last key the result is the
// count.
int first_key_after(int step) {
  int i = 0;
  while (i < camera_keys.count && keys()[i].step <= step) i++;
  return i;
}

void remove_key(int index) {
  memmove(keys() + index, keys() + index + 1, sizeof(CameraKey) * (size_t)(camera_keys.count - index - 1));
  camera_keys.count--;
}

}  // namespace

void camera_add_keyframe(void) {
  CameraKey key{};
  memcpy(key.position, free_camera.position, sizeof key.position);
  // A turn by the yaw about y after a turn by the pitch about x.
  float half_yaw = free_camera.yaw * 0.5f, half_pitch = free_camera.pitch * 0.5f;
  // Stored as x, y, z, w: a yaw of 90 degrees without pitch gives 0, 0.7071, 0, 0.7071.
  key.quat[0] = cosf(half_yaw) * sinf(half_pitch);
  key.quat[1] = sinf(half_yaw) * cosf(half_pitch);
  key.quat[2] = -sinf(half_yaw) * sinf(half_pitch);
  key.quat[3] = cosf(half_yaw) * cosf(half_pitch);
  key.fov = console_shell.field_of_view ? (float)console_shell.field_of_view->value : 0.0f;
  key.step = sim_tick;
  int at = first_key_after(sim_tick);
  if (!vorl_array_push(&camera_keys, nullptr)) return;
  // The push has already raised the count, so with four old keys and at = 3 a single key moves up.
  memmove(keys() + at + 1, keys() + at, sizeof(CameraKey) * (size_t)(camera_keys.count - 1 - at));
  keys()[at] = key;
}

void camera_delete_keyframe(void) {
  if (camera_keys.count < 2) {
    camera_keys.count = 0;
    return;
  }
  int i = first_key_after(sim_tick);
  if (i == camera_keys.count) {
    camera_keys.count--;
  } else if (i == 0) {
    remove_key(0);
  } else {
    // A key at the current step itself sits at i - 1 with before = 0, so it is the one removed.
    int before = sim_tick - keys()[i - 1].step, after = keys()[i].step - sim_tick;
    remove_key(before <= after ? i - 1 : i);
  }
}

void camera_list_keyframes(void) {
  for (int i = 0; i < camera_keys.count; i++) {
    const CameraKey *k = &keys()[i];
    console_messagef("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f", k->position[0],
                     k->position[1], k->position[2], k->quat[0], k->quat[1], k->quat[2], k->quat[3], k->step * SIM_DT);
  }
}
