// The heights at the last snapshot, read through a coarser grid: Snap lays a
// block onto the planes through its corners, and Smudge and Set From Terrain
// sample between vertices.
#include <cmath>
#include <cstddef>

#include "core/vec.h"
#include "editor/editor.h"
#include "terrain/terrain.h"

namespace {

// (cx, cz) in cells. The blocks are split like the terrain's own cells, so
// level = levels reads the reference exactly as the ground is drawn.
float reference_height_cells(const Terrain *t, int level, float cx, float cz) {
  const float *ref = editor_state.reference_heights;
  if (!ref) return 0;
  int n = t->vertices_per_side;
  int shift = clampi(t->levels - level, 0, t->levels + 1);
  int d = 1 << shift;
  // Past the border every vertex repeats the border one, so one cell beyond
  // it is as far as a point needs to go, and no NaN becomes an index.
  cx = clamp_nan_low(cx, -1.0f, (float)n);
  cz = clamp_nan_low(cz, -1.0f, (float)n);
  int bx = (int)floorf(cx) & ~(d - 1);
  int bz = (int)floorf(cz) & ~(d - 1);
  float u = (cx - (float)bx) / (float)d;
  float v = (cz - (float)bz) / (float)d;
  auto h = [ref, n](int i, int j) { return ref[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)]; };
  float h00 = h(bx, bz);
  // A block corner keeps its own height bit for bit, whichever triangle the
  // sums below would take it from.
  if (u == 0 && v == 0) return h00;
  float h10 = h(bx + d, bz), h01 = h(bx, bz + d), h11 = h(bx + d, bz + d);
  if (((bx >> shift) ^ (bz >> shift)) & 1) {
    if (u + v <= 1) return h00 + u * (h10 - h00) + v * (h01 - h00);
    return h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
  }
  if (v <= u) return h10 + (1 - u) * (h00 - h10) + v * (h11 - h10);
  return h01 + u * (h11 - h01) + (1 - v) * (h00 - h01);
}

}  // namespace

float editor_reference_height_coarse(const Terrain *t, int level, int vertex_x, int vertex_z) {
  return reference_height_cells(t, level, (float)vertex_x, (float)vertex_z);
}

float editor_reference_height_at(const Terrain *t, int level, float world_x, float world_z) {
  return reference_height_cells(t, level, world_x / t->cell_size, world_z / t->cell_size);
}
