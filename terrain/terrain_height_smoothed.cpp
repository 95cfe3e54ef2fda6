// The ground height the chase and free cameras keep above: a weighted mean
// of the vertices around a point, full weight inside the radius and falling
// to none one cell beyond it, so the camera rides over bumps smoothly.
#include <cmath>

#include "core/vec.h"
#include "terrain/terrain.h"

namespace {

inline float vertex_height(const Terrain *t, int i, int j) {
  int n = t->vertices_per_side;
  return t->heights[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)];
}

}  // namespace

float terrain_height_smoothed(const Terrain *t, float x, float z, float r) {
  float c = t->cell_size;
  // A camera carried off by a broken pose must not turn into a loop bound:
  // beyond a field's width past the edge every sample repeats the edge
  // anyway, and no radius needs to exceed the field.
  float reach = t->extent;
  x = clamp_nan_low(x, -reach, 2 * reach);
  z = clamp_nan_low(z, -reach, 2 * reach);
  r = clamp_nan_low(r, 0, reach);
  float inv = 1 / c;
  int i0 = (int)floorf((x - r) * inv), i1 = (int)ceilf((x + r) * inv);
  int j0 = (int)floorf((z - r) * inv), j1 = (int)ceilf((z + r) * inv);
  float outer = r + c;
  float sum = 0, total = 0;
  for (int j = j0; j <= j1; j++) {
    for (int i = i0; i <= i1; i++) {
      float dz = (float)j * c - z, dx = (float)i * c - x;
      float d2 = dz * dz + dx * dx;
      float w;
      if (d2 < r * r) {
        w = 1;
      } else if (d2 < outer * outer) {
        w = (outer - sqrtf(d2)) / (outer - r);
      } else {
        continue;
      }
      sum += w * vertex_height(t, i, j);
      total += w;
    }
  }
  if (total != 0) return sum / total;
  return vertex_height(t, i0, j0);
}
