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

inline void test_terrain_free(Terrain *t) {
  if (!t) return;
  free(t->heights);
  free(t->tilemap);
  free(t);
}
