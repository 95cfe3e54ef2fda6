// One frame of rabbithill with 20 bikes at 1024x768 from the chase camera,
// and its parts alone: terrain, bikes and riders, statues, billboards. Needs
// a display (Xvfb with llvmpipe); without one every case is skipped. The
// frame's target is 60 a second.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "app/track_scan.h"
#include "bench/game_folder.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "gfx/gl_extensions.h"
#include "platform/vorl_input.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/bike_draw.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/camera_state.h"
#include "render/chase_camera.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/terrain_pass.h"
#include "render/world.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kBikes = 20;
const float kChaseCenter[3] = {0, 2.52f, 0.52f};
const char *folders[] = {"rabbithill"};
VorlWindow *window = nullptr;

// The window and a settled 20-bike start, made once for every case.
bool set_up(void) {
  static bool tried = false;
  if (tried) return window != nullptr;
  tried = true;
  bench_use_game_folder();
  window = vorl_gl_open("Dorvane bench", kWidth, kHeight, 24, 0, 16, 0, 0);
  if (!window) return false;
  for (int tries = 0; tries < 160 && !vorl_begin_frame(window); tries++) vorl_sleep(0, 62500);
  gl_probe_extensions();
  render_init();
  track_folders = folders;
  track_count = 1;
  physics_world_create();
  track_object_grid_startup();
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < kBikes; i++) lineup[i] = 2;
  session_start(lineup, 0, 0, 0, 3, 0);
  for (int i = 0; i < 256; i++) race_step();
  return true;
}

// Draws the whole frame once, which leaves the chase camera's view in
// camera_state for the parts.
void draw_frame(void) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_set_projection(kWidth, kHeight, 90);
  ChaseOrbit orbit = {0, 10, 5};
  camera_chase(riders[0]->bodies[BODY_CHASSIS], kChaseCenter, 1, &orbit);
}

// The world transform of the last frame, for drawing one part of it.
void enter_view(void) {
  float rotation[9], view[16];
  for (int i = 0; i < 9; i++) rotation[i] = camera_state.rotation[i / 3][i % 3];
  render_set_projection(kWidth, kHeight, 90);
  render_view_matrix(rotation, view);
  glLoadMatrixf(view);
  const float *eye = camera_state.position;
  glTranslatef(-eye[0], -eye[1], -eye[2]);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
}

void run(benchmark::State &state, void (*part)(void)) {
  if (!set_up()) {
    state.SkipWithError("no display");
    return;
  }
  draw_frame();
  for (auto _ : state) {
    if (part) {
      enter_view();
      part();
    } else {
      draw_frame();
    }
    glFinish();
  }
}

void bikes(void) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot]) render_draw_bike_and_rider(riders[slot], BIKE_VIEW_OUTSIDE, camera_state.position);
  }
}
void statues(void) { render_draw_statues(camera_state.position); }
void billboards(void) {
  float rotation[9];
  for (int i = 0; i < 9; i++) rotation[i] = camera_state.rotation[i / 3][i % 3];
  render_draw_billboards(camera_state.position, rotation);
}

void BM_Frame(benchmark::State &state) { run(state, nullptr); }
void BM_Terrain(benchmark::State &state) { run(state, render_terrain); }
void BM_BikesAndRiders(benchmark::State &state) { run(state, bikes); }
void BM_Statues(benchmark::State &state) { run(state, statues); }
void BM_Billboards(benchmark::State &state) { run(state, billboards); }
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BikesAndRiders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Billboards)->Unit(benchmark::kMillisecond);

}  // namespace
