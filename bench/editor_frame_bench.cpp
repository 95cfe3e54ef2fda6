// An editor frame in the gradient modes over rabbithill, with an ordinary
// edinfo and with a hostile one of thousands of gradients, or of one
// gradient of thousands of points, written into the home copy of the track
// folder and read by the editor's own set-up. Needs a display (run under
// xvfb-run); without one the cases are skipped.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/game_folder.h"
#include "core/fs.h"
#include "editor/editor.h"
#include "gfx/font.h"
#include "gfx/texture.h"
#include "gfx/widget.h"
#include "render/projection.h"
#include "terrain/terrain.h"
#include "tests/common/gl_window.h"
#include "tests/common/terrain_gl_objects.h"
#include "track/track.h"

namespace {

constexpr int WINDOW_WIDTH = 1024, WINDOW_HEIGHT = 768;
constexpr float FOV_DEGREES = 90;
constexpr float GRADIENT_LENGTH = 50;
// The first frames build the terrain's textures around the mouse.
constexpr int SETTLING_FRAMES = 16;

// One window for the whole run, with the screen font; false when there is
// no display.
bool have_window() {
  static GlWindow *window = nullptr;
  static bool open = false;
  if (!window) {
    bench_use_game_folder();
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
    window = new GlWindow;
    open = window->open(WINDOW_WIDTH, WINDOW_HEIGHT);
    if (open) fonts_init();
  }
  return open;
}

// The home folder, a fresh one for the run, where the edinfo is written;
// removed when the program ends.
struct HomeFolder {
  std::string path;
  ~HomeFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

std::string home_folder() {
  static HomeFolder home;
  if (home.path.empty()) {
    char pattern[] = "/tmp/dorvane-bench-XXXXXX";
    if (!mkdtemp(pattern)) return home.path;
    home.path = pattern;
    setenv("HOME", pattern, 1);
    setenv("XDG_DATA_HOME", pattern, 1);
    fs_reset_for_tests();
  }
  return home.path;
}

// count gradients on a grid over the field, each a hill of three points,
// the last with points more points along it; the last one read stays
// selected.
void write_edinfo(const std::string &path, int count, int points, float extent) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE *out = fopen(path.c_str(), "w");
  if (!out) return;
  int side = 1;
  while (side * side < count) side++;
  float spacing = extent / (float)side;
  for (int i = 0; i < count; i++) {
    float x = spacing * ((float)(i % side) + 0.25f), z = spacing * ((float)(i / side) + 0.5f);
    fprintf(out, "add_gradient %f %f %f %f\n", x, z, x + GRADIENT_LENGTH, z);
    int n = i == count - 1 ? points : 3;
    for (int k = 0; k < n; k++) {
      float t = GRADIENT_LENGTH * (float)k / (float)(n - 1);
      fprintf(out, "add_point %d %f %f\n", k % 2, t, k % 2 ? 5.0f : 0.0f);
    }
  }
  fclose(out);
}

// range: mode, gradients, points of the selected one, zoom.
void BM_EditorGradientFrame(benchmark::State &state) {
  if (!have_window()) {
    state.SkipWithError("no display");
    return;
  }
  std::string home = home_folder();
  if (!terrain_load(terrain, "@rabbithill", 1)) {
    state.SkipWithError("rabbithill did not load");
    return;
  }
  gl_objects_give_textures(terrain);
  track_dir = "rabbithill";
  write_edinfo(home + "/Dorvane/rabbithill/edinfo", (int)state.range(1), (int)state.range(2), terrain->extent);
  editor_widgets_reset();
  editor_init(nullptr, terrain);
  editor_state.mode = (int)state.range(0);
  editor_zoom.value = (float)state.range(3);
  window_width = WINDOW_WIDTH, window_height = WINDOW_HEIGHT;
  pointer_x = WINDOW_WIDTH / 2, pointer_y = WINDOW_HEIGHT / 2;
  render_set_projection((float)WINDOW_WIDTH, (float)WINDOW_HEIGHT, FOV_DEGREES);
  // In Gradient Edit the selected gradient's first point, so its circle and
  // readouts are drawn too.
  editor_state.selected_point = 0;
  for (int i = 0; i < SETTLING_FRAMES; i++) editor_draw();
  glFinish();
  for (auto _ : state) {
    editor_draw();
    glFinish();
  }
  state.counters["gradients"] = (double)editor_state.gradients.count;
  editor_free();
  terrain_free(terrain);
  textures_reset_for_tests();
  track_dir = nullptr;
}
BENCHMARK(BM_EditorGradientFrame)
    ->ArgNames({"mode", "gradients", "points", "zoom"})
    // No gradients, then an ordinary file in each gradient mode.
    ->Args({EDITOR_GRADIENT_PLACEMENT, 0, 3, 0})
    ->Args({EDITOR_GRADIENT_PLACEMENT, 16, 3, 0})
    ->Args({EDITOR_GRADIENT_EDIT, 16, 3, 0})
    ->Args({EDITOR_GRADIENT_LINEAR_PAINT, 16, 3, 0})
    // Thousands of gradients, all in view and zoomed in on a few.
    ->Args({EDITOR_GRADIENT_PLACEMENT, 8192, 3, 0})
    ->Args({EDITOR_GRADIENT_EDIT, 8192, 3, 0})
    ->Args({EDITOR_GRADIENT_LINEAR_PAINT, 8192, 3, 0})
    ->Args({EDITOR_GRADIENT_PLACEMENT, 8192, 3, 3})
    ->Args({EDITOR_GRADIENT_PLACEMENT, 8192, 3, 6})
    // One gradient of three, thousands and tens of thousands of points,
    // edited.
    ->Args({EDITOR_GRADIENT_EDIT, 1, 3, 0})
    ->Args({EDITOR_GRADIENT_EDIT, 1, 8192, 0})
    ->Args({EDITOR_GRADIENT_EDIT, 1, 65536, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
