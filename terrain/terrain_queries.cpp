// Questions asked of the ground many times per step: height, surface normal,
// ground type, and the ground type's friction and rolling-resistance curves.
#include <cmath>

#include "core/vec.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

namespace {

// Vertex coordinates in cells, clamped in floating point so that a NaN or a
// huge coordinate never becomes an index. Past the border every vertex
// repeats the border one, so one cell beyond it is as far as a query needs.
float cells_clamped(float world, float inverse_cell, int vertices) {
  float f = world * inverse_cell;
  if (!(f > -1)) return -1;
  if (f > (float)vertices) return (float)vertices;
  return f;
}

inline float height(const Terrain *t, int i, int j) {
  int n = t->vertices_per_side;
  i = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
  j = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
  return t->heights[(size_t)j * n + i];
}

// The triangle of the checkerboard split under a point: its right-angle
// vertex and the heights one cell along x and along z from it, signed so
// that slope_x = (sx - corner) and slope_z = (sz - corner).
struct CellTriangle {
  float corner, along_x, along_z;  // heights
  int flip_x, flip_z;              // 1 when the neighbour lies at -x / -z
};

CellTriangle cell_triangle(const Terrain *t, int ix, int iz, float u, float v) {
  CellTriangle c;
  if ((ix + iz) & 1) {
    if (u + v <= 1) {
      c = {height(t, ix, iz), height(t, ix + 1, iz), height(t, ix, iz + 1), 0, 0};
    } else {
      c = {height(t, ix + 1, iz + 1), height(t, ix, iz + 1), height(t, ix + 1, iz), 1, 1};
    }
  } else if (v <= u) {
    c = {height(t, ix + 1, iz), height(t, ix, iz), height(t, ix + 1, iz + 1), 1, 0};
  } else {
    c = {height(t, ix, iz + 1), height(t, ix + 1, iz + 1), height(t, ix, iz), 0, 1};
  }
  return c;
}

}  // namespace

float terrain_height_at(const Terrain *t, float x, float z) {
  float inverse = 1 / t->cell_size;
  float fx = cells_clamped(x, inverse, t->vertices_per_side);
  float fz = cells_clamped(z, inverse, t->vertices_per_side);
  int ix = floor_int(fx), iz = floor_int(fz);
  float u = fx - (float)ix, v = fz - (float)iz;
  if ((ix + iz) & 1) {
    if (u + v <= 1) {
      float h = height(t, ix, iz);
      return h + u * (height(t, ix + 1, iz) - h) + v * (height(t, ix, iz + 1) - h);
    }
    float h = height(t, ix + 1, iz + 1);
    return h + (1 - u) * (height(t, ix, iz + 1) - h) + (1 - v) * (height(t, ix + 1, iz) - h);
  }
  if (v <= u) {
    float h = height(t, ix + 1, iz);
    return h + (1 - u) * (height(t, ix, iz) - h) + v * (height(t, ix + 1, iz + 1) - h);
  }
  float h = height(t, ix, iz + 1);
  return h + u * (height(t, ix + 1, iz + 1) - h) + (1 - v) * (height(t, ix, iz) - h);
}

void terrain_surface_normal(const Terrain *t, float x, float z, float out[3]) {
  float cs = t->cell_size;
  float fx = cells_clamped(x, 1 / cs, t->vertices_per_side);
  float fz = cells_clamped(z, 1 / cs, t->vertices_per_side);
  int ix = floor_int(fx), iz = floor_int(fz);
  CellTriangle c = cell_triangle(t, ix, iz, fx - (float)ix, fz - (float)iz);
  float rise_x = c.flip_x ? c.corner - c.along_x : c.along_x - c.corner;
  float rise_z = c.flip_z ? c.corner - c.along_z : c.along_z - c.corner;
  out[0] = -cs * rise_x;
  out[1] = cs * cs;
  out[2] = -cs * rise_z;
}

int terrain_ground_type_at(const Terrain *t, float x, float z) {
  int tiles = (t->vertices_per_side - 1) / 2;
  float scale = 1 / (2 * t->cell_size);
  float fx = x * scale, fz = z * scale;
  float last = (float)(tiles - 1);
  fx = fx > 0 ? (fx < last ? fx : last) : 0;
  fz = fz > 0 ? (fz < last ? fz : last) : 0;
  return t->tilemap[(size_t)(int)fz * tiles + (int)fx];
}

float terrain_friction(const Terrain *t, int g, const float w[3]) {
  const float *key = t->friction_speed[g];
  const float *value = t->friction_value[g];
  float s2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  int i = 0;
  while (i < TERRAIN_CURVE_POINTS && key[i] != 0 && !(key[i] * key[i] > s2)) i++;
  if (i == 0) return value[0];
  if (i == TERRAIN_CURVE_POINTS || key[i] == 0) return value[i - 1];
  float k0 = key[i - 1] * key[i - 1];
  float t01 = (s2 - k0) / (key[i] * key[i] - k0);
  t01 = t01 > 0 ? (t01 < 1 ? t01 : 1) : 0;
  return value[i - 1] + t01 * (value[i] - value[i - 1]);
}

RollResist terrain_roll_resist(const Terrain *t, int g, float s) {
  const float *key = t->roll_speed[g];
  const RollResist *p = t->roll_resist[g];
  int j = 0;
  while (j < TERRAIN_CURVE_POINTS && key[j] != 0 && !(key[j] > s)) j++;
  if (j == 0) return p[0];
  if (j == TERRAIN_CURVE_POINTS || key[j] == 0) return p[j - 1];
  float f = (s - key[j - 1]) / (key[j] - key[j - 1]);
  f = f > 0 ? (f < 1 ? f : 1) : 0;
  return RollResist{p[j - 1].a + f * (p[j].a - p[j - 1].a), p[j - 1].b + f * (p[j].b - p[j - 1].b)};
}
