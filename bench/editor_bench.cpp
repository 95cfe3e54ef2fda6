// A brush stroke in the editor: the applications along the mouse's path,
// each rebaking the light under it, then the stale low-detail shading sent
// on as the frame loop does. Without a GL context the pieces have no
// texture, so the upload is the copy into the terrain's scratch block.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "tests/common/test_terrain.h"

namespace {

constexpr int STROKE_APPLICATIONS = 8;
constexpr float STROKE_STEP = 20;  // feet between applications

// 1025 x 1025 vertices of one-foot cells, gently rolling.
Terrain *stroke_terrain(void) {
  Terrain *t = test_terrain_make(9, 1, [](float x, float z) { return 0.01f * x + 0.02f * z; });
  size_t count = (size_t)t->vertices_per_side * t->vertices_per_side;
  t->shading = static_cast<uint8_t *>(calloc(count * 3, 1));
  t->shadows = static_cast<uint8_t *>(calloc(count, 1));
  t->render_method = 3;
  t->low_detail_count = ((t->vertices_per_side - 1) / 128 + 2) / 3;
  int pieces = t->low_detail_count * t->low_detail_count;
  t->low_detail_textures = static_cast<int *>(calloc((size_t)pieces, sizeof(int)));
  t->low_detail_dirty = static_cast<uint8_t *>(calloc((size_t)(pieces + 7) / 8, 1));
  return t;
}

void BM_EditorBrushStroke(benchmark::State &state) {
  Terrain *t = stroke_terrain();
  size_t count = (size_t)t->vertices_per_side * t->vertices_per_side;
  editor_state = EditorState{};
  editor_state.terrain = t;
  editor_state.reference_heights = static_cast<float *>(malloc(sizeof(float) * count));
  memcpy(editor_state.reference_heights, t->heights, sizeof(float) * count);
  editor_state.selected_gradient = -1;
  editor_widgets_reset();
  editor_state.mode = (int)state.range(0);
  editor_strength.value = state.range(1);
  window_width = 800;
  window_height = 600;
  pointer_x = window_width / 2;
  pointer_y = window_height / 2;
  for (auto _ : state) {
    // Each stroke starts from the snapshot's ground, as after a release.
    state.PauseTiming();
    memcpy(t->heights, editor_state.reference_heights, sizeof(float) * count);
    state.ResumeTiming();
    for (int i = 0; i < STROKE_APPLICATIONS; i++) {
      editor_state.view_centre_x = 400 + STROKE_STEP * (float)i;
      editor_state.view_centre_z = 500 + 0.5f * STROKE_STEP * (float)i;
      editor_brush_apply();
    }
    terrain_upload_dirty_shading(t, 0);
  }
  benchmark::DoNotOptimize(t->heights[500 * t->vertices_per_side + 450]);
  free(editor_state.reference_heights);
  editor_state = EditorState{};
  free(t->shading);
  free(t->shadows);
  free(t->low_detail_textures);
  free(t->low_detail_dirty);
  test_terrain_free(t);
}
// Raise at the default strength; Smooth at the widest disc the Strength
// slider reaches (32 cells).
BENCHMARK(BM_EditorBrushStroke)->Args({EDITOR_RAISE, 3})->Args({EDITOR_SMOOTH, 5})->Unit(benchmark::kMillisecond);

}  // namespace
