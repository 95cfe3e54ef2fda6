/*
 * Sets a tile's ground type, then goes round its eight neighbours and swaps each for a type whose
 * corners show the new ground where they touch, if there is one. A type's transition code packs
 * ground A in bits 16 to 23, ground B in bits 8 to 15 and the corner mask in the lowest four bits.
 * Results go straight into the tilemap.
 */
#include "terrain/tile_paint.h"

#include "core/vec.h"
#include "terrain/terrain.h"

const TileNeighbour terrain_tile_neighbours[8] = {
    {-1, -1, TILE_CORNER_HIGH_X_HIGH_Z},
    {0, -1, TILE_CORNER_LOW_X_HIGH_Z | TILE_CORNER_HIGH_X_HIGH_Z},
    {1, -1, TILE_CORNER_LOW_X_HIGH_Z},
    {-1, 0, TILE_CORNER_HIGH_X_LOW_Z | TILE_CORNER_HIGH_X_HIGH_Z},
    {1, 0, TILE_CORNER_LOW_X_LOW_Z | TILE_CORNER_LOW_X_HIGH_Z},
    {-1, 1, TILE_CORNER_HIGH_X_LOW_Z},
    {0, 1, TILE_CORNER_LOW_X_LOW_Z | TILE_CORNER_HIGH_X_LOW_Z},
    {1, 1, TILE_CORNER_LOW_X_LOW_Z},
};

namespace {

int corner_bit(int corner) { return TILE_CORNER_LOW_X_LOW_Z >> corner; }

void type_corners(const Terrain *t, int type, int out[TILE_CORNERS]) {
  int code = t->tile_transition[type];
  int a = (code >> 16) & 255, b = (code >> 8) & 255;
  // Code 0x020503 gives A = 2, B = 5 and mask 3, so the corners come out as 2, 2, 5, 5.
  for (int c = 0; c < TILE_CORNERS; c++) out[c] = (code & corner_bit(c)) ? b : a;
}

int tiles_per_side(const Terrain *t) { return 1 << t->levels; }

bool on_map(const Terrain *t, int x, int z) {
  int side = tiles_per_side(t);
  return x >= 0 && x < side && z >= 0 && z < side;
}

}  // namespace

void terrain_tile_corners(const Terrain *t, int x, int z, int out[TILE_CORNERS]) {
  // A position off the map reads the nearest edge tile. The tilemap must exist, since it is not
  // checked here.
  int last = tiles_per_side(t) - 1;
  type_corners(t, t->tilemap[clampi(z, 0, last) * (last + 1) + clampi(x, 0, last)], out);
}

void terrain_tile_fix_corner(Terrain *t, int x, int z, int type, int corner_bits) {
  if (!t->tilemap) return;
  int wanted[TILE_CORNERS];
  terrain_tile_corners(t, x, z, wanted);
  for (int c = 0; c < TILE_CORNERS; c++) {
    if (corner_bits & corner_bit(c)) wanted[c] = type;
  }
  for (int g = 0; g < t->tile_count && g < TERRAIN_MAX_GROUND_TYPES; g++) {
    int corners[TILE_CORNERS];
    type_corners(t, g, corners);
    bool same = true;
    for (int c = 0; c < TILE_CORNERS; c++) same = same && corners[c] == wanted[c];
    if (!same) continue;
    if (on_map(t, x, z)) t->tilemap[z * tiles_per_side(t) + x] = (uint8_t)g;
    return;
  }
}

void terrain_tile_paint(Terrain *t, int x, int z, int type) {
  if (!t->tilemap || type < 0 || type >= t->tile_count) return;
  // A centre off the map skips the write but still fits those neighbours that lie on the map.
  if (on_map(t, x, z)) {
    uint8_t &tile = t->tilemap[z * tiles_per_side(t) + x];
    if (tile == type) return;
    tile = (uint8_t)type;
  }
  for (const TileNeighbour &n : terrain_tile_neighbours)
    terrain_tile_fix_corner(t, x + n.dx, z + n.dz, type, n.corners);
}
