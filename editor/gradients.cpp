// Making and reshaping gradients from the panel: a new one at the view's
// centre, a flat profile, a copy beside the selected one, and a profile
// sampled from the ground under its line.
#include <cmath>

#include "core/console.h"
#include "editor/editor.h"
#include "editor/gradient_points.h"
#include "terrain/terrain.h"

namespace {

// How far a new gradient reaches along +x, and how far a copy sits beside
// its original.
constexpr float NEW_GRADIENT_LENGTH = 50;
constexpr float COPY_OFFSET = 10;
// Below this a sampled point lies on the line through its neighbours.
constexpr float ON_LINE = 1.0f / 1024;
// Below this a point between two curves adds nothing worth keeping.
constexpr float ON_CURVE = 0.0625f;

// |height at point i - the straight line between its neighbours there|.
float line_gap(const GradientPoint *p, int i) {
  float span = p[i + 1].t - p[i - 1].t;
  float f = span > 0 ? (p[i].t - p[i - 1].t) / span : 0;
  return fabsf(p[i].height - (p[i - 1].height + (p[i + 1].height - p[i - 1].height) * f));
}

// Sampled ground has a point every cell: keep only those that shape it.
void simplify_profile(Gradient *g) {
  for (int i = gradient_point_count(g) - 2; i >= 1; i--) {
    if (line_gap(gradient_points(g), i) < ON_LINE) {
      gradient_remove_point(g, i);
      gradient_types(g)[i - 1] = EDITOR_SEGMENT_LINE;
    }
  }
  for (int i = gradient_point_count(g) - 2; i >= 1; i--) {
    const uint8_t *types = gradient_types(g);
    if (types[i - 1] == EDITOR_SEGMENT_CURVE && types[i] == EDITOR_SEGMENT_CURVE &&
        line_gap(gradient_points(g), i) < ON_CURVE) {
      gradient_remove_point(g, i);
    }
  }
}

void gradient_free_lists(Gradient *g) {
  vorl_array_free(&g->points);
  vorl_array_free(&g->segment_types);
}

}  // namespace

void editor_gradient_new(void) {
  if (!editor_state.terrain) return;
  GrowableArray *list = &editor_state.gradients;
  if (list->capacity <= 0 && !vorl_array_create(list, sizeof(Gradient), EDITOR_GRADIENT_CAPACITY)) return;
  Gradient g{};
  editor_screen_to_world(window_width / 2, window_height / 2, &g.start_x, &g.start_z);
  g.end_x = g.start_x + NEW_GRADIENT_LENGTH;
  g.end_z = g.start_z;
  // A list without a block takes no points; the gradient is still there to
  // place, and reads as flat ground.
  vorl_array_create(&g.points, sizeof(GradientPoint), EDITOR_GRADIENT_CAPACITY);
  vorl_array_create(&g.segment_types, 1, EDITOR_GRADIENT_CAPACITY);
  if (!vorl_array_push(list, &g)) {
    gradient_free_lists(&g);
    console_message("No memory for another gradient");
    return;
  }
  editor_state.selected_gradient = list->count - 1;
  editor_gradient_flatten();
}

void editor_gradient_flatten(void) {
  Gradient *g = editor_gradient_selected();
  if (!g) return;
  gradient_clear_points(g);
  gradient_append_point(g, GradientPoint{0, 0}, EDITOR_SEGMENT_LINE);
  gradient_append_point(g, GradientPoint{gradient_length(g), 0}, EDITOR_SEGMENT_LINE);
  editor_state.selected_point = -1;
}

void editor_gradient_copy(void) {
  int source = editor_state.selected_gradient;
  if (!editor_gradient_selected()) return;
  int before = editor_state.gradients.count;
  editor_gradient_new();
  if (editor_state.gradients.count == before) return;
  // The new gradient may have moved the list: take both records afresh.
  Gradient *all = vorl_array_items<Gradient>(&editor_state.gradients);
  const Gradient *g = all + source;
  Gradient *copy = all + editor_state.gradients.count - 1;
  // Beside the original, to its right; one of no length has no right, so it
  // goes where a new gradient's right is.
  float ux, uz;
  gradient_direction(g, &ux, &uz);
  if (ux == 0 && uz == 0) ux = 1;
  copy->start_x = g->start_x + COPY_OFFSET * uz;
  copy->start_z = g->start_z - COPY_OFFSET * ux;
  copy->end_x = g->end_x + COPY_OFFSET * uz;
  copy->end_z = g->end_z - COPY_OFFSET * ux;
  gradient_clear_points(copy);
  int n = gradient_point_count(g);
  for (int i = 0; i < n; i++) gradient_append_point(copy, gradient_points(g)[i], gradient_types(g)[i]);
}

void editor_gradient_set_from_terrain(void) {
  Gradient *g = editor_gradient_selected();
  const Terrain *t = editor_state.terrain;
  if (!g || !t) return;
  gradient_clear_points(g);
  float length = gradient_length(g);
  if (length > 0 && std::isfinite(length)) {
    float ux, uz;
    gradient_direction(g, &ux, &uz);
    // A point a cell, as far as a line across the whole field needs; a line
    // reaching further off the field ends in one long segment.
    int most = 4 * t->vertices_per_side;
    for (int k = 0; k < most; k++) {
      float s = (float)k * t->cell_size;
      if (!(s < length)) break;
      float h = editor_reference_height_at(t, t->levels, g->start_x + s * ux, g->start_z + s * uz);
      gradient_append_point(g, GradientPoint{s, h}, EDITOR_SEGMENT_CURVE);
    }
    float h = editor_reference_height_at(t, t->levels, g->end_x, g->end_z);
    gradient_append_point(g, GradientPoint{length, h}, EDITOR_SEGMENT_CURVE);
    simplify_profile(g);
  }
  editor_state.selected_point = -1;
}

void editor_gradient_set_segment_type(int type) {
  Gradient *g = editor_gradient_selected();
  int p = editor_state.selected_point;
  if (!g || p < 0 || p >= gradient_point_count(g)) return;
  gradient_types(g)[p] = type == EDITOR_SEGMENT_CURVE ? EDITOR_SEGMENT_CURVE : EDITOR_SEGMENT_LINE;
}

void editor_gradients_free(void) {
  Gradient *all = vorl_array_items<Gradient>(&editor_state.gradients);
  for (int i = 0; i < editor_state.gradients.count; i++) gradient_free_lists(&all[i]);
  vorl_array_free(&editor_state.gradients);
  editor_state.selected_gradient = -1;
  editor_state.selected_point = -1;
}
