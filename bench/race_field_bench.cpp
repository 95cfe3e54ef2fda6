// Whole fields on rabbithill: 40 autopilot riders over one lap, with the
// share of each part of the step, and a demo of every slot played back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/session.h"
#include "app/track_scan.h"
#include "bench/game_folder.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/fs.h"
#include "race/demo.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

using Clock = std::chrono::steady_clock;

// The throwaway home folder; once it is set, open_track takes the set-up as done.
std::string home;

void open_track(void) {
  if (!home.empty()) return;
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
  char folder[] = "/tmp/race-field-bench-XXXXXX";
  if (mkdtemp(folder)) home = folder;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  bench_use_game_folder();
  terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
  physics_world_create();
  track_object_grid_startup();
  track_scan();
  track_choice.index = track_find("rabbithill");
}

// The recording is read from this path, and the widened demo is written back over it for playback.
std::string demo_path(void) { return home + "/Dorvane/demos/default.dvdemo"; }

// Time spent in each part of the step, as the race step reports entering
// them.
double part_seconds[RACE_PART_COUNT];
int current_part = RACE_PART_REST;
Clock::time_point part_start;

// Charges the time since the last call to the part being left, then makes the given part current.
// One clock reading ends the old part and starts the new, so no time falls between them: a part
// entered at 5 ms and left at 8 ms gains 3 ms.
void note_part(int part) {
  Clock::time_point now = Clock::now();
  part_seconds[current_part] += std::chrono::duration<double>(now - part_start).count();
  current_part = part;
  part_start = now;
}

bool someone_finished(void) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && riders[slot]->finished) return true;
  }
  return false;
}

// From the session's first step until the leader has ridden the one lap:
// the gate, the start bunch and the spread-out field all count.
void BM_RaceFortyAutopilots(benchmark::State &state) {
  open_track();
  long long steps = 0;
  double total = 0;
  for (auto _ : state) {
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < 40; i++) lineup[i] = LINEUP_AUTOPILOT;
    // The start depends on the race clock, so it is set to the same tick before each session.
    sim_tick = 7;
    session_start(lineup, 0, 0, 0, 1, 0);
    // Cleared and hooked up after session_start, which keeps the set-up out of the shares.
    for (double &s : part_seconds) s = 0;
    race_part_hook = note_part;
    Clock::time_point start = Clock::now();
    part_start = start;
    current_part = RACE_PART_REST;
    // Stops after 38400 steps, 300 seconds of racing, if nobody finishes. The finish check runs
    // inside the timed stretch, so its small cost is counted too.
    for (int step = 0; step < 128 * 300 && !results_final && !someone_finished(); step++) {
      race_step();
      steps++;
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    race_part_hook = nullptr;
  }
  double measured = 0;
  for (double s : part_seconds) measured += s;
  // Without any measured time or steps the divisions below have no meaning, so no counters are
  // reported.
  if (measured <= 0 || steps == 0) return;
  state.counters["us_per_step"] = total * 1e6 / (double)steps;
  state.counters["steps"] = (double)steps;
  // Simulated seconds for each real one: 100 seconds of racing stepped in 4 s gives 25.
  state.counters["real_time_factor"] = (double)steps * SIM_DT / total;
  // The names stand in the order of the part numbers that index part_seconds; the shares add up to
  // 1.
  const char *names[RACE_PART_COUNT] = {"collisions", "world_step", "autopilot", "bike_physics", "rest"};
  for (int p = 0; p < RACE_PART_COUNT; p++) state.counters[names[p]] = part_seconds[p] / measured;
}
BENCHMARK(BM_RaceFortyAutopilots)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Records four autopilot riders through the start, then writes that demo
// out again with every recorded rider repeated to fill all slots.
bool write_full_field_demo(int riders_recorded, int steps) {
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < riders_recorded; i++) lineup[i] = LINEUP_AUTOPILOT;
  sim_tick = 7;
  session_start(lineup, 0, 1, 0, 1, 0);
  for (int step = 0; step < steps; step++) race_step();
  // The file is read back only once the recording has been closed.
  demo_close_recording();
  std::string demo = read_bytes(demo_path());
  // The head: a count line, the track line, two lines a rider.
  size_t at = 0;
  // For four riders this passes ten newlines and leaves `at` on the first byte of the frames.
  // Lines are counted from the top because the binary frames after them may hold newline bytes of
  // their own.
  for (int line = 0; line < 2 + 2 * riders_recorded; line++) {
    at = demo.find('\n', at);
    if (at == std::string::npos) return false;
    at++;
  }
  // Start of the third line, where the rider lines begin; the loop above has made sure that both
  // newlines exist.
  size_t riders_at = demo.find('\n', demo.find('\n') + 1) + 1;
  std::string head_riders = demo.substr(riders_at, at - riders_at);
  std::string first_line = demo.substr(0, demo.find('\n'));
  int version, count, limit, laps, start;
  if (sscanf(first_line.c_str(), "DV%d %d %d %d %d", &version, &count, &limit, &laps, &start) != 5) return false;
  // Whole copies only: the playback benchmark goes on only if the demo fills all MAX_RIDERS slots.
  const int copies = MAX_RIDERS / riders_recorded;
  std::string out = "DV05 " + std::to_string(copies * riders_recorded) + " " + std::to_string(limit) + " " +
                    std::to_string(laps) + " " + std::to_string(start) + "\n";
  // The track line, carried over unchanged with its newline.
  out += demo.substr(first_line.size() + 1, riders_at - first_line.size() - 1);
  for (int c = 0; c < copies; c++) out += head_riders;
  size_t record = (size_t)riders_recorded * STATE_FRAME_BYTES;
  // A record is one frame for each recorded rider. Repeating it whole gives the order 0 1 2 3 0 1
  // 2 3, the same as the repeated rider lines in the head, so each slot keeps its own rider's
  // frames. An incomplete record at the end is dropped.
  for (size_t r = at; r + record <= demo.size(); r += record) {
    for (int c = 0; c < copies; c++) out.append(demo, r, record);
  }
  std::ofstream file(demo_path(), std::ios::binary | std::ios::trunc);
  file.write(out.data(), (std::streamsize)out.size());
  return file.good();
}

void BM_DemoPlaybackFullField(benchmark::State &state) {
  open_track();
  const int steps = 128 * 20;
  if (!write_full_field_demo(4, steps)) {
    state.SkipWithError("no demo recorded");
    return;
  }
  long long played = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The lineup is empty because the riders come from the demo.
    int empty[MAX_RIDERS] = {};
    session_start(empty, 1, 0, 0, 1, 0);
    if (demo_rider_count != MAX_RIDERS) {
      state.SkipWithError("the demo did not fill every slot");
      return;
    }
    // Opening the demo is left out of us_per_step, though the benchmark's own time column includes
    // it.
    Clock::time_point start = Clock::now();
    for (int step = 0; step < steps; step++) race_step();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    played += steps;
  }
  state.counters["us_per_step"] = seconds * 1e6 / (double)played;
}
BENCHMARK(BM_DemoPlaybackFullField)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
