// Races under --warp follow one another: the race the leader has finished
// starts again with every rider one gate further up.
#include <gtest/gtest.h>

#include "app/menu_pages.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/warp_races.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"

namespace {

class WarpRaces : public RaceWorld {};

TEST_F(WarpRaces, AFinishedOneLapRaceStartsAgainWithTheLineupOneSlotUp) {
  for (int &value : race_lineup) value = LINEUP_EMPTY;
  race_lineup[0] = LINEUP_AUTOPILOT;
  race_lineup[1] = LINEUP_AUTOPILOT_250;
  race_lineup[MAX_RIDERS - 1] = LINEUP_AUTOPILOT_125;  // wraps round to slot 0
  laps_slider.value = 1;
  minutes_slider.value = 0;
  record_choice.index = 0;
  menu_restart_race(0);
  ASSERT_NE(riders[0], nullptr);
  ASSERT_EQ(race_total_laps, 1);

  int steps = 0, restarted = 0;
  while (steps < 20000 && !restarted) {
    if (sim_tick > race_start_tick) lead_through_gates(riders[0], 0.9f);
    race_step();
    steps++;
    int over = warp_race_over();
    int leader_laps = running_order_count > 0 ? bike_laps_completed(riders[running_order[0].slot]) : 0;
    EXPECT_EQ(over, leader_laps >= 1) << "step " << steps;
    if (over) {
      server_socket = 5;  // online the server starts the races
      EXPECT_FALSE(warp_next_race());
      server_socket = -1;
    }
    restarted = warp_next_race();
  }
  ASSERT_TRUE(restarted) << "the leader never finished the lap";
  EXPECT_EQ(race_lineup[0], LINEUP_AUTOPILOT_125);
  EXPECT_EQ(race_lineup[1], LINEUP_AUTOPILOT);
  EXPECT_EQ(race_lineup[2], LINEUP_AUTOPILOT_250);
  EXPECT_EQ(race_lineup[MAX_RIDERS - 1], LINEUP_EMPTY);
  // The new race stands at its start with the riders in their new gates.
  for (int slot = 0; slot < 3; slot++) {
    ASSERT_NE(riders[slot], nullptr) << slot;
    EXPECT_EQ(bike_gates_passed(riders[slot]), 0) << slot;
  }
  EXPECT_EQ(riders[MAX_RIDERS - 1], nullptr);
  EXPECT_EQ(race_total_laps, 1);
  EXPECT_FALSE(warp_race_over());
  EXPECT_FALSE(warp_next_race());
}

}  // namespace
