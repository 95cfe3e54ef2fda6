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
  float y = terrain_height_at(terrain, x, z);
  for (int tries = 0; tries < 400; tries++, y += 0.25f) {
    bike_reset(bike);
    bike_rotate_about_origin(bike, 0, 1, 0, yaw);
    bike_translate(bike, x, y, z);
    int touching = bike_collide_terrain(bike);
    dJointGroupEmpty(contact_group);
    if (!touching) break;
  }
  riders[slot] = bike;
  rider_kinds[slot] = RIDER_LOCAL;
  return bike;
}

void controls(RiderRecord *bike, float throttle) {
  bool started = sim_tick > race_start_tick;
  bike_set_throttle(bike, started ? throttle : 0);
  bike_set_front_brake(bike, started ? 0 : 1);
  bike_set_rear_brake(bike, started ? 0 : 1);
  bike_set_dab(bike, started ? 0 : 1);
  bike_set_clutch(bike, 1);
  bike_set_auto_shift(bike, 1);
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
    controls(riders[kSlots[0]], 0.9f);
    controls(riders[kSlots[1]], 0.8f);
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
