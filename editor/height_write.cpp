#include "editor/height_write.h"

#include <cstddef>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

void editor_height_write(Terrain *t, int x, int z, float height) {
  if (t->locked) return;
  t->heights[(size_t)z * t->vertices_per_side + x] = height;
  t->modified = 1;
  if (height > t->max_height) t->max_height = height;
  if (height < t->min_height) t->min_height = height;
}

void editor_heights_changed(int x0, int z0, int x1, int z1) {
  Terrain *t = editor_state.terrain;
  editor_state.modified = 1;
  editor_state.status = "Update needed!";
  terrain_recompute_shading(t, x0, z0, x1, z1);
  t->deform_count++;
}
