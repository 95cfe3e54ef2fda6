// Text is measured and laid out for every overlay line of every frame, and
// the HUD with a full console is the heaviest 2-D frame. The drawing cases
// need a display (run under Xvfb); without one they are skipped.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/game_folder.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "gfx/font.h"
#include "gfx/widget.h"
#include "platform/vorl_window.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "ui/hud.h"

namespace {

const char kConsoleLine[] =
    "\x1b[1;33m123\x1b[0m Rider Name of a fair length\tjoined the race \x1b[32m(ping 42)\x1b[0m and took the gate";

void load_fonts() {
  static bool done = false;
  if (done) return;
  bench_use_game_folder();
  fonts_init();
  done = true;
}

void BM_TextWidthConsoleLine(benchmark::State &state) {
  load_fonts();
  for (auto _ : state) benchmark::DoNotOptimize(text_width(kConsoleLine));
}
BENCHMARK(BM_TextWidthConsoleLine);

void BM_TextLayoutConsoleLine(benchmark::State &state) {
  load_fonts();
  TextQuad quads[256];
  for (auto _ : state) {
    TextPen pen;
    text_pen_start(&pen, 1, 1, 1, 1, kConsoleLine, TEXT_FOREGROUND);
    benchmark::DoNotOptimize(text_pen_quads(&pen, quads, 256));
  }
}
BENCHMARK(BM_TextLayoutConsoleLine);

// A window with the screen font, one rider with a body and a console ring
// full of lines, all visible.
struct HudScene {
  VorlWindow *window = nullptr;
  dWorldID world = nullptr;
  RiderRecord *rider = nullptr;
  bool open() {
    load_fonts();
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
    window = vorl_gl_open("Dorvane bench", 1024, 768, 0, 0, 16, 0, 0);
    if (!window) return false;
    // The font pixels were freed at load; a context exists now, so load again.
    fonts_reset_for_tests();
    fonts_init();
    window_width = 1024, window_height = 768;
    dInitODE2(0);
    world = dWorldCreate();
    rider = (RiderRecord *)calloc(1, sizeof(RiderRecord));
    rider->bodies[BODY_CHASSIS] = dBodyCreate(world);
    snprintf(rider->number, sizeof rider->number, "7");
    riders[0] = rider;
    running_order[0] = RunningOrderEntry{0, 0, 0};
    running_order_count = 1;
    sim_tick = 1000;
    for (int i = 0; i < CONSOLE_LINES; i++) console_message(kConsoleLine);
    return true;
  }
  ~HudScene() {
    riders[0] = nullptr;
    free(rider);
    if (world) dWorldDestroy(world);
    if (window) vorl_gl_close(window);
  }
};

void BM_HudDrawWithFullConsole(benchmark::State &state) {
  HudScene scene;
  if (!scene.open()) {
    state.SkipWithError("no display");
    return;
  }
  hud_settings = HudSettings{1, 1, 0, 0, 1, 0.02};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.25, 0.25, -0.1875, 0.1875, 0.25, 100);
  glMatrixMode(GL_MODELVIEW);
  for (auto _ : state) {
    console_visible = CONSOLE_LINES;
    glClear(GL_COLOR_BUFFER_BIT);
    hud_draw(0);
    hud_draw_overlays(0);
    glFinish();
  }
}
BENCHMARK(BM_HudDrawWithFullConsole)->Unit(benchmark::kMillisecond);

}  // namespace
