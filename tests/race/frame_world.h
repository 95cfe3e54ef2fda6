// A small headless world for frame and demo tests: a private home and data
// folder, a flat terrain made in memory, the physics world, and bikes
// standing on the ground in rider slots.
#pragma once

#include <cstdint>
#include <string>

#include "bike/bike.h"
#include "tests/common/temp_home.h"

struct Terrain;

class FrameWorld : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A bike of the given kind in the slot, facing +x at (x, z) on the ground.
  RiderRecord *place_bike(int slot, int kind, float x, float z, const char *model = "crf450(2013)");
  // Collisions, world step and bike physics of every slot's bike, as the
  // race step runs them offline.
  void ride(int steps);
  // Sets the scripted controls of a bike.
  static void drive(RiderRecord *bike, float throttle, float steer);

  Terrain *terrain_ = nullptr;
};

std::string frame_hex(const uint8_t *frame, int bytes);
