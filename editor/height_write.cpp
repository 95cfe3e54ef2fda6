/*
 * Passes single height edits to the terrain and does the follow-up once per operation, after the
 * writes, so shading is recomputed from finished heights.
 */
#include "editor/height_write.h"

#include "editor/editor.h"
#include "terrain/earthwork.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

void editor_height_write(Terrain *t, int x, int z, float height) { terrain_set_vertex_height(t, x, z, height); }

void editor_heights_changed(int x0, int z0, int x1, int z1) {
  Terrain *t = editor_state.terrain;
  editor_state.modified = 1;
  editor_state.status = "Update needed!";
  terrain_recompute_shading(t, x0, z0, x1, z1);
  t->deform_count++;
}
