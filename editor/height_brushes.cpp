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

bool is_gradient_mode(int mode) { return mode >= EDITOR_GRADIENT_LINEAR_PAINT && mode <= EDITOR_GRADIENT_RADIAL_ADD; }

bool is_brush_mode(int mode) { return (mode >= EDITOR_RAISE && mode <= EDITOR_SMUDGE) || is_gradient_mode(mode); }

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

// Full inside the focus, falling smoothly to 0 at the rim.
float brush_weight(float d, float inner, float radius) {
  if (d < inner) return 1;
  float u = (d - inner) / (radius - inner);
  return 2 * u * u * u - 3 * u * u + 1;
}

// What one application works towards, fixed for its whole box.
struct Brush {
  int mode;
  float strength;
  float trail_x, trail_z;  // Smudge: back along the mouse's path
  SmoothDisc *disc;        // Smooth
};

// The height the brush pulls vertex (j, i) towards.
float brush_target(const Brush &b, const Terrain *t, const float *ref, int j, int i) {
  int n = t->vertices_per_side;
  float base = ref[(size_t)i * n + j];
  float x = (float)j * t->cell_size, z = (float)i * t->cell_size;
  switch (b.mode) {
    case EDITOR_RAISE: return base + b.strength;
    case EDITOR_LOWER: return base - b.strength;
    case EDITOR_SMOOTH: return smooth_disc_mean(b.disc, ref, n, j, i);
    case EDITOR_SMUDGE: return smudge_target(t, x, z, b.trail_x, b.trail_z, b.strength);
    case EDITOR_GRADIENT_LINEAR_PAINT: return editor_gradient_linear_value(x, z);
    case EDITOR_GRADIENT_LINEAR_ADD: return editor_gradient_linear_value(x, z) + base;
    case EDITOR_GRADIENT_RADIAL_PAINT: return editor_gradient_radial_value(x, z);
    default: return editor_gradient_radial_value(x, z) + base;
  }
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
  static SmoothDisc disc;
  Brush brush = {mode, brush_strength(), 0, 0, &disc};
  if (mode == EDITOR_SMUDGE && !smudge_follow(qx, qz, &brush.trail_x, &brush.trail_z)) return;
  if (mode == EDITOR_SMOOTH) smooth_disc_begin(&disc, brush.strength);
  // A gradient is laid down gradually: at most Strength of the way per
  // application while Strength is below 1.
  bool gradual = is_gradient_mode(mode);
  float gradient_step = clampf(brush.strength, 0, 1);
  int submode = editor_submode.index;
  int n = t->vertices_per_side;
  float cs = t->cell_size;
  int x0, x1, z0, z1;
  box_span(qx, radius, cs, n, &x0, &x1);
  box_span(qz, radius, cs, n, &z0, &z1);
  for (int i = z0; i <= z1; i++) {
    for (int j = x0; j <= x1; j++) {
      float dx = (float)j * cs - qx, dz = (float)i * cs - qz;
      float d = sqrtf(dx * dx + dz * dz);
      if (!(d < radius)) continue;
      size_t v = (size_t)i * n + j;
      float base = ref[v], cur = t->heights[v];
      float h = base + (brush_target(brush, t, ref, j, i) - base) * brush_weight(d, inner, radius);
      if (!(fabsf(h - base) > fabsf(cur - base))) continue;
      if (gradual) {
        float limit = cur + (h - base) * gradient_step;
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
