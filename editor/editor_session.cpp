#include <cstdlib>

#include "core/alloc.h"
#include "editor/editor.h"
#include "editor/editor_control.h"
#include "terrain/terrain.h"

namespace {

// The plain ground types come first in the table, each its own transition
// (A = B = itself); the Tile slider picks among those only.
int plain_ground_types(const Terrain *t) {
  int k = 0;
  while (k < t->tile_count && k < TERRAIN_MAX_GROUND_TYPES) {
    int code = t->tile_transition[k];
    if (((code >> 16) & 0xff) != k || ((code >> 8) & 0xff) != k) break;
    k++;
  }
  return k;
}

}  // namespace

void editor_init(void *window, Terrain *terrain) {
  // A session left open (a load that skipped the release) must not leak.
  editor_free();
  EditorState *e = &editor_state;
  *e = EditorState{};
  e->window = window;
  e->terrain = terrain;
  e->selected_gate = -1;
  e->selected_point = -1;
  e->selected_gradient = -1;
  e->last_billboard = -1;
  e->view_centre_x = terrain->extent / 2;
  e->view_centre_z = terrain->extent / 2;
  // The sliders and choices keep what the player set them to on the last
  // track; only the panel is drawn afresh.
  editor_widgets_clear_rects();
  hovered_widget = -1;
  editor_forget_hover();
  if (!vorl_array_create(&e->gradients, sizeof(Gradient), EDITOR_GRADIENT_CAPACITY)) fatal_out_of_memory();
  editor_undo_ring_create();
  size_t n = (size_t)terrain->vertices_per_side;
  e->reference_heights = static_cast<float *>(xmalloc(n * n * sizeof(float)));
  e->modified = 1;
  editor_take_snapshot();
  int k = plain_ground_types(terrain);
  editor_tile.max = k > 1 ? k - 1 : 0;
  if (editor_tile.value > editor_tile.max) editor_tile.value = editor_tile.max;
  editor_read_edinfo();
  e->status = "OK";
}

void editor_free(void) {
  EditorState *e = &editor_state;
  free(e->reference_heights);
  e->reference_heights = nullptr;
  editor_undo_ring_free();
  editor_gradients_free();
  // Without a terrain the entry points do nothing until the next set-up.
  e->terrain = nullptr;
}
