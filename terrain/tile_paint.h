// Ground tiles painted onto the tilemap with their neighbours' transition
// tiles fitted, so a painted patch blends into the ground around it.
#pragma once

struct Terrain;

// Corners of a tile as the bits of a transition code's mask name them; a set
// bit shows ground B, a clear one ground A.
enum {
  TILE_CORNER_LOW_X_LOW_Z = 8,
  TILE_CORNER_HIGH_X_LOW_Z = 4,
  TILE_CORNER_LOW_X_HIGH_Z = 2,
  TILE_CORNER_HIGH_X_HIGH_Z = 1,
  TILE_CORNERS = 4,
};

// A neighbour of a painted tile and the corners of it that touch the tile.
struct TileNeighbour {
  int dx, dz;
  int corners;
};
extern const TileNeighbour terrain_tile_neighbours[8];

// The four corner grounds of tile (x, z), indexes held on the map, in the
// order of the mask bits 8, 4, 2, 1.
void terrain_tile_corners(const Terrain *terrain, int x, int z, int out[TILE_CORNERS]);
// The named corners of tile (x, z) given ground `type`: the first ground type
// showing the resulting corners is stored when (x, z) lies on the map; with
// none, the tile stays.
void terrain_tile_fix_corner(Terrain *terrain, int x, int z, int type, int corner_bits);
// Tile (x, z) set to `type` with the touching corners of its eight
// neighbours fitted; a tile that already has the type changes nothing.
void terrain_tile_paint(Terrain *terrain, int x, int z, int type);
