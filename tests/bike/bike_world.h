// A small world for bike tests: a private data folder holding the standard
// shapes, a flat or sloped terrain made in memory, the physics world, and a
// race-step-like loop (collide, world step, bike physics).
#pragma once

#include <vector>

#include "bike/bike.h"
#include "tests/common/temp_home.h"

struct Terrain;

class BikeWorld : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Heights rise by slope feet per foot toward -z (uphill ahead of a bike
  // facing -z) and by cross_slope per foot toward +x.
  void make_terrain(float slope, float cross_slope = 0);
  // Created, reset, turned to yaw and set on the ground at (x, z).
  RiderRecord *place_bike(float x, float z, float yaw = 0, const char *model = "crf450(2013)");
  void step(int steps = 1);

  std::vector<RiderRecord *> bikes_;
  Terrain *terrain_ = nullptr;
};

// The seven standard shapes, small and fitted to the stock geometry.
void write_test_shapes(const std::string &data_dir);
