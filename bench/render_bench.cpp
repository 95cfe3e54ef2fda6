// The frame the game draws: rabbithill at 1024x768 with 20 and 40 robots
// thirty seconds into the race, seen from the chase camera and from the
// viewed rider's bike, with the player's default drawing settings (shader
// programs where the driver has them), the world, bikes and riders, HUD and
// overlays, and the swap. Beside each, its floor: the same triangles,
// textures and state drawn from one static vertex buffer, one draw per run
// of a texture and state (bench/frame_floor.h). Then the frame's parts
// alone, a cleared frame shown (the present's own cost), and passes of the
// frame loop, each a frame and the race's steps that follow it. Needs a
// display (Xvfb with llvmpipe); without one every case is skipped. The
// frame's target is 120 a second with 40 bikes, the pass's 60.
//
// With DV_FRAME_PICTURES set to a folder, each frame case first writes its
// settled picture there as "<case>.png", so that two builds' pictures can be
// compared (scripts/frame-bench.sh --pictures and --compare).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "bench/frame_floor.h"
#include "bench/game_folder.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "core/worker_pool.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "platform/vorl_array.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/bike_draw.h"
#include "render/billboards.h"
#include "render/camera_state.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/terrain_pass.h"
#include "render/view_volume.h"
#include "render/world.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include "track/track.h"
#include "ui/hud.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kRaceSeconds = 30;
constexpr int kSettlingFrames = 400;
const char *folders[] = {"rabbithill"};
VorlWindow *window = nullptr;
MainLoopState loop;
int field = 0;          // robots in the running session
int settled_view = -1;  // the view whose terrain textures are all in

// The window, the game's drawing set-up, made once.
bool open_window(void) {
  static bool tried = false;
  if (tried) return window != nullptr;
  tried = true;
  bench_use_game_folder();
  settings_apply_graphics_preset(GRAPHICS_COMPATIBILITY);
  settings_compute_derived();
  window = vorl_gl_open("Dorvane bench", kWidth, kHeight, 24, 0, 16, 0, 0);
  if (!window) return false;
  for (int tries = 0; tries < 160 && !vorl_begin_frame(window); tries++) vorl_sleep(0, 62500);
  gl_probe_extensions();
  shaders_supported = gl_has_fragment_shader && gl_texture_units >= 4;
  fbo_supported = gl_has_fbo;
  shaders_active = use_shader_choice.index == 1 && shaders_supported ? shader_build_programs() : 0;
  terrain_shaders_wanted = render_texture_choice.index == 3 || render_texture_choice.index == 4 ? shaders_active : 0;
  render_init();
  hud_load_textures();
  vorl_end_frame(window);
  track_folders = folders;
  track_count = 1;
  physics_world_create();
  track_object_grid_startup();
  main_loop_defaults(&loop);
  loop.window = window;
  window_width = kWidth;
  window_height = kHeight;
  return true;
}

// A field of robots raced thirty seconds into the first lap, the first
// gate's rider viewed. Races repeat exactly, so every run sees the same frame.
bool open_field(benchmark::State &state, int robots) {
  if (!open_window()) {
    state.SkipWithError("no display");
    return false;
  }
  if (field == robots) return true;
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < robots; i++) lineup[i] = LINEUP_AUTOPILOT;
  // The roster is shuffled by the race clock: every field starts from the
  // clock of a game just opened, whichever field raced before it.
  sim_tick = 0;
  session_start(lineup, 0, 0, 0, 3, 0);
  for (int i = 0; i < kRaceSeconds * 128; i++) race_step();
  // Thirty seconds in, the start's console notices have long gone.
  console_clear();
  viewed_slot = 0;
  field = robots;
  settled_view = -1;
  return true;
}

void draw_picture(int view) {
  loop.view_mode = view;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame_loop_draw_picture(&loop);
}

// The terrain composes one texture a frame after the camera moves: every
// case measures the settled frame, once every one is in. Each settling
// frame is waited for, as the game's swap waits for its frame: frames drawn
// back to back unwaited pile up the software renderer's queue of frame
// parts to its limit, after which every part it starts waits until the part
// before it is filled, and every frame measured after would wait for its
// ground before its first bike, which no frame of the game does.
void settle(int view) {
  if (settled_view == view) return;
  for (int i = 0; i < kSettlingFrames; i++) {
    draw_picture(view);
    glFinish();
  }
  settled_view = view;
}

