// The height brushes: each application pulls the vertices under a round
// brush towards a target worked out from the reference heights, fully inside
// the focus and with a smooth fall-off to the rim. Holding the button never
// pushes a vertex past the target, because only a change larger than the one
// already made is written.
#include <cmath>
#include <cstddef>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/height_write.h"
#include "editor/smooth_disc.h"
#include "terrain/terrain.h"

namespace {

// Smudge keeps its anchor this far behind the mouse.
constexpr float SMUDGE_TRAIL = 1;

// S = 2^Strength: the brushes' height step, Smooth's and Smudge's reach in
// cells, Snap's block width.
float brush_strength(void) { return (float)std::exp2(editor_strength.value); }

bool is_brush_mode(int mode) {
  return (mode >= EDITOR_RAISE && mode <= EDITOR_SMUDGE) ||
         (mode >= EDITOR_GRADIENT_LINEAR_PAINT && mode <= EDITOR_GRADIENT_RADIAL_ADD);
}

bool is_gradient_mode(int mode) { return mode >= EDITOR_GRADIENT_LINEAR_PAINT && mode <= EDITOR_GRADIENT_RADIAL_ADD; }

// The anchor follows the mouse on a short lead; the direction back along it
// is where Smudge fetches its ground from. False while the mouse has not
// pulled the lead taut.
bool smudge_follow(float qx, float qz, float *ux, float *uz) {
  float dx = editor_state.smudge_anchor[0] - qx, dz = editor_state.smudge_anchor[1] - qz;
  float d = sqrtf(dx * dx + dz * dz);
  if (!(d >= SMUDGE_TRAIL)) return false;
  *ux = dx / d;
  *uz = dz / d;
  editor_state.smudge_anchor[0] = qx + *ux * SMUDGE_TRAIL;
  editor_state.smudge_anchor[1] = qz + *uz * SMUDGE_TRAIL;
  return true;
}

// Mean reference height along the trail behind world (x, z): half a cell
// apart, reaching strength cells.
float smudge_target(const Terrain *t, float x, float z, float ux, float uz, float strength) {
  float step = 0.5f * t->cell_size, reach = t->cell_size * strength;
  double sum = 0;
  int count = 0;
  float s = 0;
  do {
    sum += editor_reference_height_at(t, t->levels, x + s * ux, z + s * uz);
    count++;
    s = (float)count * step;
  } while (s < reach);
  return (float)(sum / count);
}

// First and last vertex of the brush box along one axis.
void box_span(float centre, float radius, float cell, int n, int *lo, int *hi) {
  *lo = (int)clamp_nan_low(floorf((centre - radius) / cell), 0.0f, (float)(n - 1));
  *hi = (int)clamp_nan_low(ceilf((centre + radius) / cell), 0.0f, (float)(n - 1));
}

}  // namespace

void editor_brush_apply(void) {
  Terrain *t = editor_state.terrain;
  const float *ref = editor_state.reference_heights;
  int mode = editor_state.mode;
  if (!t || !ref || !is_brush_mode(mode)) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float k = editor_units_per_pixel();
  float radius = (float)editor_radius.value * k;
  float inner = (float)editor_focus.value * (float)editor_radius.value * k;
  float strength = brush_strength();
  float trail_x = 0, trail_z = 0;
  if (mode == EDITOR_SMUDGE && !smudge_follow(qx, qz, &trail_x, &trail_z)) return;
  static SmoothDisc disc;
  if (mode == EDITOR_SMOOTH) smooth_disc_begin(&disc, strength);
  int n = t->vertices_per_side;
  float cs = t->cell_size;
  int x0, x1, z0, z1;
  box_span(qx, radius, cs, n, &x0, &x1);
  box_span(qz, radius, cs, n, &z0, &z1);
  int submode = editor_submode.index;
  for (int i = z0; i <= z1; i++) {
    for (int j = x0; j <= x1; j++) {
      float x = (float)j * cs, z = (float)i * cs;
      float d = sqrtf((x - qx) * (x - qx) + (z - qz) * (z - qz));
      if (!(d < radius)) continue;
      float w = 1;
      if (!(d < inner)) {
        float u = (d - inner) / (radius - inner);
        w = 2 * u * u * u - 3 * u * u + 1;
      }
      size_t v = (size_t)i * n + j;
      float base = ref[v], cur = t->heights[v];
      float target;
      switch (mode) {
        case EDITOR_RAISE: target = base + strength; break;
        case EDITOR_LOWER: target = base - strength; break;
        case EDITOR_SMOOTH: target = smooth_disc_mean(&disc, ref, n, j, i); break;
        case EDITOR_SMUDGE: target = smudge_target(t, x, z, trail_x, trail_z, strength); break;
        case EDITOR_GRADIENT_LINEAR_PAINT: target = editor_gradient_linear_value(x, z); break;
        case EDITOR_GRADIENT_LINEAR_ADD: target = editor_gradient_linear_value(x, z) + base; break;
        case EDITOR_GRADIENT_RADIAL_PAINT: target = editor_gradient_radial_value(x, z); break;
        default: target = editor_gradient_radial_value(x, z) + base; break;
      }
      float h = base + (target - base) * w;
      if (!(fabsf(h - base) > fabsf(cur - base))) continue;
      // A gradient is laid down gradually, at most Strength of the way per
      // application while Strength is below 1.
      if (is_gradient_mode(mode)) {
        float limit = cur + (h - base) * clampf(strength, 0, 1);
        h = h - base >= 0 ? fminf(h, limit) : fmaxf(h, limit);
      }
      if (submode == EDITOR_SUBMODE_RAISE_ONLY) h = fmaxf(h, base);
      if (submode == EDITOR_SUBMODE_LOWER_ONLY) h = fminf(h, base);
      editor_height_write(t, j, i, h);
    }
  }
  editor_heights_changed(x0, z0, x1, z1);
}

void editor_snap_apply(void) {
  Terrain *t = editor_state.terrain;
  if (!t || !editor_state.reference_heights) return;
  float strength = brush_strength();
  int n = t->vertices_per_side;
  float cs = t->cell_size;
  // Blocks of 2^e cells, the first at least Strength wide; the whole field
  // is the largest block there is.
  int e = 0;
  while (e <= t->levels && cs * (float)(1 << e) < strength) e++;
  int a = 1 << e;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  auto block_start = [cs, a, n](float q) {
    int c = (int)clamp_nan_low(floorf(q / cs), -1.0f, (float)n) & ~(a - 1);
    return clampi(c, 0, n - 1);
  };
  int x0 = block_start(qx), z0 = block_start(qz);
  int x1 = x0 + a < n - 1 ? x0 + a : n - 1;
  int z1 = z0 + a < n - 1 ? z0 + a : n - 1;
  for (int i = z0; i <= z1; i++) {
    for (int j = x0; j <= x1; j++) editor_height_write(t, j, i, editor_reference_height_coarse(t, t->levels - e, j, i));
  }
  editor_heights_changed(x0 - 1, z0 - 1, x1 + 1, z1 + 1);
}
