// Statues: picking, moving and turning by the arrow, deleting the track's
// own, duplicating and spreading a row of them evenly.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bike/collision_shape.h"
#include "core/vec.h"
#include "editor/editor.h"
#include "editor/object_tools.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

// Statues at this angle and above turn towards the camera; at -2 pi and
// below they turn about the vertical only.
const float kFacingAngle = 3.25f;
const float kYawOnlyAngle = (float)-TWO_PI;
const float kArrowMarkers = 4;

Statue *statues(void) { return vorl_array_items<Statue>(&track_statues); }

bool statue_selected(void) { return editor_index_valid(editor_state.selected_statue, track_statues.count); }

// At angle 0 the tip lies towards smaller z, at a quarter turn towards smaller x;
// editor_statue_drag inverts this with atan2f.
void arrow_tip(const Statue &s, float marker, float *x, float *z) {
  *x = s.x - kArrowMarkers * marker * sinf(s.angle);
  *z = s.z - kArrowMarkers * marker * cosf(s.angle);
}

// For changes to the places or the number of statues; turning one by its arrow only calls
// editor_mark_modified.
void statues_changed(void) {
  track_object_grid_rebuild();
  editor_mark_modified();
}

}  // namespace

// Bodies are tried in a first pass and arrow tips in a second, so a body under the mouse wins even
// over the tip of an earlier statue. Within a pass the lowest index wins, and hitting nothing
// clears both drag and selection.
void editor_statue_pick(void) {
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float marker = editor_marker_size(), pick = marker / 2;
  int count = track_statues.count;
  for (int i = 0; i < count; i++) {
    if (editor_distance_xz(statues()[i].x, statues()[i].z, qx, qz) > pick) continue;
    editor_state.drag = EDITOR_DRAG_BODY;
    editor_state.selected_statue = i;
    return;
  }
  for (int i = 0; i < count; i++) {
    float tx, tz;
    arrow_tip(statues()[i], marker, &tx, &tz);
    if (editor_distance_xz(tx, tz, qx, qz) > pick) continue;
    editor_state.drag = EDITOR_DRAG_END;
    editor_state.selected_statue = i;
    return;
  }
  editor_state.drag = EDITOR_DRAG_NONE;
  editor_state.selected_statue = -1;
}

void editor_statue_drag(void) {
  if (editor_terrain_locked() || !statue_selected()) return;
  Statue &s = statues()[editor_state.selected_statue];
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  if (editor_state.drag == EDITOR_DRAG_BODY) {
    s.x = qx;
    s.z = qz;
    track_statue_reseat(&s);
    statues_changed();
  } else if (editor_state.drag == EDITOR_DRAG_END && s.angle < kFacingAngle) {
    // Statue minus mouse undoes the minus signs of arrow_tip and gives the angle back, in -pi ..
    // pi, which stays below kFacingAngle.
    float a = atan2f(s.x - qx, s.z - qz);
    // Two full turns less gives -5 pi .. -3 pi, still below kYawOnlyAngle, so the statue keeps its
    // kind while it turns.
    s.angle = s.angle <= kYawOnlyAngle ? a - 2 * (float)TWO_PI : a;
    track_statue_reseat(&s);
    editor_mark_modified();
  }
}

void editor_statue_delete_at_mouse(void) {
  if (editor_terrain_locked()) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float pick = editor_marker_size() / 2;
  Statue *items = statues();
  for (int i = first_track_statue > 0 ? first_track_statue : 0; i < track_statues.count; i++) {
    if (editor_distance_xz(items[i].x, items[i].z, qx, qz) > pick) continue;
    // The shape belongs to its statue and goes with it; the model and texture are left alone.
    free(items[i].shape);
    memmove(&items[i], &items[i + 1], sizeof(Statue) * (size_t)(track_statues.count - i - 1));
    track_statues.count--;
    statues_changed();
    return;
  }
}

void editor_statue_duplicate_at_mouse(void) {
  if (editor_terrain_locked() || !statue_selected()) return;
  const Statue &s = statues()[editor_state.selected_statue];
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  const char *model = s.model ? model_name(s.model) : nullptr;
  const char *texture = s.texture ? texture_name(s.texture) : nullptr;
  const char *shape = s.shape ? shape_name(s.shape) : nullptr;
  // The names live in the caches, which the new statue's loads keep.
  if (track_add_statue(qx, s.y_offset, qz, s.angle, model, texture, shape) < 0) return;
  statues_changed();
}

void editor_statues_interpolate(void) {
  if (editor_terrain_locked()) return;
  int first = editor_state.selected_statue, last = track_statues.count - 1;
  // At least one statue must stand between the two ends: of 5, index 2 is the last that will do.
  if (first < 0 || first > track_statues.count - 3) return;
  Statue *items = statues();
  // The whole run is checked, its end included, before a statue moves, so a mismatch changes
  // nothing but the status.
  for (int i = first + 1; i <= last; i++) {
    if (items[i].model != items[first].model || items[i].texture != items[first].texture) {
      editor_state.status = "Bad match for interpolate!";
      return;
    }
  }
  float dx = items[last].x - items[first].x, dz = items[last].z - items[first].z;
  for (int i = first + 1; i < last; i++) {
    // With first 1 and last 4, statues 2 and 3 land at 1/3 and 2/3 of the way.
    float f = (float)(i - first) / (float)(last - first);
    items[i].x = items[first].x + f * dx;
    items[i].z = items[first].z + f * dz;
    track_statue_reseat(&items[i]);
  }
  statues_changed();
}
