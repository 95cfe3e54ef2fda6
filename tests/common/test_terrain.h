// A terrain made in memory for cases that ride bikes on it: 2^levels tiles a
// side, one ground type with plain grip, heights from a function of (x, z).
// Header-only, so the test library itself needs no terrain code.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "terrain/terrain.h"

template <typename HeightAt>
Terrain *test_terrain_make(int levels, float cell_size, HeightAt height_at) {
  Terrain *t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
  t->levels = levels;
  int tiles = 1 << levels;
  int n = 2 * tiles + 1;
  t->vertices_per_side = n;
  t->cell_size = cell_size;
  t->tile_size = 2 * cell_size;
  t->extent = (float)(2 * tiles) * cell_size;
  t->heights = static_cast<float *>(malloc(sizeof(float) * (size_t)n * (size_t)n));
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) t->heights[j * n + i] = height_at((float)i * cell_size, (float)j * cell_size);
  t->tilemap = static_cast<uint8_t *>(calloc((size_t)tiles * (size_t)tiles, 1));
  t->tile_count = 1;
  t->friction_value[0][0] = 1.0f;
  t->friction_speed[0][0] = 1.0f;
  t->roll_resist[0][0] = {5.0f, 15.0f};
  t->roll_speed[0][0] = 1.0f;
  return t;
}

// The two triangles of cell (i, j) as the collision tests see them, split
// as the height query splits the cell: for cases that check the terrain
// searches against every triangle.
inline void test_terrain_cell_triangles(const Terrain *t, int i, int j, float tri[2][3][3]) {
  auto vertex = [t](int a, int b, float out[3]) {
    out[0] = (float)a * t->cell_size;
    out[1] = t->heights[(size_t)b * t->vertices_per_side + a];
    out[2] = (float)b * t->cell_size;
  };
  int s = ((i + j) & 1) == 0 ? 1 : 0;
  vertex(i, j, tri[0][0]);
  vertex(i, j + 1, tri[0][1]);
  vertex(i + 1, j + s, tri[0][2]);
  vertex(i + 1, j + 1, tri[1][0]);
  vertex(i + 1, j, tri[1][1]);
  vertex(i, j + 1 - s, tri[1][2]);
}

inline void test_terrain_free(Terrain *t) {
  if (!t) return;
  free(t->heights);
  free(t->tilemap);
  free(t);
}
