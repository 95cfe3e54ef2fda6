/*
 * Resets the clock and settings for a new session, then derives the lap targets from them.
 */
#include "race/race_session.h"

#include "bike/physics_world.h"
#include "core/mt.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "track/track.h"

void race_new_session(int time_limit, int laps, int time_trial) {
  sim_tick = 0;
  race_time_limit_ticks = time_limit;
  race_laps = laps;
  // A fraction from 0 to 1, which puts the offline start 13 to 15 seconds in.
  float u = (float)(mt_next() & 0x7FFFFFFF) * 4.656613e-10f;
  race_start_tick = race_online() ? (int)net_start_tick : (int)((13 + 2 * u) / SIM_DT);
  time_trial_mode = time_trial;
}

void race_ready_start(void) {
  if (race_time_limit_ticks == 0) {
    // Rounds up: 5 laps give lap 3.
    race_halfway_lap = (race_laps + 1) / 2;
    race_total_laps = race_laps;
  } else {
    race_halfway_lap = RACE_UNSET;
    race_total_laps = RACE_UNSET;
  }
  for (int i = 0; i < START_GATES_MAX; i++) start_gate_state[i] = 1.0f;
}
