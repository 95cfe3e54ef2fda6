// Riders without a physical bike for the standings tests: a record with a
// front-wheel body only, placed on a straight row of timing gates.
#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "bike/rider_record.h"
#include "tests/common/temp_home.h"

class GateRow : public TempHome {
 protected:
  // gates timing gates at x = 100 k facing +x, first lap and normal lap the
  // given entries.
  void SetUp() override;
  void TearDown() override;
  void use_sequence(const std::vector<int> &first, const std::vector<int> &normal, int gates = 4);

  RiderRecord *add_rider(int slot, const char *number = "7");
  // Puts the rider's front wheel just past (ahead > 0) or before the gate of
  // endless position q.
  void wheel_at_position(RiderRecord *rider, int q, float ahead = 1);
  // One step of progress for the rider at the current tick.
  void progress(RiderRecord *rider);
  // Gives the rider stamps as if it had passed these positions.
  void give_stamps(RiderRecord *rider, const std::vector<int> &stamps);

  dWorldID world_ = nullptr;
  std::vector<RiderRecord *> riders_;
  std::vector<int> sequence_;
};

// A loaded track "t" over a flat field at height -10, with the physics world:
// for the race step itself.
class FlatTrack : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the track's timing_gates and loads it.
  void load(const char *timing_gates);
  // A bike reset, turned and set down on the field at (x, z).
  RiderRecord *place_bike(int slot, int kind, float x, float z);
};
