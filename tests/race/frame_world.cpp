/*
 * Builds a small simulated world for tests and moves bikes through it. SetUp has to run before
 * place_bike, which needs the physics world and the terrain; ride then advances whatever the rider
 * slots hold. The slots, the terrain pointer and sim_tick are globals shared with the code under
 * test.
 */
#include "tests/race/frame_world.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "race/demo.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "terrain/terrain.h"
#include "tests/common/test_terrain.h"
#include "track/object_grid.h"

void FrameWorld::SetUp() {
  TempHome::SetUp();
  physics_world_create();
  track_object_grid_startup();
  sim_tick = 0;
  race_start_tick = 0;
  demo_reset_for_tests();
  rider_history_reset();
  // A gently rolling 1024 ft square, so bikes pitch and the suspension works.
  Terrain *t = test_terrain_make(6, 8, [](float x, float) { return 50 + 1.5f * sinf(x / 40.0f); });
  // The height is 50 plus or minus 1.5, which gives these two bounds.
  t->min_height = 48.5f;
  t->max_height = 51.5f;
  terrain_ = t;
  terrain = t;
}

void FrameWorld::TearDown() {
  demo_reset_for_tests();
  // Bikes are freed while the physics world that holds their bodies still exists.
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot]) bike_free(riders[slot]);
    riders[slot] = nullptr;
    rider_kinds[slot] = RIDER_FRAMES;
  }
  physics_world_destroy();
  test_terrain_free(terrain_);
  terrain = nullptr;
  TempHome::TearDown();
}

RiderRecord *FrameWorld::place_bike(int slot, int kind, float x, float z, const char *model) {
  RiderRecord *bike = bike_create(model, slot, "12", nullptr, nullptr, nullptr, nullptr);
  // Bikes point along -z in their own frame; a quarter turn faces +x.
  bike_stand_on_ground(bike, x, terrain_height_at(terrain, x, z), z, (float)(-M_PI / 2));
  const dReal *p;
  // Taken after the bike stands on the ground, so the last placed positions start out equal to the
  // real ones.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    p = dBodyGetPosition(bike->bodies[i]);
    for (int k = 0; k < 3; k++) bike->last_placed_positions[i][k] = (float)p[k];
  }
  riders[slot] = bike;
  rider_kinds[slot] = kind;
  if (kind == RIDER_FRAMES) bike_disable_bodies(bike);
  return bike;
}

void FrameWorld::ride(int steps) {
  for (int s = 0; s < steps; s++) {
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (riders[slot] && rider_kinds[slot] != RIDER_FRAMES) bike_collide_terrain(riders[slot]);
    }
    dWorldStep(physics_world, SIM_DT);
    // Contact joints act for one step; left in the group, they would pile up and keep pulling on
    // the bodies.
    dJointGroupEmpty(contact_group);
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (riders[slot]) bike_physics_step(riders[slot], rider_kinds[slot] != RIDER_FRAMES);
    }
    sim_tick++;
  }
}

void FrameWorld::drive(RiderRecord *bike, float throttle, float steer) {
  bike_set_throttle(bike, throttle);
  bike_set_steer(bike, steer);
  bike_set_clutch(bike, 1);
  bike_set_front_brake(bike, 0);
  bike_set_rear_brake(bike, 0);
}

// Gives two digits and a space per byte, so 0x0a 0xff becomes "0a ff " with a trailing space.
std::string frame_hex(const uint8_t *frame, int bytes) {
  std::string text;
  char pair[4];
  for (int i = 0; i < bytes; i++) {
    snprintf(pair, sizeof pair, "%02x ", frame[i]);
    text += pair;
  }
  return text;
}
