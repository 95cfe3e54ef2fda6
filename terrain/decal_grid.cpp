#include "terrain/decal_grid.h"

#include <cmath>

#include "terrain/terrain.h"

namespace {

// Cell of a world coordinate, clamped in floating point so a NaN or a huge
// decal position never becomes an index.
int grid_cell(const Terrain *t, float c) {
  float f = floorf(c / t->extent * (float)TERRAIN_DECAL_GRID);
  if (!(f > 0)) return 0;
  return f < TERRAIN_DECAL_GRID - 1 ? (int)f : TERRAIN_DECAL_GRID - 1;
}

void insert_sorted(GrowableArray *list, int index) {
  int *items = vorl_array_items<int>(list);
  int at = 0;
  while (at < list->count && items[at] <= index) at++;
  if (!vorl_array_push(list, nullptr)) return;  // a cell that cannot grow is skipped
  items = vorl_array_items<int>(list);
  for (int i = list->count - 1; i > at; i--) items[i] = items[i - 1];
  items[at] = index;
}

}  // namespace

void terrain_decal_grid_add(Terrain *t, int decal_index) {
  const Decal &d = vorl_array_items<Decal>(&t->decals)[decal_index];
  float wide = d.aspect * d.size;
  float half_x = fabsf(wide * d.cos_angle) / 2 + fabsf(d.size * d.sin_angle) / 2;
  float half_z = fabsf(d.size * d.cos_angle) / 2 + fabsf(wide * d.sin_angle) / 2;
  int x0 = grid_cell(t, d.x - half_x), x1 = grid_cell(t, d.x + half_x);
  int z0 = grid_cell(t, d.z - half_z), z1 = grid_cell(t, d.z + half_z);
  for (int z = z0; z <= z1; z++) {
    for (int x = x0; x <= x1; x++) insert_sorted(&t->decal_grid[z * TERRAIN_DECAL_GRID + x], decal_index);
  }
}
