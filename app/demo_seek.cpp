#include "app/demo_seek.h"

#include <climits>
#include <cmath>

#include "app/command_line.h"
#include "bike/physics_world.h"
#include "bike/roost.h"
#include "core/fs.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"

namespace {

const double kStepsPerSecond = 128;

bool seek_allowed(void) {
  if (!demo_reader || demo_writer) return false;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && rider_kinds[slot] != RIDER_FRAMES) return false;
  }
  return true;
}

// Gate passes stamped after the target (or never stamped) are taken back.
void rewind_progress(int target) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    RiderRecord *rider = riders[slot];
    if (!rider) continue;
    for (int n = bike_gates_passed(rider); n > 0; n = bike_gates_passed(rider)) {
      int stamp = bike_get_gate_step(rider, n - 1);
      if (stamp >= 0 && stamp <= target) break;
      bike_truncate_gates(rider, n - 1);
      results_final = 0;
    }
  }
  race_update_results();
}

}  // namespace

void demo_seek(float seconds) {
  if (!std::isfinite(seconds) || !seek_allowed()) return;
  if (accurate_skip && seconds > 0) {
    double want = sim_tick + seconds * kStepsPerSecond;
    int target = want < INT_MAX ? (int)want : INT_MAX;
    // Skipped time is simulated in full, only without throwing dirt.
    int frequency = roost_frequency;
    roost_frequency = 0;
    while (sim_tick < target) race_step();
    roost_frequency = frequency;
    return;
  }
  double start = std::trunc(sim_tick + seconds * kStepsPerSecond - 2);
  if (start < 0) start = 0;
  long long size = frame_size_for_version(demo_version);
  long long offset = demo_data_offset + (long long)start * demo_rider_count * size;
  if (size <= 0 || start > INT_MAX - 2 || offset > INT_MAX) return;
  if (!fs_seek(demo_reader, (int)offset)) return;
  // A loose file seeks past its end without complaint; there is nothing to
  // play there, so the stream goes back to the record it was at.
  if (fs_peekc(demo_reader) < 0) {
    long long here = demo_data_offset + ((long long)sim_tick + 1) * demo_rider_count * size;
    fs_seek(demo_reader, here < INT_MAX ? (int)here : INT_MAX - 1);
    return;
  }
  int target = (int)start + 2;
  if (target < sim_tick) rewind_progress(target);
  sim_tick = target;
  // Two records: a pose, and the velocities from the pose before it.
  demo_play_step();
  demo_play_step();
}
