/*
 * Builds and drives the small simulation that the bike tests share. SetUp writes the collision
 * shapes and creates an empty physics world; a test then calls make_terrain before place_bike,
 * which reads the ground height, and step advances all placed bikes together. The globals terrain,
 * sim_tick and physics_world carry the state between these calls, and TearDown undoes them in
 * reverse.
 */
#include "tests/bike/bike_world.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "terrain/terrain.h"
#include "tests/common/test_terrain.h"

void write_test_shapes(const std::string &dir) {
  // The first number is the count of spheres and must match the rows after it; each row starts
  // with a centre and a radius.
  write_file(dir + "generic_frame.shp",
             "4\n0 0.6 0.3  0.5 0.8 2500 250\n0 0.7 -0.9 0.5 0.8 2500 250\n"
             "0 -0.4 -0.4 0.55 0.8 2500 250\n0 0.5 1.6 0.4 0.8 2500 250\n");
  write_file(dir + "generic_fork_upper.shp", "1\n0 0.3 -0.1 0.35 0.8 2500 250\n");
  write_file(dir + "generic_fork_lower.shp", "1\n0 -0.3 -0.2 0.25 0.8 2500 250\n");
  write_file(dir + "generic_swingarm.shp", "1\n0 0 0 0.3 0.8 2500 250\n");
  write_file(dir + "front_wheel.shp", "1\n0 0 0 1.1 1.0 25000 2500\n");
  write_file(dir + "rear_wheel.shp", "1\n0 0 0 1.05 1.0 25000 2500\n");
  write_file(dir + "generic_rider.shp",
             "3\n0 0.81 -0.94 0.45 0.6 2500 250\n0 0 -0.3 0.6 0.6 2500 250\n0 -0.57 0.67 0.5 0.6 2500 250\n");
}

void BikeWorld::SetUp() {
  TempHome::SetUp();
  write_test_shapes(data_dir());
  physics_world_create();
  sim_tick = 0;
  race_start_tick = 0;
}

void BikeWorld::TearDown() {
  // Bikes go before the world, which holds their bodies.
  for (RiderRecord *b : bikes_) bike_free(b);
  bikes_.clear();
  physics_world_destroy();
  test_terrain_free(terrain_);
  terrain = nullptr;
  shape_cache_reset_for_tests();
  TempHome::TearDown();
}

void BikeWorld::make_terrain(float slope, float cross_slope) {
  // 64 tiles a side at 6 ft cells: a 768 ft square, like a small track.
  const float extent = 768;
  // With slope 0.08 and no cross slope, z = 600 lies at 100 + 0.08 * 168 = 113.44 ft.
  Terrain *t = test_terrain_make(6, 6, [&](float x, float z) { return 100 + slope * (extent - z) + cross_slope * x; });
  terrain_ = t;
  terrain = t;
}

RiderRecord *BikeWorld::place_bike(float x, float z, float yaw, const char *model) {
  RiderRecord *bike = bike_create(model, (int)bikes_.size(), "7", nullptr, nullptr, nullptr, nullptr);
  bike_stand_on_ground(bike, x, terrain_height_at(terrain, x, z), z, yaw);
  bikes_.push_back(bike);
  return bike;
}

// Contacts are made first because dWorldStep acts on the joints present, and emptied right after
// so that none carries over into the next step.
void BikeWorld::step(int steps) {
  for (int s = 0; s < steps; s++) {
    for (RiderRecord *b : bikes_) bike_collide_terrain(b);
    for (size_t i = 0; i < bikes_.size(); i++)
      for (size_t j = i + 1; j < bikes_.size(); j++) bike_collide_bikes(bikes_[i], bikes_[j], 0);
    dWorldStep(physics_world, SIM_DT);
    dJointGroupEmpty(contact_group);
    for (RiderRecord *b : bikes_) bike_physics_step(b, 1);
    sim_tick++;
  }
}
