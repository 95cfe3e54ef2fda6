// Billboards: picking one as the template, placing copies of it alone or as
// a trail, deleting the track's own and setting their height.
#include <cstring>

#include "editor/editor.h"
#include "editor/object_tools.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

Billboard *billboards(void) { return vorl_array_items<Billboard>(&track_billboards); }

// The first billboard strictly within reach of (x, z), searching from the
// one after the selection round to the selection itself, so repeated picks
// on a cluster step through it; -1 when none.
int find_billboard(float x, float z, float reach) {
  int count = track_billboards.count;
  int start = editor_index_valid(editor_state.selected_billboard, count) ? editor_state.selected_billboard : 0;
  for (int k = 1; k <= count; k++) {
    int i = (start + k) % count;
    if (editor_distance_xz(billboards()[i].x, billboards()[i].z, x, z) < reach) return i;
  }
  return -1;
}

bool any_billboard_within(float x, float z, float reach) {
  for (int i = 0; i < track_billboards.count; i++) {
    if (editor_distance_xz(billboards()[i].x, billboards()[i].z, x, z) < reach) return true;
  }
  return false;
}

// A copy of the selected billboard at (x, z) becomes the last one placed;
// when the list cannot grow, nothing is placed.
void place_copy(float x, float z) {
  Billboard source = billboards()[editor_state.selected_billboard];
  int added = track_add_billboard(x, source.y_offset, z, source.width, source.height, texture_name(source.texture));
  if (added < 0) return;
  Billboard &copy = billboards()[added];
  copy.r = source.r;
  copy.g = source.g;
  copy.b = source.b;
  editor_state.last_billboard = added;
  editor_mark_modified();
}

}  // namespace

void editor_billboard_press(void) {
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  int found = find_billboard(qx, qz, editor_marker_size() / 2);
  if (found >= 0) {
    editor_state.selected_billboard = found;
    editor_state.last_billboard = -1;
    editor_height.value = billboards()[found].y_offset;
    return;
  }
  if (editor_index_valid(editor_state.selected_billboard, track_billboards.count)) place_copy(qx, qz);
}

void editor_billboard_trail(void) {
  int count = track_billboards.count;
  if (!editor_index_valid(editor_state.selected_billboard, count) ||
      !editor_index_valid(editor_state.last_billboard, count))
    return;
  const Billboard &last = billboards()[editor_state.last_billboard];
  float spacing = last.width * last.height * (float)editor_billboard_spacing.value;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  if (editor_distance_xz(last.x, last.z, qx, qz) < spacing || any_billboard_within(qx, qz, spacing)) return;
  place_copy(qx, qz);
}

void editor_billboard_delete_at_mouse(void) {
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  int found = find_billboard(qx, qz, editor_marker_size() / 2);
  // The particle and flagger billboards before the track's own are kept:
  // their owners hold their indexes.
  if (found < first_track_billboard) return;
  Billboard *items = billboards();
  memmove(&items[found], &items[found + 1], sizeof(Billboard) * (size_t)(track_billboards.count - found - 1));
  track_billboards.count--;
  if (billboard_sort_scratch.count >= 2) billboard_sort_scratch.count -= 2;
  editor_mark_modified();
}

void editor_billboard_set_height(float y_offset) {
  if (!editor_index_valid(editor_state.selected_billboard, track_billboards.count)) return;
  Billboard &b = billboards()[editor_state.selected_billboard];
  b.y_offset = y_offset;
  b.y = terrain_height_at(editor_state.terrain, b.x, b.z) + y_offset;
  editor_mark_modified();
}
