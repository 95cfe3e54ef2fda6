// A gradient's height profile: Hermite curves or straight lines between its
// points, read along its line (extruded across it) or around its start.
#include <cmath>

#include "editor/editor.h"
#include "editor/gradient_points.h"

namespace {

// Needs point i + 1 to exist; two points at the same t give 0 rather than a division by zero.
float segment_slope(const GradientPoint *p, int i) {
  float length = p[i + 1].t - p[i].t;
  return length > 0 ? (p[i + 1].height - p[i].height) / length : 0;
}

// An end takes the slope of its one segment. Beside a straight segment a curve takes that line's
// slope, so they join without a kink; between two curves it is the mean, so slopes 1 and 3 give 2.
float point_slope(const Gradient *g, int i) {
  int n = gradient_point_count(g);
  if (n < 2 || i < 0 || i >= n) return 0;
  const GradientPoint *p = gradient_points(g);
  const uint8_t *types = gradient_types(g);
  if (i == 0) return segment_slope(p, 0);
  if (i == n - 1) return segment_slope(p, n - 2);
  if (types[i - 1] != EDITOR_SEGMENT_CURVE) return segment_slope(p, i - 1);
  if (types[i] != EDITOR_SEGMENT_CURVE) return segment_slope(p, i);
  return 0.5f * (segment_slope(p, i - 1) + segment_slope(p, i));
}

// The slopes are multiplied by length because f runs from 0 to 1 over the segment. With heights 0
// and 4 and level tangents, f = 0.5 gives 3 - 1 = 2.
float segment_value(const Gradient *g, int i, float f) {
  int n = gradient_point_count(g);
  if (n == 0 || i < 0) return 0;
  const GradientPoint *p = gradient_points(g);
  if (i >= n - 1) return p[n - 1].height;
  float length = p[i + 1].t - p[i].t;
  float h0 = p[i].height, h1 = p[i + 1].height;
  float m0 = point_slope(g, i) * length, m1 = point_slope(g, i + 1) * length;
  return h0 + m0 * f + (3 * (h1 - h0) - 2 * m0 - m1) * f * f + (m0 + m1 + 2 * (h0 - h1)) * f * f * f;
}

// Outside the points the nearest end's height holds. The half-open test gives a shared point to
// the later segment and keeps the divisor above 0.
float profile_value(const Gradient *g, float t) {
  int n = gradient_point_count(g);
  if (n == 0) return 0;
  const GradientPoint *p = gradient_points(g);
  const uint8_t *types = gradient_types(g);
  if (t < p[0].t) return p[0].height;
  for (int i = 0; i + 1 < n; i++) {
    if (!(p[i].t <= t && t < p[i + 1].t)) continue;
    float f = (t - p[i].t) / (p[i + 1].t - p[i].t);
    if (types[i] == EDITOR_SEGMENT_CURVE) return segment_value(g, i, f);
    return p[i].height + (p[i + 1].height - p[i].height) * f;
  }
  return p[n - 1].height;
}

}  // namespace

Gradient *editor_gradient_selected(void) {
  int s = editor_state.selected_gradient;
  if (s < 0 || s >= editor_state.gradients.count) return nullptr;
  // Points into the list's block, so fetch it again after a push to the list.
  return vorl_array_items<Gradient>(&editor_state.gradients) + s;
}

// An empty profile counts as flat; two equal heights other than 0 do not.
int editor_gradient_is_flat(const Gradient *g) {
  if (g->points.count > 2) return 0;
  const GradientPoint *p = gradient_points(g);
  for (int i = 0; i < g->points.count; i++) {
    if (p[i].height != 0) return 0;
  }
  return 1;
}

float editor_gradient_point_slope(int i) {
  const Gradient *g = editor_gradient_selected();
  return g ? point_slope(g, i) : 0;
}

float editor_gradient_segment_value(int i, float f) {
  const Gradient *g = editor_gradient_selected();
  return g ? segment_value(g, i, f) : 0;
}

float editor_gradient_profile_value(float t) {
  const Gradient *g = editor_gradient_selected();
  return g ? profile_value(g, t) : 0;
}

float editor_gradient_linear_value(float x, float z) {
  const Gradient *g = editor_gradient_selected();
  if (!g) return 0;
  float ux, uz;
  gradient_direction(g, &ux, &uz);
  return profile_value(g, (x - g->start_x) * ux + (z - g->start_z) * uz);
}

float editor_gradient_radial_value(float x, float z) {
  const Gradient *g = editor_gradient_selected();
  if (!g) return 0;
  float ux, uz;
  gradient_direction(g, &ux, &uz);
  float vx = x - g->start_x, vz = z - g->start_z;
  float along = vx * ux + vz * uz;
  // Behind the start only the sideways offset counts: facing +x from the origin, (3, 4) reads the
  // profile at 5 and (-3, 4) at 4. Both rules agree where along is 0.
  if (along >= 0) return profile_value(g, sqrtf(vx * vx + vz * vz));
  float ax = vx - along * ux, az = vz - along * uz;
  return profile_value(g, sqrtf(ax * ax + az * az));
}
