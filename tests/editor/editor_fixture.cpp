/*
 * Sets up and tears down an editor session over a terrain made in memory. make_terrain comes
 * first: it releases any earlier session, fills the global editor_state around the new ground and
 * ends by aiming at its middle. The other helpers then work on that terrain and state, and
 * TearDown releases both before the base class finishes.
 */
#include "tests/editor/editor_fixture.h"

#include <cstdlib>
#include <cstring>

#include "tests/common/test_terrain.h"

void EditorFixture::make_terrain(int levels, float cell_size, const std::function<float(float, float)> &height_at) {
  release();
  t = test_terrain_make(levels, cell_size, height_at);
  size_t count = (size_t)t->vertices_per_side * (size_t)t->vertices_per_side;
  t->shading = static_cast<uint8_t *>(calloc(count * 3, 1));
  t->shadows = static_cast<uint8_t *>(calloc(count, 1));
  // Starting from a real height rather than 0 keeps the range right on ground that lies wholly
  // above or below 0.
  t->max_height = t->min_height = t->heights[0];
  for (size_t v = 0; v < count; v++) {
    if (t->heights[v] > t->max_height) t->max_height = t->heights[v];
    if (t->heights[v] < t->min_height) t->min_height = t->heights[v];
  }
  editor_state = EditorState{};
  editor_state.terrain = t;
  editor_state.reference_heights = static_cast<float *>(malloc(sizeof(float) * count));
  editor_state.selected_gradient = -1;
  editor_state.selected_point = -1;
  editor_state.status = "OK";
  vorl_array_create(&editor_state.gradients, sizeof(Gradient), EDITOR_GRADIENT_CAPACITY);
  take_reference();
  editor_widgets_reset();
  editor_zoom.value = 0;
  window_width = 800;
  window_height = 600;
  // Needs the window size set above, since aim puts the pointer at its middle, here (400, 300).
  aim(t->extent / 2, t->extent / 2);
}

void EditorFixture::take_reference() {
  size_t count = (size_t)t->vertices_per_side * (size_t)t->vertices_per_side;
  memcpy(editor_state.reference_heights, t->heights, sizeof(float) * count);
}

void EditorFixture::aim(float x, float z) {
  editor_state.view_centre_x = x;
  editor_state.view_centre_z = z;
  pointer_x = window_width / 2;
  pointer_y = window_height / 2;
}

Gradient *EditorFixture::add_gradient(float sx, float sz, float ex, float ez,
                                      std::initializer_list<GradientPoint> points, std::initializer_list<int> types) {
  editor_gradient_new();
  Gradient *g = editor_gradient_selected();
  g->start_x = sx;
  g->start_z = sz;
  g->end_x = ex;
  g->end_z = ez;
  // Drop whatever points a new gradient starts with, so the profile is exactly the given one.
  g->points.count = 0;
  g->segment_types.count = 0;
  for (const GradientPoint &p : points) vorl_array_push(&g->points, &p);
  for (int type : types) {
    uint8_t byte = (uint8_t)type;
    vorl_array_push(&g->segment_types, &byte);
  }
  return g;
}

void EditorFixture::TearDown() {
  release();
  TempHome::TearDown();
}

void EditorFixture::release() {
  editor_gradients_free();
  free(editor_state.reference_heights);
  editor_state = EditorState{};
  // The first make_terrain of a case gets here with no terrain yet.
  if (!t) return;
  free(t->shading);
  free(t->shadows);
  test_terrain_free(t);
  t = nullptr;
}
