// A short demo recorded on rabbithill by the game's own race step: two riders
// held on the line, then away down the start straight when the gate drops.
// It needs the finished data set (the track and the shapes in the base
// archive), so it runs last, with the game folder as the data folder and a
// scratch home for the recording.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "bike/ruts.h"
#include "core/mt.h"
#include "core/string_pool.h"
#include "race/demo.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/scripted_rider.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

const int kSlots[2] = {7, 9};
const int kStartTick = 256;
const int kSteps = 128 * 6;

// As a session stands a bike behind its start gate.
RiderRecord *bike_on_gate(int slot) {
  RiderRecord *bike = bike_create("crf250(2008)", slot, slot == 7 ? "27" : "49", nullptr, nullptr, nullptr, nullptr);
  float yaw = start_gate_angle[slot];
  float x = start_gate_pos[slot][0] + sinf(yaw) * 0.625f, z = start_gate_pos[slot][2] + cosf(yaw) * 0.625f;
  bike_stand_on_ground(bike, x, terrain_height_at(terrain, x, z), z, yaw);
  riders[slot] = bike;
  rider_kinds[slot] = RIDER_LOCAL;
  return bike;
}

std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void gen_demo(const std::string &game_dir) {
  std::string scratch = game_dir + "/.dvdata-home";
  std::filesystem::remove_all(scratch);
  setenv("DV_HOME", game_dir.c_str(), 1);
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  mt_seed(5489);
  erosion_amount = 0;
  physics_world_create();
  track_object_grid_startup();
  static Terrain track_terrain;
  terrain = &track_terrain;
  track_dir = string_intern("rabbithill");
  if (!track_load()) {
    fprintf(stderr, "dvdata: rabbithill did not load for the demo\n");
    std::exit(1);
  }
  for (int slot = 0; slot < MAX_RIDERS; slot++) rider_kinds[slot] = RIDER_FRAMES;
  for (int slot : kSlots) bike_on_gate(slot);
  sim_tick = 0;
  race_time_limit_ticks = 0;
  race_laps = 1;
  race_halfway_lap = 1;
  race_total_laps = 1;
  race_start_tick = kStartTick;
  for (int i = 0; i < START_GATES_MAX; i++) start_gate_state[i] = 1.0f;
  results_final = 0;
  race_update_results();
  demo_open_recording();
  demo_record_step();
  for (int step = 0; step < kSteps; step++) {
    scripted_rider_controls(riders[kSlots[0]], 0.9f);
    scripted_rider_controls(riders[kSlots[1]], 0.8f);
    race_step();
  }
  demo_close_recording();
  std::string demo = file_bytes(scratch + "/Dorvane/demos/default.dvdemo");
  if (demo.empty()) {
    fprintf(stderr, "dvdata: the rabbithill demo was not recorded\n");
    std::exit(1);
  }
  data_write("demos/rabbithill.dvdemo", demo);
  for (int slot : kSlots) {
    bike_free(riders[slot]);
    riders[slot] = nullptr;
  }
  track_free();
  physics_world_destroy();
  std::filesystem::remove_all(scratch);
}