void write_picture(const std::string &name) {
  const char *folder = getenv("DV_FRAME_PICTURES");
  if (!folder || !*folder) return;
  std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string path = std::string(folder) + "/" + name + ".png";
  image_write_png_rgb(path.c_str(), pixels.data(), kWidth, kHeight);
}

// The processor time so far, in ms, of the software renderer's threads
// (named "llvmpipe-<n>"), which fill the frame while the main thread sets
// up the next part of it; 0 with a driver that has no such threads. Beside
// the main thread's own time (the benchmark's CPU column) it tells whether
// a frame waits for its set-up or for its filling.
double renderer_threads_ms(void) {
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  double total = 0;
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::string folder = std::string("/proc/self/task/") + task->d_name + "/";
    char name[32] = {};
    unsigned long long ns = 0;
    if (FILE *f = fopen((folder + "comm").c_str(), "r")) {
      if (!fgets(name, sizeof name, f)) name[0] = 0;
      fclose(f);
    }
    if (strncmp(name, "llvmpipe-", 9) != 0) continue;
    if (FILE *f = fopen((folder + "schedstat").c_str(), "r")) {
      if (fscanf(f, "%llu", &ns) == 1) total += (double)ns / 1e6;
      fclose(f);
    }
  }
  closedir(tasks);
  return total;
}

// Frames a second, and the renderer's threads' processor time a frame since
// `renderer_ms` was read at the start of the measured frames.
void count_frame(benchmark::State &state, double renderer_ms) {
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  if (state.iterations() > 0) {
    state.counters["renderer_ms"] = (renderer_threads_ms() - renderer_ms) / (double)state.iterations();
  }
}

void show(void) {
  vorl_end_frame(window);
  vorl_begin_frame(window);
}

void BM_Frame(benchmark::State &state, int view, const char *name) {
  int robots = (int)state.range(0);
  if (!open_field(state, robots)) return;
  vorl_begin_frame(window);
  settle(view);
  write_picture(std::string(name) + "-" + std::to_string(robots));
  show();
  double renderer_ms = renderer_threads_ms();
  for (auto _ : state) {
    draw_picture(view);
    show();
  }
  vorl_end_frame(window);
  count_frame(state, renderer_ms);
}

// The frame recorded once, then its floor drawn and shown each time.
void BM_FrameFloor(benchmark::State &state, int view) {
  if (!open_field(state, (int)state.range(0))) return;
  vorl_begin_frame(window);
  for (int i = 0; i < MAX_RIDERS; i++) {
    const RiderRecord *r = riders[i];
    if (!r) continue;
    for (const ModelMesh *m : {r->frame_model, r->fork_upper_model, r->fork_lower_model, r->swingarm_model,
                               r->front_wheel_model, r->rear_wheel_model, r->head_model, r->body_model,
                               r->body_fp_model, r->side_plates_model, r->front_plate_model, r->rider_plate_model}) {
      frame_floor_know_model(m);
    }
  }
  for (int i = 0; i < track_statues.count; i++)
    frame_floor_know_model(vorl_array_items<Statue>(&track_statues)[i].model);
  settle(view);
  frame_floor_record_begin();
  draw_picture(view);
  frame_floor_record_end();
  FrameFloorCounts counts = frame_floor_counts();
  show();
  double renderer_ms = renderer_threads_ms();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frame_floor_draw();
    show();
  }
  vorl_end_frame(window);
  count_frame(state, renderer_ms);
  state.counters["triangles"] = counts.triangles;
  state.counters["vertices"] = counts.vertices;
  state.counters["draws"] = counts.draws;
  state.counters["game_draws"] = counts.records;
}

// A cleared frame shown: what the window's present costs every frame.
void BM_ClearAndShow(benchmark::State &state) {
  if (!open_field(state, (int)state.range(0))) return;
  vorl_begin_frame(window);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    show();
  }
  vorl_end_frame(window);
}

