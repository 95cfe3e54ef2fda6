// The sample track loaded from the build's data set, with sessions started
// the way the game starts them, and riders driven by the test: scripted
// controls (held on the line until the gate drops, then straight ahead), or
// led through the timing gates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/temp_home.h"

struct RiderRecord;

// Sessions on rabbithill as the only track, started by the case itself.
class RabbithillSession : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class RaceWorld : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh recorded race of autopilot riders in the slots, which the test
  // then drives itself.
  static void start_recorded_race(const int *slots, int count);
  // One step of scripted controls for every autopilot or player slot, then
  // the race step.
  static void scripted_step(float throttle = 0.8f);
  // Moves the bike by up to step_length feet towards a point just past its
  // next timing gate: a scripted ride round the lap that the physics only
  // settles.
  static void lead_through_gates(RiderRecord *bike, float step_length);
  std::string home_file(const std::string &name) { return read_file(home_dir() + name); }
};

// The frames of one recorded step and rider from a demo's bytes.
const uint8_t *demo_frame(const std::string &demo, int head_bytes, int riders, int step, int rider);
// The length of the demo's text head.
int demo_head_bytes(const std::string &demo, int riders);
// Every field within one step (status: gear or crash mark exactly).
bool frames_close(const uint8_t *a, const uint8_t *b, std::string *why);
