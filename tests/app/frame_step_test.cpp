// What a menu stops: over the player's own ride offline the race stands
// still behind it; over a rider the player only watches it runs on.
#include <gtest/gtest.h>

#include <cmath>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "app/settings.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "platform/vorl_window_record.h"
#include "race/net_state.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"
#include "track/track.h"
#include "ui/menu.h"

namespace {

class FrameStep : public RabbithillSession {
 protected:
  void SetUp() override {
    RabbithillSession::SetUp();
    main_loop_defaults(&state_);
    state_.window = &window_;
    server_socket = -1;
  }
  void TearDown() override {
    menu_id = MENU_NONE;
    back_up_binding.key_code = 0;
    control_mappings_reset();
    RabbithillSession::TearDown();
  }
  void start(int kind) {
    int lineup[MAX_RIDERS] = {};
    lineup[0] = kind;
    session_start(lineup, 0, 0, 0, 1, 0);
    ASSERT_NE(riders[0], nullptr);
    ASSERT_EQ(viewed_slot, 0);
  }
  // The race steps that ran in `steps` loop steps.
  int race_steps(int steps) {
    int before = sim_tick;
    for (int i = 0; i < steps; i++) frame_step(&state_, 0);
    return sim_tick - before;
  }
  VorlWindow window_{};
  MainLoopState state_;
};

TEST_F(FrameStep, AMenuStopsThePlayersOwnRaceButNotAWatchedOne) {
  const struct {
    int kind;
    int menu;
    int paused;
    int steps_run;
  } cases[] = {
      {LINEUP_PLAYER, MENU_NONE, 0, 10},    {LINEUP_PLAYER, MENU_MAIN, 0, 0},    {LINEUP_PLAYER, MENU_CONSOLE, 0, 0},
      {LINEUP_AUTOPILOT, MENU_MAIN, 0, 10}, {LINEUP_AUTOPILOT, MENU_NONE, 1, 0}, {LINEUP_AUTOPILOT, MENU_MAIN, 1, 0},
  };
  for (const auto &c : cases) {
    start(c.kind);
    menu_id = c.menu;
    state_.paused = c.paused;
    EXPECT_EQ(race_steps(10), c.steps_run) << c.kind << " menu " << c.menu << " paused " << c.paused;
  }
}

// Without a track the step ends in the title view and runs no race.
TEST_F(FrameStep, WithNoTrackLoadedTheStepTurnsToTheTitle) {
  start(LINEUP_AUTOPILOT);
  session_end();
  ASSERT_EQ(track_dir, nullptr);
  state_.view_mode = VIEW_ON_BIKE;
  const int before = sim_tick;
  frame_step(&state_, 0);
  EXPECT_EQ(state_.view_mode, VIEW_TITLE);
  EXPECT_EQ(sim_tick, before);
}

// Backing up gives up a time-trial attempt only when the player asked so.
TEST_F(FrameStep, BackingUpInATimeTrialGoesBackToTheStartWhenThePlayerAskedSo) {
  constexpr int kBackUp = 0x1030;
  back_up_binding.key_code = kBackUp;
  const struct {
    bool time_trial;
    int abort_setting;
    bool back_at_start;
  } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
  for (const auto &c : cases) {
    if (c.time_trial) {
      session_start(nullptr, 0, 0, 0, 1000, 0);
    } else {
      start(LINEUP_PLAYER);
    }
    time_trial_abort_choice.index = c.abort_setting;
    ASSERT_NE(riders[0], nullptr);
    const dReal *p = dBodyGetPosition(bike_get_chassis_body(riders[0]));
    float start_x = (float)p[0], start_z = (float)p[2];
    bike_translate(riders[0], 40, 0, 0);
    control_mappings_reset();
    vorl_push_event(&window_, kBackUp, 1, 0, 0);
    frame_step(&state_, 0);
    p = dBodyGetPosition(bike_get_chassis_body(riders[0]));
    float moved = std::fabs((float)p[0] - start_x) + std::fabs((float)p[2] - start_z);
    EXPECT_EQ(moved < 5, c.back_at_start) << c.time_trial << " " << c.abort_setting << " moved " << moved;
  }
}

}  // namespace
