// Painting ground tiles, with the transition tiles around them fitted.
#include <cmath>
#include <cstdlib>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/object_tools.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "terrain/tile_paint.h"

namespace {

// A vertex index of a world coordinate, held in 0 .. N - 2 before it becomes
// an integer, so a view panned far off the field never overflows.
int vertex_index(const Terrain *t, double v) { return (int)clamp_nan_low(v, 0.0, (double)(t->vertices_per_side - 2)); }

// Ground g or, when other types share its transition code (alternative
// textures of one ground), any of them at random, so they alternate.
int painted_type(const Terrain *t, int g) {
  int code = t->tile_transition[g], count = 0;
  for (int i = 0; i < t->tile_count; i++) count += t->tile_transition[i] == code;
  if (count < 2) return g;
  int pick = rand() % count;
  for (int i = 0; i < t->tile_count; i++) {
    if (t->tile_transition[i] == code && pick-- == 0) return i;
  }
  return g;
}

void paint_tile(Terrain *t, int tx, int tz, int g) {
  int side = 1 << t->levels;
  int type = painted_type(t, g);
  if (editor_index_valid(tx, side) && editor_index_valid(tz, side)) t->tilemap[tz * side + tx] = (uint8_t)type;
  for (const TileNeighbour &n : terrain_tile_neighbours)
    editor_tilemap_set_corners(t, tx + n.dx, tz + n.dz, g, n.corners);
  editor_mark_modified();
}

}  // namespace

void editor_tilemap_set_corners(Terrain *t, int tile_x, int tile_z, int ground, int corner_mask) {
  if (t->locked || !t->tilemap) return;
  int corners[TILE_CORNERS];
  terrain_tile_corners(t, tile_x, tile_z, corners);
  bool shown = true;
  for (int c = 0; c < TILE_CORNERS; c++) {
    if (corner_mask & (TILE_CORNER_LOW_X_LOW_Z >> c)) shown = shown && corners[c] == ground;
  }
  // Already showing the ground: a search would swap an alternative texture
  // for the first type with the same corners.
  if (shown) return;
  terrain_tile_fix_corner(t, tile_x, tile_z, ground, corner_mask);
}

void editor_tile_paint(void) {
  Terrain *t = editor_state.terrain;
  double value = editor_tile.value;
  int g = value >= 0 && value < (double)TERRAIN_MAX_GROUND_TYPES ? (int)value : -1;
  if (editor_terrain_locked() || !t->tilemap || !editor_index_valid(g, t->tile_count)) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float r = (float)editor_radius.value * editor_units_per_pixel();
  double cs = t->cell_size;
  int x0 = vertex_index(t, floor((qx - r) / cs)), x1 = vertex_index(t, ceil((qx + r) / cs));
  int z0 = vertex_index(t, floor((qz - r) / cs)), z1 = vertex_index(t, ceil((qz + r) / cs));
  terrain_recompute_shading(t, x0, z0, x1, z1);
  // Up to and including the box's last vertex: it is held at N - 2, the
  // centre of the last tile row and column, which would otherwise never be
  // painted; inside the field a centre on the box's edge is out of reach.
  for (int z = z0 | 1; z <= z1; z += 2) {
    for (int x = x0 | 1; x <= x1; x += 2) {
      if (editor_distance_xz((float)x * t->cell_size, (float)z * t->cell_size, qx, qz) <= r)
        paint_tile(t, x / 2, z / 2, g);
    }
  }
}
