/*
 * Provides two fixtures that set up the global race state and take it down again. GateRow gives
 * riders that are little more than one ODE body, for driving the progress and standings code by
 * hand. FlatTrack writes a track to the test's data folder, loads it and places full bikes, for
 * running the whole race step. In both, the slots point at riders that TearDown frees, so no test
 * should use a rider after that.
 */
#include "tests/race/race_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bike/bike.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "terrain/terrain.h"
#include "tests/common/flat_track.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

// track_timing_gates points here while a GateRow test runs; use_sequence rewrites the entries it
// needs.
TimingGate row_gates[TIMING_GATES_MAX];

}  // namespace

void GateRow::SetUp() {
  TempHome::SetUp();
  dInitODE2(0);
  world_ = dWorldCreate();
  sim_tick = 0;
  race_start_tick = 0;
  results_final = 0;
  running_order_count = 0;
  race_time_limit_ticks = 0;
  // High enough that riders do not finish by laps unless a test lowers the total.
  race_laps = 1000;
  race_total_laps = 1000;
  race_halfway_lap = 500;
  current_series = current_event = -1;
  for (int i = 0; i < MAX_RIDERS; i++) {
    riders[i] = nullptr;
    rider_kinds[i] = RIDER_FRAMES;
  }
  use_sequence({0, 1, 2, 3}, {0, 1, 2, 3});
}

void GateRow::TearDown() {
  for (int i = 0; i < MAX_RIDERS; i++) riders[i] = nullptr;
  // The records come from calloc, so their arrays are freed one by one before the record. The
  // bodies are left to dWorldDestroy, which destroys all bodies of its world.
  for (RiderRecord *r : riders_) {
    vorl_array_free(&r->gate_steps);
    vorl_array_free(&r->line_recordings[0]);
    vorl_array_free(&r->line_recordings[1]);
    vorl_array_free(&r->autopilot_path);
    free(r);
  }
  riders_.clear();
  track_timing_gates = nullptr;
  track_timing_gate_count = 0;
  gate_sequence = nullptr;
  gate_sequence_first_lap = gate_sequence_lap = 0;
  first_lap_sections = lap_sections = 0;
  dWorldDestroy(world_);
  dCloseODE();
  TempHome::TearDown();
}

// Stores the first lap and the normal lap end to end in sequence_, which gate_sequence then points
// into. Calling it again replaces both laps. The number of gates must not exceed TIMING_GATES_MAX.
void GateRow::use_sequence(const std::vector<int> &first, const std::vector<int> &normal, int gates) {
  for (int k = 0; k < gates; k++) {
    row_gates[k] = TimingGate{{100.0f * (float)k, 0, 0}, {1, 0, 0}, 10, 0};
  }
  sequence_ = first;
  sequence_.insert(sequence_.end(), normal.begin(), normal.end());
  track_timing_gates = row_gates;
  track_timing_gate_count = gates;
  gate_sequence = sequence_.data();
  gate_sequence_first_lap = (int)first.size();
  gate_sequence_lap = (int)normal.size();
  first_lap_sections = lap_sections = 0;
  for (int e : first) first_lap_sections += e < GATE_NO_SWITCH;
  for (int e : normal) lap_sections += e < GATE_NO_SWITCH;
}

RiderRecord *GateRow::add_rider(int slot, const char *number) {
  RiderRecord *r = static_cast<RiderRecord *>(calloc(1, sizeof(RiderRecord)));
  r->bodies[BODY_FRONT_WHEEL] = dBodyCreate(world_);
  // One body serves as wheel and chassis, so code that asks for the chassis finds a valid body at
  // the same place.
  r->bodies[BODY_CHASSIS] = r->bodies[BODY_FRONT_WHEEL];
  r->def.model_name = "crf250(2008)";
  // As a created bike has them: progress records the line being ridden.
  vorl_array_create(&r->line_recordings[0], sizeof(LinePoint), 16);
  vorl_array_create(&r->line_recordings[1], sizeof(LinePoint), 16);
  snprintf(r->number, sizeof r->number, "%s", number);
  r->slot = slot;
  riders[slot] = r;
  rider_kinds[slot] = RIDER_AUTOPILOT;
  riders_.push_back(r);
  // Far from every gate until placed.
  dBodySetPosition(r->bodies[BODY_FRONT_WHEEL], -1000, 0, 1000);
  return r;
}

// The remainder strips the GATE_NO_SWITCH offset from an entry and leaves the gate index. With the
// default sequence, position 5 is gate 1, so the wheel goes to x = 100 + 1.
void GateRow::wheel_at_position(RiderRecord *rider, int q, float ahead) {
  const TimingGate *g = &track_timing_gates[unroll_position(q) % GATE_NO_SWITCH];
  dBodySetPosition(rider->bodies[BODY_FRONT_WHEEL], g->position[0] + ahead, 0, g->position[2]);
}

void GateRow::progress(RiderRecord *rider) {
  rider_update_progress(rider);
  // Advanced after the update, so a crossing is stamped with the tick the test saw before the
  // call.
  sim_tick++;
}

// A stamp of -1 stands for a missed position, which still counts in gates_passed.
void GateRow::give_stamps(RiderRecord *rider, const std::vector<int> &stamps) {
  for (size_t i = 0; i < stamps.size(); i++) bike_set_gate_step(rider, (int)i, stamps[i]);
  rider->gates_passed = (int)stamps.size();
}

void FlatTrack::SetUp() {
  TempHome::SetUp();
  console_clear();
  // Terrain and shapes kept from an earlier test must go before this test's files are loaded.
  terrain_reset_for_tests();
  shape_cache_reset_for_tests();
  write_flat_track(data_dir());
  write_file(data_dir() + "startgate.shp", "2\n-1 1 0  1 0.5 5000 500\n1 1 0  1 0.5 5000 500\n");
  physics_world_create();
  track_object_grid_startup();
  for (int i = 0; i < MAX_RIDERS; i++) {
    riders[i] = nullptr;
    rider_kinds[i] = RIDER_FRAMES;
  }
  sim_tick = 0;
  results_final = 0;
  running_order_count = 0;
  race_total_laps = 1000;
}

void FlatTrack::TearDown() {
  for (int i = 0; i < MAX_RIDERS; i++) {
    // Bikes are freed before the track and the physics world are torn down.
    if (riders[i]) bike_free(riders[i]);
    riders[i] = nullptr;
  }
  server_socket = -1;
  net_slot = net_start_position = NO_SLOT;
  track_free();
  track_dir = nullptr;
  physics_world_destroy();
  shape_cache_reset_for_tests();
  terrain_reset_for_tests();
  TempHome::TearDown();
}

void FlatTrack::load(const char *timing_gates) {
  write_file(data_dir() + "t/timing_gates", timing_gates);
  track_dir = "t";
  // A failed ASSERT leaves this function but not the calling test, which then runs on.
  ASSERT_EQ(track_load(), 1);
  for (int i = 0; i < START_GATES_MAX; i++) start_gate_state[i] = 1;
}

RiderRecord *FlatTrack::place_bike(int slot, int kind, float x, float z) {
  RiderRecord *rider = bike_create("crf450(2013)", slot, "9", nullptr, nullptr, nullptr, nullptr);
  bike_reset(rider);
  // The move is relative to where bike_reset leaves the bike; -10 is the height of the field.
  bike_translate(rider, x, -10, z);
  riders[slot] = rider;
  rider_kinds[slot] = kind;
  return rider;
}
