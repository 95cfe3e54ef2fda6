#include "terrain/decal_grid.h"

#include <cmath>

#include "core/vec.h"
#include "terrain/terrain.h"
#include "terrain/terrain_textures.h"

namespace {

// Cell of a world coordinate, clamped in floating point so a NaN or a huge
// decal position never becomes an index.
int grid_cell(const Terrain *t, float c) {
  float f = floorf(c / t->extent * (float)TERRAIN_DECAL_GRID);
  if (!(f > 0)) return 0;
  return f < TERRAIN_DECAL_GRID - 1 ? (int)f : TERRAIN_DECAL_GRID - 1;
}

struct Box {
  float x0, z0, x1, z1;
};

Box decal_box(const Terrain *t, int decal_index) {
  const Decal &d = vorl_array_items<Decal>(&t->decals)[decal_index];
  float wide = d.aspect * d.size;
  float half_x = fabsf(wide * d.cos_angle) / 2 + fabsf(d.size * d.sin_angle) / 2;
  float half_z = fabsf(d.size * d.cos_angle) / 2 + fabsf(wide * d.sin_angle) / 2;
  return {d.x - half_x, d.z - half_z, d.x + half_x, d.z + half_z};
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

void remove_first(GrowableArray *list, int index) {
  int *items = vorl_array_items<int>(list);
  for (int i = 0; i < list->count; i++) {
    if (items[i] != index) continue;
    for (int k = i + 1; k < list->count; k++) items[k - 1] = items[k];
    list->count--;
    return;
  }
}

template <typename Visit>
void each_cell(Terrain *t, const Box &b, Visit visit) {
  int x0 = grid_cell(t, b.x0), x1 = grid_cell(t, b.x1);
  int z0 = grid_cell(t, b.z0), z1 = grid_cell(t, b.z1);
  for (int z = z0; z <= z1; z++) {
    for (int x = x0; x <= x1; x++) visit(&t->decal_grid[z * TERRAIN_DECAL_GRID + x]);
  }
}

// out = the sorted union of a and b without repeats; when out cannot grow,
// what fitted stays.
void merge_into(GrowableArray *out, const GrowableArray *a, const GrowableArray *b) {
  out->count = 0;
  const int *pa = vorl_array_items<int>(a), *pb = vorl_array_items<int>(b);
  int i = 0, k = 0, last = -1;
  while (i < a->count || k < b->count) {
    int next = (k >= b->count || (i < a->count && pa[i] <= pb[k])) ? pa[i++] : pb[k++];
    if (next == last) continue;
    if (!vorl_array_push(out, &next)) return;
    last = next;
  }
}

}  // namespace

void terrain_decal_grid_add(Terrain *t, int decal_index) {
  terrain_stamp_decal_area(t, decal_index);
  each_cell(t, decal_box(t, decal_index), [&](GrowableArray *list) { insert_sorted(list, decal_index); });
}

void terrain_decal_grid_remove(Terrain *t, int decal_index) {
  terrain_stamp_decal_area(t, decal_index);
  each_cell(t, decal_box(t, decal_index), [&](GrowableArray *list) { remove_first(list, decal_index); });
}

void terrain_decal_grid_rebuild(Terrain *t) {
  for (GrowableArray &list : t->decal_grid) list.count = 0;
  for (int i = 0; i < t->decals.count; i++) terrain_decal_grid_add(t, i);
}

const GrowableArray *terrain_decal_grid_query(Terrain *t, float x0, float z0, float x1, float z1) {
  int cx0 = grid_cell(t, x0), cx1 = grid_cell(t, x1);
  int cz0 = grid_cell(t, z0), cz1 = grid_cell(t, z1);
  if (cx0 == cx1 && cz0 == cz1) return &t->decal_grid[cz0 * TERRAIN_DECAL_GRID + cx0];
  // Merged cell by cell into the two query lists in turn; the empty first
  // list starts the chain.
  GrowableArray *lists = t->decal_query;
  lists[0].count = lists[1].count = 0;
  int written = 1;
  for (int z = cz0; z <= cz1; z++) {
    for (int x = cx0; x <= cx1; x++) {
      merge_into(&lists[written], &lists[written ^ 1], &t->decal_grid[z * TERRAIN_DECAL_GRID + x]);
      written ^= 1;
    }
  }
  return &lists[written ^ 1];
}

void terrain_stamp_decal_area(Terrain *t, int decal_index) {
  Box b = decal_box(t, decal_index);
  float inv = 1 / t->cell_size;
  // Truncated like the stamps' other callers' vertex rectangles; held in
  // range first so a broken decal position never becomes an index.
  auto vertex = [&](float world) { return (int)clamp_nan_low(world * inv, -2.0f, 1e8f); };
  terrain_stamp_textures(t, vertex(b.x0), vertex(b.z0), vertex(b.x1), vertex(b.z1));
}
