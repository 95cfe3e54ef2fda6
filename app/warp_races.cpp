/*
 * Polls the rider at the head of the running order and, offline, restarts the race without waiting
 * for the others.
 */
#include "app/warp_races.h"

#include "app/menu_pages.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"

int warp_race_over(void) {
  if (running_order_count <= 0 || race_total_laps == RACE_UNSET) return 0;
  int slot = running_order[0].slot;
  // An out-of-range or empty slot counts as not over, before riders[slot] is used.
  if (slot < 0 || slot >= MAX_RIDERS || !riders[slot]) return 0;
  return bike_laps_completed(riders[slot]) >= race_total_laps;
}

int warp_next_race(void) {
  // Online the server starts the races.
  if (race_online() || !warp_race_over()) return 0;
  menu_restart_race(1);
  return 1;
}
