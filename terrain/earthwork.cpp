#include "terrain/earthwork.h"

#include <cmath>

#include "core/vec.h"
#include "terrain/terrain.h"

namespace {

bool on_field(const Terrain *t, int x, int z) {
  int n = t->vertices_per_side;
  return x >= 0 && x < n && z >= 0 && z < n;
}

float height_held(const Terrain *t, int x, int z) {
  int n = t->vertices_per_side;
  return t->heights[(size_t)clampi(z, 0, n - 1) * n + clampi(x, 0, n - 1)];
}

}  // namespace

void terrain_set_vertex_height(Terrain *t, int x, int z, float height) {
  // A tool fed extreme numbers (a gradient read from a file, a runaway slide)
  // can overflow; ground that is not a number would poison every contact.
  if (t->locked || !on_field(t, x, z) || !std::isfinite(height)) return;
  t->heights[(size_t)z * t->vertices_per_side + x] = height;
  t->modified = 1;
  if (height > t->max_height) t->max_height = height;
  if (height < t->min_height) t->min_height = height;
}

void terrain_slide(Terrain *t, int x, int z, const float direction[3], float amount, int skip_first) {
  if (!on_field(t, x, z) || !std::isfinite(amount)) return;
  int step_x = direction[0] < 0 ? -1 : 1, step_z = direction[2] < 0 ? -1 : 1;
  float rest = 0.5f * t->cell_size;
  // Every move goes one vertex on in the sense of the direction, so the walk
  // reaches the edge within 2N moves and stops there.
  for (bool first = true;; first = false) {
    int column_x = x + step_x, row_z = z + step_z;
    bool row_lower = height_held(t, x, row_z) <= height_held(t, column_x, z);
    int next_x = row_lower ? x : column_x, next_z = row_lower ? row_z : z;
    if (!(first && skip_first)) {
      float g = height_held(t, x, z), e = height_held(t, next_x, next_z);
      if ((amount + g - e) / t->cell_size <= 0.5f) break;
      float raised = g > e + rest ? g : e + rest;
      amount -= raised - g;
      terrain_set_vertex_height(t, x, z, raised);
    }
    if (!on_field(t, next_x, next_z)) break;
    x = next_x;
    z = next_z;
  }
  terrain_set_vertex_height(t, x, z, height_held(t, x, z) + amount);
}
