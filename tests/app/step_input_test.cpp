#include <gtest/gtest.h>

#include <cmath>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "app/step_input.h"
#include "platform/vorl_input.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "platform/vorl_window_record.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/app/race_world.h"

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
