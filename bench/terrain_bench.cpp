// The height query runs for every wheel, foot, particle and camera each
// step; loading the sample track is what a session start waits for.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/game_folder.h"
#include "core/fs.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"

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

}  // namespace
