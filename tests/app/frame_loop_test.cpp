#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/frame_loop.h"

namespace {

// A clock that moves only when the loop sleeps or a frame is "drawn".
double fake_now = 0;
double slept = 0;
double read_fake() { return fake_now; }
void sleep_fake(double seconds) {
  fake_now += seconds;
  slept += seconds;
}
const FrameClock fake_clock = {read_fake, sleep_fake};

int steps_seen = 0;
double last_instant = 0;
void count_step(MainLoopState *, double instant) {
  steps_seen++;
  last_instant = instant;
}

class FrameTiming : public testing::Test {
 protected:
  void SetUp() override {
    main_loop_defaults(&state);
    fake_now = 100.0;
    slept = 0;
    steps_seen = 0;
    state.last_time = fake_now;
  }
  // One pass that spends `draw` seconds drawing; returns the steps it ran.
  int pass(double draw) {
    fake_now += draw;
    double now = 0;
    double advance = frame_advance(&state, &fake_clock, 1, &now);
    int before = steps_seen;
    frame_run_steps(&state, advance, now, count_step);
    return steps_seen - before;
  }
  MainLoopState state;
};

}  // namespace

TEST_F(FrameTiming, FastFramesSleepUntilAStepIsDue) {
  int steps = 0;
  for (int frame = 0; frame < 300; frame++) steps += pass(1.0 / 300);
  // Every pass waits for a whole step, so each runs exactly one.
  EXPECT_EQ(steps, 300);
  EXPECT_GT(slept, 0);
  EXPECT_NEAR(fake_now - 100.0, 300 * STEP_SECONDS, 1e-9);
}

TEST_F(FrameTiming, SlowFramesRunSixteenStepsAndTheGameSlowsDown) {
  for (int frame = 0; frame < 4; frame++) EXPECT_EQ(pass(0.25), 16);
  EXPECT_NEAR(state.sim_target, 0.5, 1e-12) << "a second of real time is half a second of game";
  EXPECT_EQ(frame_time_histogram[6], 4) << "32 steps long: shorter than 64";
}

TEST_F(FrameTiming, StepsCatchUpWithTheFrameAndCarryTheRemainder) {
  // 6.4 steps are due: seven run, the last standing just past the frame's
  // instant, and the next frame runs one fewer.
  EXPECT_EQ(pass(0.05), 7);
  EXPECT_NEAR(last_instant, fake_now + (7 * STEP_SECONDS - 0.05), 1e-9);
  EXPECT_EQ(pass(0.05), 6);
  EXPECT_NEAR(state.step_time, 13 * STEP_SECONDS, 1e-12);
}

TEST_F(FrameTiming, LockedRateAdvancesExactlyOnePeriod) {
  state.lock_fps = 60;
  for (int frame = 0; frame < 60; frame++) pass(0.001);
  EXPECT_NEAR(state.sim_target, 1.0, 1e-9);
  EXPECT_NEAR(fake_now - 100.0, 1.0, 1e-9) << "fast frames wait out the period";
  // A frame slower than the period still advances one period only.
  state.sim_target = 0;
  pass(0.1);
  EXPECT_NEAR(state.sim_target, 1.0 / 60, 1e-12);
}

namespace {

// Drawing times for a run of frames: the pattern said over and over.
std::vector<double> frames_of(std::initializer_list<double> pattern, int times) {
  std::vector<double> draws;
  for (int n = 0; n < times; n++) draws.insert(draws.end(), pattern);
  return draws;
}

std::vector<double> after(double first, std::vector<double> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

}  // namespace

TEST_F(FrameTiming, LockedFramesKeepToOneSchedule) {
  struct Case {
    const char *what;
    std::vector<double> draws;
    double seconds;  // real time the frames take
  };
  const Case cases[] = {
      {"fast frames wait out each period", frames_of({0.001}, 60), 1.0},
      // Waiting a period from the last frame alone made these 2.08 s: the
      // late frames' time was lost and the rate fell to 58 a second.
      {"frames either side of the period that fit it on average", frames_of({0.015, 0.018}, 60), 2.0},
      {"a late frame is made up by the next one's wait", after(0.030, frames_of({0.001}, 59)), 1.0},
      // The 29 frames missed in the stall are not run back to back.
      {"a stall beyond the catch-up starts the schedule afresh", after(0.5, frames_of({0.001}, 60)), 1.5},
  };
  for (const Case &c : cases) {
    SetUp();
    state.lock_fps = 60;
    for (double draw : c.draws) pass(draw);
    // A last frame that runs late ends after its due instant.
    EXPECT_NEAR(fake_now - 100.0, c.seconds, 0.002) << c.what;
    EXPECT_NEAR(state.sim_target, c.draws.size() / 60.0, 1e-9) << c.what << ": every frame advances one period";
  }
}

TEST_F(FrameTiming, WarpAdvancesAHundredSteps) {
  state.warp = 1;
  EXPECT_EQ(pass(0.001), 100);
}
