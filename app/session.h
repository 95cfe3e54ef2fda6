// A session: one race (or demo playback, time trial or online race) on one
// track with one set of bikes, started from a lineup, and the per-step
// controls of the local rider's bike.
#pragma once

#include "autopilot/autopilot.h"  // gate_ready_tick
#include "bike/rider_identity.h"

struct RiderRecord;

enum { ROSTER_SIZE = 80 };

// Lineup values of a slot.
enum {
  LINEUP_EMPTY = 0,
  LINEUP_PLAYER = 1,
  LINEUP_AUTOPILOT = 2,
  LINEUP_AUTOPILOT_125 = 3,
  LINEUP_AUTOPILOT_250 = 4,
  LINEUP_REMOTE = 5,
  LINEUP_SERIES = 1000,  // + race number
};

// Steer, throttle, front brake, rear brake, shift, clutch, sit/dab, back up,
// lean.
struct ControlVector {
  float v[9];
};

struct RobotEntry {
  RiderIdentity identity;
  const char *personality;
};

extern int viewed_slot;
extern int track_reload_requested;

// The robot roster and the shuffled order its entries are taken in.
const RobotEntry *robot_roster(void);
extern int roster_order[ROSTER_SIZE];

// lineup NULL: a time trial. time_limit in steps, 0 for a lap race.
void session_start(const int *lineup, int play_demo, int record, int time_limit, int laps, int skill);
void session_reset_to_start(void);
void session_end(void);
void session_apply_controls(RiderRecord *bike, const ControlVector *controls);
