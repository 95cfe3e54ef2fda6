// Decals: picking, moving and turning by the arrow, laying them in trails
// with the panel's orientation, and deleting them near the mouse.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/object_tools.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

namespace {

const float kArrowMarkers = 4;
const float kMoveThreshold = 0.001f;
// Below this squared horizontal part of the unit normal the ground counts
// as flat and has no uphill.
const float kFlatGround = 1.0f / 1024;

Terrain *field(void) { return editor_state.terrain; }
Decal *decals(void) { return vorl_array_items<Decal>(&field()->decals); }
bool decal_selected(void) { return editor_index_valid(editor_state.selected_decal, field()->decals.count); }

bool same_look(const Decal &a, const Decal &b) { return a.texture == b.texture && a.pixels == b.pixels; }

// With "Hide different" only the decals that look like the selected one
// take part, and none while nothing is selected.
bool considered(int i) {
  if (editor_hide_different.index == 0) return true;
  return decal_selected() && same_look(decals()[i], decals()[editor_state.selected_decal]);
}

float trail_spacing(const Decal &d) { return (float)editor_decal_spacing.value * d.size; }

void arrow_tip(const Decal &d, float marker, float *x, float *z) {
  *x = d.x - kArrowMarkers * marker * d.sin_angle;
  *z = d.z - kArrowMarkers * marker * d.cos_angle;
}

// The end the arrow points to, half a spacing ahead of the centre.
void front_end(const Decal &d, float spacing, float *x, float *z) {
  *x = d.x - spacing / 2 * d.sin_angle;
  *z = d.z - spacing / 2 * d.cos_angle;
}

// A 15-bit draw, the generator's range on the platform the tracks were
// built on: the angle spans -pi .. pi whatever this library's RAND_MAX.
float random_angle(void) { return (float)(rand() & 0x7fff) / 32767.0f * (float)TWO_PI - (float)PI; }

// The arrow's angle pointing from (fx, fz) towards (qx, qz); from a point
// onto itself there is no way to point, and the arrow keeps `fallback`.
float angle_towards(float fx, float fz, float qx, float qz, float fallback) {
  float dx = qx - fx, dz = qz - fz;
  if (dx == 0 && dz == 0) return fallback;
  return atan2f(-dx, -dz);
}

float uphill_angle(float x, float z) {
  float n[3];
  terrain_surface_normal(field(), x, z, n);
  float length = length3(n);
  if (!(length > 0)) return random_angle();
  float nx = n[0] / length, nz = n[2] / length;
  return nx * nx + nz * nz >= kFlatGround ? atan2f(nx, nz) : random_angle();
}

void set_angle(Decal *d, float angle) {
  d->angle = angle;
  d->sin_angle = sinf(angle);
  d->cos_angle = cosf(angle);
}

void move_decal(int index, float x, float z) {
  terrain_decal_grid_remove(field(), index);
  decals()[index].x = x;
  decals()[index].z = z;
  terrain_decal_grid_add(field(), index);
  editor_mark_modified();
}

void turn_decal(int index, float angle) {
  terrain_decal_grid_remove(field(), index);
  set_angle(&decals()[index], angle);
  terrain_decal_grid_add(field(), index);
  editor_mark_modified();
}

}  // namespace

void editor_decal_pick(void) {
  if (!field()->decals.data) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float marker = editor_marker_size(), pick = marker / 2;
  int count = field()->decals.count;
  for (int i = 0; i < count; i++) {
    if (!considered(i) || editor_distance_xz(decals()[i].x, decals()[i].z, qx, qz) > pick) continue;
    editor_state.drag = EDITOR_DRAG_BODY;
    editor_state.selected_decal = i;
    return;
  }
  for (int i = 0; i < count; i++) {
    float tx, tz;
    arrow_tip(decals()[i], marker, &tx, &tz);
    if (!considered(i) || editor_distance_xz(tx, tz, qx, qz) > pick) continue;
    editor_state.drag = EDITOR_DRAG_END;
    editor_state.selected_decal = i;
    return;
  }
  editor_state.drag = EDITOR_DRAG_NONE;
  editor_decal_add(0);
}

