// The autopilot driver: turns a rider's path, assembled from the learned
// lines, and its personality into the inputs a player would give, once per
// step.
#pragma once

struct RiderRecord;

// Step at which the riders are called to the gate.
extern int gate_ready_tick;

// A new session: the riders are called to the gate 5 s in, and every line
// of the loaded table may be picked at once.
void autopilot_new_session(void);

// How a computer rider races: the line mode near others and when leading by
// more than the gap threshold (seconds), and its reaction to the gate drop.
struct AutopilotPersonality {
  const char *name;
  int mode_close;
  int mode_far;
  float gap_threshold;
  float reaction_min;
  float reaction_max;
};

enum { AUTOPILOT_PERSONALITIES = 5 };
// Row 0 is no personality: the rider is not driven and is recorded.
extern const AutopilotPersonality autopilot_personalities[AUTOPILOT_PERSONALITIES];

void autopilot_drive(RiderRecord *rider);
void autopilot_steer_and_throttle(RiderRecord *rider);

// Stores the row of the personality of that name (rows 1 to 4); an unknown
// name is reported and row 1 used.
void autopilot_set_personality(RiderRecord *rider, const char *name);
