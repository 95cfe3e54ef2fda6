#include "tests/app/race_world.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/session.h"
#include "app/track_scan.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/ruts.h"
#include "core/fs.h"
#include "core/mt.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tools/dvdata/scripted_rider.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

const char *rabbithill_folders[] = {"rabbithill"};

}  // namespace

void RabbithillSession::SetUp() {
  TempHome::SetUp();
  use_game_data();
  terrain_reset_for_tests();
  track_dir = nullptr;
  track_folders = rabbithill_folders;
  track_count = 1;
  track_choice.index = 0;
  physics_world_create();
  track_object_grid_startup();
  sim_tick = 0;
}

void RabbithillSession::TearDown() {
  session_end();
  track_folders = nullptr;
  track_count = 0;
  TempHome::TearDown();
}

void RaceWorld::SetUp() {
  TempHome::SetUp();
  use_game_data();
  demo_reset_for_tests();
  mt_seed(5489);
  erosion_amount = 0;
  terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
  physics_world_create();
  track_object_grid_startup();
  ASSERT_GT(track_scan(), 0);
  int rabbithill = track_find("rabbithill");
  ASSERT_GE(rabbithill, 0);
  track_choice.index = rabbithill;
}

void RaceWorld::TearDown() {
  session_end();
  free(terrain);
  terrain = nullptr;
  time_trial_mode = 0;
  demo_reset_for_tests();
  TempHome::TearDown();
}

void RaceWorld::lead_through_gates(RiderRecord *bike, float step_length) {
  const TimingGate *gate = &track_timing_gates[unroll_position(bike_gates_passed(bike)) % GATE_NO_SWITCH];
  const dReal *w = dBodyGetPosition(bike->bodies[BODY_FRONT_WHEEL]);
  float dx = gate->position[0] + 2 * gate->direction[0] - (float)w[0];
  float dz = gate->position[2] + 2 * gate->direction[2] - (float)w[2];
  float length = sqrtf(dx * dx + dz * dz);
  if (length > step_length) dx *= step_length / length, dz *= step_length / length;
  bike_translate(bike, dx, 0, dz);
}

void RaceWorld::start_recorded_race(const int *slots, int count) {
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < count; i++) lineup[slots[i]] = LINEUP_AUTOPILOT;
  // The session seeds its draws from the step count it ends; a fresh
  // track has no ruts from an earlier race.
  sim_tick = 0;
  track_reload_requested = 1;
  session_start(lineup, 0, 1, 0, 1, 0);
  // The head counted them as autopilot riders; from here the test drives
  // them, so the autopilot must not.
  for (int i = 0; i < count; i++) rider_kinds[slots[i]] = RIDER_LOCAL;
}

void RaceWorld::scripted_step(float throttle) {
  // Each slot a little slower than the one before, so the order is the
  // riders' own and not the slots'.
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && rider_kinds[slot] != RIDER_FRAMES)
      scripted_rider_controls(riders[slot], throttle - 0.05f * (float)(slot % 8));
  }
  race_step();
}

int demo_head_bytes(const std::string &demo, int riders) {
  size_t at = 0;
  for (int line = 0; line < 2 + 2 * riders; line++) {
    at = demo.find('\n', at);
    if (at == std::string::npos) return -1;
    at++;
  }
  return (int)at;
}

const uint8_t *demo_frame(const std::string &demo, int head_bytes, int riders, int step, int rider) {
  size_t at = (size_t)head_bytes + ((size_t)step * (size_t)riders + (size_t)rider) * 39;
  if (at + 39 > demo.size()) return nullptr;
  return reinterpret_cast<const uint8_t *>(demo.data()) + at;
}

bool frames_close(const uint8_t *a, const uint8_t *b, std::string *why) {
  struct Field {
    int offset, bytes, lsb;
    bool wraps;
  };
  static const Field fields[] = {{0, 3, 1, false},  {3, 3, 1, false},  {6, 3, 1, false},  {9, 2, 1, false},
                                 {11, 2, 1, false}, {13, 2, 1, false}, {15, 2, 1, false}, {17, 1, 1, false},
                                 {18, 1, 2, false}, {19, 1, 2, false}, {20, 2, 1, false}, {22, 2, 1, false},
                                 {24, 2, 1, false}, {26, 2, 1, false}, {28, 2, 1, false}, {30, 2, 1, false},
                                 {32, 2, 1, false}, {34, 1, 1, true},  {35, 1, 1, true},  {37, 2, 1, false}};
  for (const Field &f : fields) {
    long x = 0, y = 0;
    for (int i = 0; i < f.bytes; i++) {
      x |= (long)a[f.offset + i] << (8 * i);
      y |= (long)b[f.offset + i] << (8 * i);
    }
    long d = labs(x - y);
    if (f.wraps && d > 128) d = 256 - d;
    if (d > f.lsb) {
      *why = "byte " + std::to_string(f.offset) + ": " + std::to_string(x) + " vs " + std::to_string(y);
      return false;
    }
  }
  // The crash timer's quantisation may move its nibble by one. The dab bit
  // says only that the pose is above 0; a played rider eases its own pose
  // from it, so it may clear a few steps after the rider's did.
  if ((a[36] & 7) != (b[36] & 7) || abs((a[36] >> 4) - (b[36] >> 4)) > 1) {
    *why = "status " + std::to_string(a[36]) + " vs " + std::to_string(b[36]);
    return false;
  }
  return true;
}
