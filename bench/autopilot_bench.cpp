// The race step with 40 autopilot riders racing on rabbithill, and the
// autopilot's own share of it: the drive calls of the same 40 riders; and
// the line plan a rider's pick of its next line searches.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/session.h"
#include "app/track_scan.h"
#include "autopilot/autopilot.h"
#include "autopilot/line_plan.h"
#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "core/fs.h"
#include "core/mt.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"

namespace {

const int kRiders = 40;

void start_race(void) {
  static bool ready = false;
  if (!ready) {
    setenv("DV_HOME", DV_GAME_DIR, 1);
    char home[] = "/tmp/autopilot-bench-XXXXXX";
    if (mkdtemp(home)) {
      setenv("HOME", home, 1);
      setenv("XDG_DATA_HOME", home, 1);
    }
    terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    physics_world_create();
    track_object_grid_startup();
    track_scan();
    track_choice.index = track_find("rabbithill");
    ready = true;
  }
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < kRiders; i++) lineup[i] = LINEUP_AUTOPILOT;
  mt_seed(99);
  session_start(lineup, 0, 0, 0, 3, 0);
  // Into the race: past the gate drop and the launch.
  while (sim_tick < race_start_tick + 128 * 3) race_step();
}

void BM_RaceStepWithAutopilots(benchmark::State &state) {
  start_race();
  for (auto _ : state) race_step();
}
BENCHMARK(BM_RaceStepWithAutopilots)->Unit(benchmark::kMicrosecond);

void BM_AutopilotShareOfTheStep(benchmark::State &state) {
  start_race();
  for (auto _ : state) {
    for (int slot = 0; slot < kRiders; slot++) {
      if (riders[slot] && rider_kinds[slot] == RIDER_AUTOPILOT) autopilot_drive(riders[slot]);
    }
    state.PauseTiming();
    race_step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutopilotShareOfTheStep)->Unit(benchmark::kMicrosecond);

// The eight-section look-ahead of one pick, from every section of the lap
// in turn, in the close-racing mode.
void BM_LinePlanLookAhead(benchmark::State &state) {
  start_race();
  static unsigned char pred[7 * LINE_SLOTS * LINE_SLOTS];
  static int cost[LINE_SLOTS][LINE_SLOTS];
  int sections = line_table_rows();
  if (sections <= 0) {
    state.SkipWithError("no line table");
    return;
  }
  int s = 0;
  for (auto _ : state) {
    autopilot_plan_sections(pred, cost, s, 8, 1);
    benchmark::DoNotOptimize(cost);
    s = (s + 1) % sections;
  }
}
BENCHMARK(BM_LinePlanLookAhead)->Unit(benchmark::kMicrosecond);

}  // namespace
