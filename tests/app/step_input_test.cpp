#include <gtest/gtest.h>

#include <cmath>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "app/menu_pages.h"
#include "app/plain_settings.h"
#include "app/session.h"
#include "app/step_input.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "platform/vorl_input.h"
#include "platform/vorl_window_record.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/app/race_world.h"
#include "ui/menu.h"

namespace {

// A window record without a window: events go straight into its queue, as
// the window's message handling would put them there.
class StepInput : public testing::Test {
 protected:
  void SetUp() override {
    main_loop_defaults(&state_);
    state_.window = &window_;
    control_mappings_reset();
    throttle_binding.key_code = kThrottle;
    pause_binding.key_code = kPause;
  }
  void TearDown() override {
    throttle_binding.key_code = 0;
    pause_binding.key_code = 0;
  }
  void push(int code, int down, double stamp) {
    int64_t seconds = (int64_t)stamp;
    vorl_push_event(&window_, code, down, seconds, (int32_t)((stamp - (double)seconds) * 1e6 + 0.5));
  }
  float throttle_after_step(double instant, double now) {
    ControlVector controls{};
    step_input_read(&state_, instant, now, &controls);
    return controls.v[1];
  }

  static constexpr int kThrottle = 0x101E;
  static constexpr int kPause = 0x1019;
  VorlWindow window_{};
  MainLoopState state_;
};

TEST_F(StepInput, APressAndReleaseWithinOneFrameReachTheirOwnSteps) {
  const double now = 10.030;
  push(kThrottle, 1, 10.010);
  push(kThrottle, 0, 10.017);
  EXPECT_EQ(throttle_after_step(now - 3 * STEP_SECONDS, now), 0.0f);  // 10.0066: before the press
  EXPECT_EQ(throttle_after_step(now - 2 * STEP_SECONDS, now), 1.0f);  // 10.0144: pressed, not yet released
  EXPECT_EQ(throttle_after_step(now - 1 * STEP_SECONDS, now), 0.0f);  // 10.0222: released
}

TEST_F(StepInput, TheStepThatReachesNowTakesEveryPendingEvent) {
  const double now = 20.0;
  push(kThrottle, 1, 20.5);  // stamped after the frame's time
  EXPECT_EQ(throttle_after_step(now - STEP_SECONDS, now), 0.0f);
  EXPECT_EQ(throttle_after_step(now, now), 1.0f);
}

TEST_F(StepInput, PauseAndViewKeysFollowTheViewRules) {
  state_.view_mode = VIEW_ON_BIKE;
  step_input_event(&state_, kPause, 1);
  EXPECT_EQ(state_.paused, 1);
  step_input_event(&state_, kPause, 0);
  EXPECT_EQ(state_.paused, 1);
  step_input_event(&state_, kPause, 1);
  EXPECT_EQ(state_.paused, 0);
  const int cycle[] = {VIEW_CHASE, VIEW_FREE, VIEW_ON_BIKE};
  for (int view : cycle) {
    step_input_event(&state_, 9, 1);  // Tab
    EXPECT_EQ(state_.view_mode, view);
  }
  // The title view takes no keys, but bindings still follow them.
  state_.view_mode = VIEW_TITLE;
  step_input_event(&state_, kPause, 1);
  step_input_event(&state_, 9, 1);
  step_input_event(&state_, kThrottle, 1);
  EXPECT_EQ(state_.paused, 0);
  EXPECT_EQ(state_.view_mode, VIEW_TITLE);
  EXPECT_EQ(control_mappings[2].value, 1.0f);
}

// Esc and the console key against the menus, event by event: an open menu
// takes every event, and the page one event opened ignores the events until
// the frame loop clears the block.
TEST_F(StepInput, EscAndTheConsoleKeyOpenAndCloseTheMenus) {
  constexpr int kEsc = 0x1001, kConsole = 0x1029;
  ui_keys.esc = kEsc;
  console_binding.key_code = kConsole;
  menu_reset();
  step_input_menu_reset();
  state_.view_mode = VIEW_ON_BIKE;
  const struct {
    int code, down, menu;
    int unblock;  // the frame loop's clear after the event
  } events[] = {
      {kEsc, 1, MENU_MAIN, 1}, {kEsc, 0, MENU_MAIN, 0},        {kPause, 1, MENU_MAIN, 1},
      {kEsc, 1, MENU_NONE, 1}, {kConsole, 1, MENU_CONSOLE, 1}, {kConsole, 1, MENU_CONSOLE, 1},
      {kEsc, 1, MENU_NONE, 1},
  };
  for (const auto &e : events) {
    step_input_event(&state_, e.code, e.down);
    EXPECT_EQ(menu_id, e.menu);
    if (e.unblock) menu_input_blocked = 0;
  }
  EXPECT_EQ(state_.paused, 0);     // the menu took the pause key
  state_.view_mode = VIEW_EDITOR;  // the editor keeps its own keys
  step_input_event(&state_, kConsole, 1);
  EXPECT_EQ(menu_id, MENU_NONE);
  console_binding.key_code = 0;
  ui_keys = UiKeys{};
}

// Each step compares with the page open when it began: a page opened
// between steps (by the last key of the step before, the pointer or the
// client) takes the keys of the next, while a page one key opens ignores the
// keys after it in the same step.
TEST_F(StepInput, APageOpenedBetweenStepsTakesTheNextStepsKeys) {
  constexpr int kEnter = 0x101C, kDown = 0x1150;
  volatile sig_atomic_t quit = 0;
  menu_reset();
  menu_pages_install(&quit);
  ui_keys = UiKeys{};
  ui_keys.enter = kEnter;
  ui_keys.down = kDown;
  throttle_after_step(1.0, 1.0);  // a step with no menu open
  menu_open(MENU_MAIN);
  push(kEnter, 1, 1.001);  // New Race
  push(kDown, 1, 1.002);   // would move the focus on New Race
  throttle_after_step(2.0, 2.0);
  EXPECT_EQ(menu_id, MENU_NEW_RACE);
  EXPECT_EQ(menu_item, 0) << "the key after the page change reached the new page";
  EXPECT_EQ(menu_input_blocked, 1);
  menu_input_blocked = 0;
  push(kDown, 1, 2.001);
  throttle_after_step(3.0, 3.0);
  EXPECT_EQ(menu_item, 1);
  ui_keys = UiKeys{};
  menu_reset();
}

TEST_F(StepInput, TheWindowsCloseBoxQuitsLikeTheQuitPage) {
  quit_requested = 0;
  push(VORL_CLOSE, 1, 1.0);
  throttle_after_step(2.0, 2.0);
  EXPECT_EQ(quit_requested, 1);
  quit_requested = 0;
}

}  // namespace

