#include <gtest/gtest.h>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "app/step_input.h"
#include "platform/vorl_input.h"
#include "platform/vorl_window_record.h"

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
