// The race step with 40 bikes on the sample track, and how much of it the
// physics library's world step takes.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <cstdlib>

#include "app/session.h"
#include "app/track_scan.h"
#include "bike/physics_world.h"
#include "core/fs.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

double world_step_seconds = 0;

// Takes the place of race_world_step while the benchmark measures: it makes the same dWorldStep
// call and adds its wall time to world_step_seconds.
void timed_world_step(dWorldID world, dReal step) {
  auto start = std::chrono::steady_clock::now();
  dWorldStep(world, step);
  world_step_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const char *folders[] = {"rabbithill"};

void BM_RaceStepFortyBikes(benchmark::State &state) {
  setenv("DV_HOME", DV_GAME_DIR, 1);
  fs_reset_for_tests();
  track_folders = folders;
  track_count = 1;
  physics_world_create();
  track_object_grid_startup();
  // Slots past the fortieth stay zero.
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < 40; i++) lineup[i] = 2;
  session_start(lineup, 0, 0, 0, 3, 0);
  // Settled on the line, as a real start finds them.
  for (int i = 0; i < 256; i++) race_step();
  // Swapped in only after the settling steps, so that neither they nor the session's start count
  // towards the world step's time.
  void (*plain_step)(dWorldID, dReal) = race_world_step;
  race_world_step = timed_world_step;
  world_step_seconds = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) race_step();
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["world_step_share"] = total > 0 ? world_step_seconds / total : 0;
  // Already divided by the iterations, so it is reported as it stands: 0.5 s over 2000 steps gives
  // 250.
  state.counters["world_step_us"] = benchmark::Counter(world_step_seconds * 1e6 / (double)state.iterations(),
                                                       benchmark::Counter::kDefaults);
  race_world_step = plain_step;
  session_end();
}
// The count is fixed because every iteration moves the same race on: another count would measure
// another stretch of it.
BENCHMARK(BM_RaceStepFortyBikes)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
