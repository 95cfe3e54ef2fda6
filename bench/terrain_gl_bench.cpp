// What the terrain costs a frame on the software renderer: one composited
// texture by each method, and a whole frame from the start gate (texture
// upkeep, selection, fans). Needs a display (run under xvfb-run).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/game_folder.h"
#include "gfx/span_blend.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/terrain_textures.h"
#include "tests/common/gl_window.h"
#include "tests/common/terrain_gl_objects.h"

namespace {

constexpr int VIEW = 512;
constexpr float START_X = 200, START_Z = 200;  // rabbithill's start gate

// One window for the whole run; false when there is no display.
bool have_window() {
  static GlWindow *window = nullptr;
  static bool open = false;
  if (!window) {
    window = new GlWindow;
    open = window->open(VIEW, VIEW);
  }
  return open;
}

bool open_track(benchmark::State &state) {
  bench_use_game_folder();
  setenv("VORL_OPTIONS", "[dinput:off]", 1);
  if (!have_window()) {
    state.SkipWithError("no display");
    return false;
  }
  cpu_has_mmx();
  if (!terrain_load(terrain, "@rabbithill", 1)) {
    state.SkipWithError("rabbithill did not load");
    return false;
  }
  gl_objects_give_textures(terrain);
  gl_objects_give_hardware(terrain);
  terrain->camera_position[0] = START_X, terrain->camera_position[2] = START_Z;
  terrain->camera_position[1] = terrain_height_at(terrain, START_X, START_Z) + 6;
  for (int frame = 0; frame < 200; frame++) terrain_update_textures(terrain);
  return true;
}

void close_track() {
  terrain_free(terrain);
  textures_reset_for_tests();
}

// One level-2 near texture (4 x 4 tiles) rebuilt by the method in range(0).
void BM_CompositeOneTexture(benchmark::State &state) {
  if (!open_track(state)) return;
  int method = (int)state.range(0);
  terrain->render_method = method;
  if (method != 1) {
    int v = terrain->low_detail_count;
    for (int e = 0; e < v * v; e++) terrain->low_detail_dirty[e >> 3] |= (uint8_t)(1 << (e & 7));
    terrain_upload_dirty_shading(terrain, 0);
  }
  for (auto _ : state) {
    terrain->near_stamps[2][1][1] = 1;
    terrain_update_textures(terrain);
    glFinish();
  }
  close_track();
}
BENCHMARK(BM_CompositeOneTexture)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A frame of terrain from six feet above the start gate, looking along the
// start straight a little downwards.
void BM_TerrainFrameFromStart(benchmark::State &state) {
  if (!open_track(state)) return;
  const float view[3] = {0.966f, -0.259f, 0};
  for (int i = 0; i < 3; i++) terrain->view_direction[i] = view[i];
  glViewport(0, 0, VIEW, VIEW);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 4000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(15, 1, 0, 0);
  glRotatef(90, 0, 1, 0);
  glTranslatef(-terrain->camera_position[0], -terrain->camera_position[1], -terrain->camera_position[2]);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain_update_textures(terrain);
    terrain_draw(terrain);
    glFinish();
  }
  state.counters["fan_vertices"] = terrain->fan_vertices_drawn;
  close_track();
}
BENCHMARK(BM_TerrainFrameFromStart)->Unit(benchmark::kMillisecond);

}  // namespace