// A pass of the game's frame loop with the rate locked at 60: the frame
// drawn and ended, then the race's steps for a sixtieth of a second, run as
// the frame loop runs them (its step pool's workers asleep between runs)
// while the driver's threads fill the frame. The race goes on from pass to
// pass, as in the game, so the next case races its field afresh.
void BM_LoopPass(benchmark::State &state, int view) {
  int robots = (int)state.range(0);
  if (!open_field(state, robots)) return;
  vorl_begin_frame(window);
  settle(view);
  long steps = 0;
  worker_pool_set_watching(0);
  double renderer_ms = renderer_threads_ms();
  for (auto _ : state) {
    draw_picture(view);
    vorl_end_frame(window);
    steps += frame_run_steps(&loop, 1.0 / 60, vorl_time_seconds(), [](MainLoopState *, double) { race_step(); });
    vorl_begin_frame(window);
  }
  worker_pool_set_watching(1);
  vorl_end_frame(window);
  field = 0;
  count_frame(state, renderer_ms);
  state.counters["steps"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
}

// One part of the last frame of a view, in its world transform.
void enter_view(void) {
  float rotation[9], view[16];
  for (int i = 0; i < 9; i++) rotation[i] = camera_state.rotation[i / 3][i % 3];
  render_set_projection(kWidth, kHeight, 90);
  render_view_matrix(rotation, view);
  glLoadMatrixf(view);
  const float *eye = camera_state.position;
  glTranslatef(-eye[0], -eye[1], -eye[2]);
  render_set_track_light();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  view_volume_set_frame(eye, rotation);
}

void BM_Part(benchmark::State &state, int view, void (*part)(void)) {
  if (!open_field(state, (int)state.range(0))) return;
  vorl_begin_frame(window);
  settle(view);
  for (auto _ : state) {
    enter_view();
    model_vertices_drawn = 0;
    terrain->fan_vertices_drawn = 0;
    part();
    glFinish();
  }
  render_view_volume.active = 0;
  vorl_end_frame(window);
  // What the part sent the driver, to tell vertex work from fill.
  if (model_vertices_drawn > 0) state.counters["model_vertices"] = model_vertices_drawn;
  if (terrain->fan_vertices_drawn > 0) state.counters["ground_vertices"] = terrain->fan_vertices_drawn;
}

// On the bike the viewed rider's own bike is seen as its rider sees it.
void bikes(void) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    bool own = slot == viewed_slot && loop.view_mode == VIEW_ON_BIKE;
    if (riders[slot]) {
      render_draw_bike_and_rider(riders[slot], own ? BIKE_VIEW_FIRST_PERSON : BIKE_VIEW_OUTSIDE, camera_state.position);
    }
  }
  if (shaders_active) shader_use(SHADER_FIXED);
}
void statues(void) { render_draw_statues(camera_state.position); }
void billboards(void) {
  float rotation[9];
  for (int i = 0; i < 9; i++) rotation[i] = camera_state.rotation[i / 3][i % 3];
  render_draw_billboards(camera_state.position, rotation);
}
void hud(void) {
  glLoadIdentity();
  hud_draw(viewed_slot);
  hud_draw_overlays(viewed_slot);
}

// Each field's cases together, so that the field is raced once.
[[maybe_unused]] const bool registered = [] {
  for (int robots : {20, 40}) {
    auto frame = [](const char *name, int view) {
      return benchmark::RegisterBenchmark(name, [=](benchmark::State &s) { BM_Frame(s, view, name + 3); });
    };
    auto floor = [](const char *name, int view) {
      return benchmark::RegisterBenchmark(name, [=](benchmark::State &s) { BM_FrameFloor(s, view); });
    };
    auto part = [](const char *name, void (*draw)(void), int view = VIEW_CHASE) {
      return benchmark::RegisterBenchmark(name, [=](benchmark::State &s) { BM_Part(s, view, draw); });
    };
    for (benchmark::internal::Benchmark *b :
         {frame("BM_FrameChase", VIEW_CHASE), floor("BM_FrameChaseFloor", VIEW_CHASE),
          frame("BM_FrameOnBike", VIEW_ON_BIKE), floor("BM_FrameOnBikeFloor", VIEW_ON_BIKE),
          part("BM_Terrain", render_terrain), part("BM_BikesAndRiders", bikes), part("BM_Statues", statues),
          part("BM_Billboards", billboards), part("BM_Hud", hud),
          part("BM_TerrainOnBike", render_terrain, VIEW_ON_BIKE), part("BM_BikesAndRidersOnBike", bikes, VIEW_ON_BIKE),
          part("BM_StatuesOnBike", statues, VIEW_ON_BIKE), part("BM_BillboardsOnBike", billboards, VIEW_ON_BIKE),
          benchmark::RegisterBenchmark("BM_ClearAndShow", BM_ClearAndShow),
          benchmark::RegisterBenchmark("BM_LoopPassChase", [](benchmark::State &s) { BM_LoopPass(s, VIEW_CHASE); }),
          benchmark::RegisterBenchmark("BM_LoopPassOnBike",
                                       [](benchmark::State &s) { BM_LoopPass(s, VIEW_ON_BIKE); })}) {
      // The driver's threads draw the picture: the wall clock is the measure.
      b->ArgName("riders")->Arg(robots)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
