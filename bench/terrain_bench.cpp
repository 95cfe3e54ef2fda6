// The height query runs for every wheel, foot, particle and camera each
// step; loading the sample track is what a session start waits for.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/game_folder.h"
#include "core/fs.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

namespace {

void BM_TerrainHeightAt(benchmark::State &state) {
  bench_use_game_folder();
  if (!terrain_load(terrain, "@rabbithill", 1)) {
    state.SkipWithError("rabbithill did not load");
    return;
  }
  // A walk over the field that visits both cell parities and every triangle.
  float x = 3.1f, z = 7.9f, sum = 0;
  for (auto _ : state) {
    sum += terrain_height_at(terrain, x, z);
    x += 1.37f;
    z += 0.73f;
    if (x > 1020) x -= 1017;
    if (z > 1020) z -= 1017;
  }
  benchmark::DoNotOptimize(sum);
  terrain_free(terrain);
}
BENCHMARK(BM_TerrainHeightAt);

void BM_LoadRabbithill(benchmark::State &state) {
  bench_use_game_folder();
  for (auto _ : state) {
    if (!terrain_load(terrain, "@rabbithill", 1)) {
      state.SkipWithError("rabbithill did not load");
      break;
    }
    terrain_free(terrain);
  }
  textures_reset_for_tests();
}
BENCHMARK(BM_LoadRabbithill)->Unit(benchmark::kMillisecond);

// A whole error pass, as after every rut once the sliced passes add up.
void BM_LodErrorPass(benchmark::State &state) {
  bench_use_game_folder();
  if (!terrain_load(terrain, "@rabbithill", 1)) {
    state.SkipWithError("rabbithill did not load");
    return;
  }
  for (auto _ : state) {
    terrain->deform_count++;
    benchmark::DoNotOptimize(terrain_compute_lod_errors(terrain, 2147483647));
  }
  terrain_free(terrain);
  textures_reset_for_tests();
}
BENCHMARK(BM_LodErrorPass)->Unit(benchmark::kMillisecond);

void count_fan(Terrain *, int, int, int, int, int count, void *context) { *(int *)context += count; }

// The per-frame selection and fan walk from above the start, looking along
// the track: what terrain_draw spends besides GL.
void BM_LodSelectAndWalk(benchmark::State &state) {
  bench_use_game_folder();
  if (!terrain_load(terrain, "@rabbithill", 1)) {
    state.SkipWithError("rabbithill did not load");
    return;
  }
  const float eye[3] = {512, 0, 300}, view[3] = {0.6f, -0.3f, 0.74f};
  for (int i = 0; i < 3; i++) terrain->camera_position[i] = eye[i], terrain->view_direction[i] = view[i];
  terrain->camera_position[1] = terrain_height_at(terrain, eye[0], eye[2]) + 6;
  int vertices = 0;
  for (auto _ : state) {
    terrain_select_frame(terrain);
    terrain_walk_fans(terrain, count_fan, &vertices);
  }
  benchmark::DoNotOptimize(vertices);
  state.counters["fan_vertices"] = terrain->fan_vertices_drawn;
  terrain_free(terrain);
  textures_reset_for_tests();
}
BENCHMARK(BM_LodSelectAndWalk);

}  // namespace