namespace {

// Leaving the editor on rabbithill: the terrain catches up and no bike is
// left inside ground the editor raised.
class LeaveEditor : public RabbithillSession {};

TEST_F(LeaveEditor, FinishesTheTerrainAndLiftsEveryBikeClear) {
  int lineup[MAX_RIDERS] = {2};
  session_start(lineup, 0, 0, 0, 1, 0);
  RiderRecord *bike = riders[0];
  ASSERT_NE(bike, nullptr);
  const dReal *chassis = dBodyGetPosition(bike_get_chassis_body(bike));
  bike_translate(bike, 0, -1.5f, 0);
  ASSERT_TRUE(bike_collide_terrain(bike));
  dJointGroupEmpty(contact_group);
  double sunk = chassis[1];
  terrain->deform_count++;  // an edit whose errors are still to come

  MainLoopState state;
  main_loop_defaults(&state);
  state.view_mode = VIEW_EDITOR;
  step_input_event(&state, 9, 1);  // Tab
  EXPECT_EQ(state.view_mode, VIEW_CHASE);
  EXPECT_EQ(terrain->lod_pass_done, terrain->deform_count);
  EXPECT_EQ(terrain->camera_cell_x, TERRAIN_NO_CAMERA_CELL);
  // Raised in quarter-foot steps until clear, then let down an eighth to
  // sit on the ground.
  double lift = chassis[1] - sunk;
  EXPECT_GT(lift, 0.1);
  EXPECT_NEAR(fmod(lift, 0.25), 0.0, 1e-9);
  bike_translate(bike, 0, 0.125f, 0);
  EXPECT_FALSE(bike_collide_terrain(bike));
  dJointGroupEmpty(contact_group);
}

}  // namespace

namespace {

// Prev and next walk the running order and stop at its ends; a racing
// player keeps watching its own bike unless spying.
TEST(SwitchBike, PrevAndNextFollowTheRunningOrder) {
  const struct {
    int viewed, direction, own, spying, result;
  } cases[] = {
      {7, 1, 0, 0, 3},  {7, -1, 0, 0, 7},  {5, 1, 0, 0, 5},
      {3, -1, 0, 0, 7}, {42, -1, 0, 0, 5},  // absent: from past the end
      {7, 1, 1, 0, 7},  {7, 1, 1, 1, 3},
  };
  running_order_count = 3;
  running_order[0].slot = 7;
  running_order[1].slot = 3;
  running_order[2].slot = 5;
  server_socket = -1;
  for (const auto &c : cases) {
    viewed_slot = c.viewed;
    rider_kinds[c.viewed] = c.own ? RIDER_LOCAL : RIDER_AUTOPILOT;
    spy = c.spying;
    step_input_switch_bike(c.direction);
    EXPECT_EQ(viewed_slot, c.result) << c.viewed << " " << c.direction;
  }
  spy = 0;
  running_order_count = 0;
}

}  // namespace