void editor_decal_drag(void) {
  if (!field()->decals.data || !decal_selected()) return;
  int index = editor_state.selected_decal;
  const Decal &d = decals()[index];
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  if (editor_state.drag == EDITOR_DRAG_BODY) {
    if (fabsf(qx - d.x) >= kMoveThreshold || fabsf(qz - d.z) >= kMoveThreshold) move_decal(index, qx, qz);
  } else if (editor_state.drag == EDITOR_DRAG_END) {
    float a = atan2f(d.x - qx, d.z - qz);
    if (fabsf(a - d.angle) >= kMoveThreshold) turn_decal(index, a);
  } else {
    float spacing = trail_spacing(d);
    float distance = editor_distance_xz(qx, qz, d.x, d.z);
    if (editor_orientation.index == EDITOR_ORIENT_FLOW2) {
      float fx, fz;
      front_end(d, spacing, &fx, &fz);
      distance = fminf(distance, editor_distance_xz(qx, qz, fx, fz));
    }
    if (distance > spacing) editor_decal_add(0);
  }
}

void editor_decal_add(int spaced) {
  if (!field()->decals.data || !decal_selected()) return;
  Decal d = decals()[editor_state.selected_decal];
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float spacing = trail_spacing(d);
  float x = qx, z = qz;
  if (spaced) {
    // The way from the decal to the mouse; with the mouse on its centre the
    // next one goes where its arrow points.
    float dx = qx - d.x, dz = qz - d.z, length = hypotf(dx, dz);
    if (length > 0) {
      dx /= length;
      dz /= length;
    } else {
      dx = -d.sin_angle;
      dz = -d.cos_angle;
    }
    x = d.x + dx * spacing;
    z = d.z + dz * spacing;
  }
  float angle = d.angle;
  switch (editor_orientation.index) {
    case EDITOR_ORIENT_RANDOM: angle = random_angle(); break;
    case EDITOR_ORIENT_FLOW: angle = angle_towards(d.x, d.z, qx, qz, d.angle); break;
    case EDITOR_ORIENT_FLOW2: {
      float fx, fz;
      front_end(d, spacing, &fx, &fz);
      angle = angle_towards(fx, fz, qx, qz, d.angle);
      float sx = spacing / 2 * sinf(angle), sz = spacing / 2 * cosf(angle);
      // Spaced, the new decal starts where the old one ends.
      x = spaced ? fx - sx : qx + sx;
      z = spaced ? fz - sz : qz + sz;
      break;
    }
    case EDITOR_ORIENT_UPHILL: angle = uphill_angle(x, z); break;
    default: break;
  }
  d.x = x;
  d.z = z;
  set_angle(&d, angle);
  if (!vorl_array_push(&field()->decals, &d)) return;
  editor_state.selected_decal = field()->decals.count - 1;
  terrain_decal_grid_add(field(), editor_state.selected_decal);
  editor_mark_modified();
}

void editor_decals_delete_near_mouse(float radius) {
  Terrain *t = field();
  if (!t->decals.data) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  if (radius == 0) radius = editor_marker_size() / 2;
  int selection = decal_selected() ? editor_state.selected_decal : -1;
  Decal look = selection >= 0 ? decals()[selection] : Decal{};
  // Judged against the selection as it was, however the list shifts.
  auto doomed = [&](const Decal &d) {
    bool takes_part = editor_hide_different.index == 0 || (selection >= 0 && same_look(d, look));
    return takes_part && editor_distance_xz(d.x, d.z, qx, qz) < radius;
  };
  // The stale textures are stamped while the grid still lists the decals.
  for (int i = 0; i < t->decals.count; i++) {
    if (doomed(decals()[i])) terrain_decal_grid_remove(t, i);
  }
  int kept = 0, moved_selection = -1;
  for (int i = 0; i < t->decals.count; i++) {
    if (doomed(decals()[i])) continue;
    if (i == selection) moved_selection = kept;
    decals()[kept++] = decals()[i];
  }
  if (kept < t->decals.count) editor_mark_modified();
  t->decals.count = kept;
  if (moved_selection < 0) {
    moved_selection = kept > 0 ? kept - 1 : 0;
    for (int i = kept - 1; selection >= 0 && i >= 0; i--) {
      if (!same_look(decals()[i], look)) continue;
      moved_selection = i;
      break;
    }
  }
  editor_state.selected_decal = moved_selection;
  terrain_decal_grid_rebuild(t);
}
