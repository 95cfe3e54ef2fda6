// The mouse on gradients: their ends in Gradient Placement, the profile's
// points in Gradient Edit (drawn with t along +x from the start and height
// upwards on the screen).
#include <cmath>

#include "editor/editor.h"
#include "editor/gradient_points.h"

namespace {

// Reach includes the rim, as the gate, statue and decal picks have it.
bool within(float ax, float az, float bx, float bz, float r) {
  float dx = ax - bx, dz = az - bz;
  return dx * dx + dz * dz <= r * r;
}

// The mouse as a profile position of g.
void mouse_profile(const Gradient *g, float *t, float *h) {
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  *t = qx - g->start_x;
  *h = g->start_z - qz;
}

void show_segment_type(const Gradient *g, int point) { editor_segment_type.index = gradient_types(g)[point]; }

}  // namespace

void editor_gradient_placement_press(void) {
  const Gradient *g = editor_gradient_selected();
  if (!g) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float r = editor_marker_size() / 2;
  if (within(qx, qz, g->start_x, g->start_z, r)) {
    editor_state.drag = EDITOR_DRAG_BODY;
    return;
  }
  if (within(qx, qz, g->end_x, g->end_z, r)) {
    editor_state.drag = EDITOR_DRAG_END;
    return;
  }
  editor_state.drag = EDITOR_DRAG_NONE;
  const Gradient *all = vorl_array_items<Gradient>(&editor_state.gradients);
  for (int i = 0; i < editor_state.gradients.count; i++) {
    if (within(qx, qz, all[i].start_x, all[i].start_z, r) || within(qx, qz, all[i].end_x, all[i].end_z, r)) {
      editor_state.selected_gradient = i;
      editor_state.selected_point = -1;
    }
  }
}

void editor_gradient_drag(void) {
  Gradient *g = editor_gradient_selected();
  if (!g) return;
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  int flat = editor_gradient_is_flat(g);
  if (editor_state.drag == EDITOR_DRAG_BODY) {
    // A flat profile has nothing to keep, so its start alone follows.
    if (!flat) {
      g->end_x += qx - g->start_x;
      g->end_z += qz - g->start_z;
    }
    g->start_x = qx;
    g->start_z = qz;
  } else if (editor_state.drag == EDITOR_DRAG_END) {
    if (flat) {
      g->end_x = qx;
      g->end_z = qz;
      return;
    }
    // A shaped profile keeps its length: the end only turns about the start,
    // and the mouse on the start gives no direction to turn to.
    float dx = qx - g->start_x, dz = qz - g->start_z;
    float d = sqrtf(dx * dx + dz * dz);
    int n = gradient_point_count(g);
    if (!(d > 0) || n == 0) return;
    float reach = gradient_points(g)[n - 1].t;
    g->end_x = g->start_x + dx / d * reach;
    g->end_z = g->start_z + dz / d * reach;
  }
}

void editor_gradient_release(void) {
  const Gradient *g = editor_gradient_selected();
  if (!g || editor_state.drag == EDITOR_DRAG_NONE) return;
  // Its two points span the length it was dragged to.
  if (editor_gradient_is_flat(g)) editor_gradient_flatten();
}

void editor_gradient_pick_point(void) {
  Gradient *g = editor_gradient_selected();
  if (!g) return;
  float t, h;
  mouse_profile(g, &t, &h);
  float r = editor_marker_size() / 2;
  int n = gradient_point_count(g);
  const GradientPoint *p = gradient_points(g);
  for (int i = 0; i < n; i++) {
    if (within(t, h, p[i].t, p[i].height, r)) {
      editor_state.selected_point = i;
      editor_state.drag = EDITOR_DRAG_BODY;
      show_segment_type(g, i);
      return;
    }
  }
  editor_state.drag = EDITOR_DRAG_NONE;
  for (int i = 1; i < n; i++) {
    if (!(p[i - 1].t < t && t < p[i].t)) continue;
    if (gradient_insert_point(g, i, GradientPoint{t, h}, gradient_types(g)[i - 1])) {
      editor_state.selected_point = i;
      editor_state.drag = EDITOR_DRAG_BODY;
      show_segment_type(g, i);
    }
    return;
  }
}

void editor_profile_point_drag(void) {
  Gradient *g = editor_gradient_selected();
  int e = editor_state.selected_point;
  int n = g ? gradient_point_count(g) : 0;
  if (editor_state.drag != EDITOR_DRAG_BODY || e < 0 || e >= n) return;
  float t, h;
  mouse_profile(g, &t, &h);
  float step = (float)editor_granularity.value;
  if (step > 0) {
    t = floorf(t / step + 0.5f) * step;
    h = floorf(h / step + 0.5f) * step;
  }
  GradientPoint *p = gradient_points(g);
  // The ends hold the profile's span: they only move up and down.
  if (e == 0 || e == n - 1) {
    p[e].height = h;
    return;
  }
  if (p[e - 1].t < t && t < p[e + 1].t) {
    p[e] = GradientPoint{t, h};
    return;
  }
  // Dragged past a neighbour, the point is gone.
  gradient_remove_point(g, e);
  editor_state.drag = EDITOR_DRAG_NONE;
  editor_state.selected_point = -1;
}
