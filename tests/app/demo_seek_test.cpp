/*
 * Checks that jumping about in a demo during playback lands on the right step with the right bike
 * state. The fixture records a race, reopens it as a playback session and keeps the file's bytes,
 * so a test can seek and then compare a played rider with the recorded frame. Seeks are given in
 * seconds, 128 steps each, and are made directly or through key events. The last test plays a
 * supplied demo straight through instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/demo_seek.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "app/step_input.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "tests/app/race_world.h"
#include "track/track.h"

namespace {

// Must stay above the furthest step a test plays to, 1000 + 128 + 1 = 1129, and well below the
// 1000-second skip that has to overrun the end.
const int kRecordedSteps = 1400;

// A short recorded race of two scripted riders, then its playback.
class DemoSeek : public RaceWorld {
 protected:
  void SetUp() override {
    RaceWorld::SetUp();
    int lineup[MAX_RIDERS] = {};
    lineup[7] = lineup[9] = LINEUP_AUTOPILOT;
    sim_tick = 0;
    session_start(lineup, 0, 1, 0, 1, 0);
    // Set after session_start, which needs the lineup to fill the slots; as local riders they
    // follow the scripted controls.
    rider_kinds[7] = rider_kinds[9] = RIDER_LOCAL;
    for (int step = 0; step < kRecordedSteps; step++) scripted_step(0.9f);
    demo_close_recording();
    demo_ = home_file("demos/default.dvdemo");
    head_ = demo_head_bytes(demo_, 2);
    ASSERT_GT(head_, 0);
    int empty[MAX_RIDERS] = {};
    session_start(empty, 1, 0, 0, 1000, 0);
    ASSERT_NE(demo_reader, nullptr);
  }
  void TearDown() override {
    // A global: left set, it would change how later tests skip.
    accurate_skip = 0;
    RaceWorld::TearDown();
  }
  // Forward only: a tick already at or past the step is left alone.
  void run_to(int step) {
    while (sim_tick < step) race_step();
  }
  // Rider 0 of the playback shows the recorded frame of this step.
  void expect_showing(int step) {
    uint8_t frame[STATE_FRAME_BYTES];
    frame_pack(riders[0], frame);
    std::string why;
    EXPECT_TRUE(frames_close(demo_frame(demo_, head_, 2, step, 0), frame, &why)) << "step " << step << ": " << why;
  }
  std::string demo_;
  int head_ = 0;
};

TEST_F(DemoSeek, SkipForward) {
  run_to(1000);
  demo_seek(1);
  EXPECT_EQ(sim_tick, 1128);
  // After a seek the pose trails the tick by one frame, and still does on the next step.
  expect_showing(1127);
  race_step();
  expect_showing(1128);
}

TEST_F(DemoSeek, RewindTakesBackLaterGatePasses) {
  run_to(100);
  RiderRecord *rider = riders[0];
  bike_set_gate_step(rider, 0, 1);
  bike_set_gate_step(rider, 1, 50);
  bike_set_gate_step(rider, 2, -1);
  bike_set_gate_step(rider, 3, 80);
  rider->gates_passed = 4;
  results_final = 1;
  // 100 - 128 falls before the start, so the seek stops at step 0.
  demo_seek(-1);
  EXPECT_EQ(sim_tick, 2) << "back to step 0 and two steps played";
  EXPECT_EQ(bike_gates_passed(rider), 1) << "passes after step 2, and the unstamped one, are gone";
  EXPECT_EQ(results_final, 0);
  expect_showing(1);
}

TEST_F(DemoSeek, AccurateSkipRunsTheRace) {
  accurate_skip = 1;
  run_to(300);
  demo_seek(1);
  EXPECT_EQ(sim_tick, 428);
  // Every step was run, so the pose matches the tick, without the one-frame lag of a seek.
  expect_showing(428);
  demo_seek(-1);
  EXPECT_EQ(sim_tick, 428 - 128) << "rewinding still seeks";
}

TEST_F(DemoSeek, RefusedUnlessEveryBikePlaysTheDemo) {
  run_to(200);
  rider_kinds[1] = RIDER_AUTOPILOT;
  demo_seek(1);
  EXPECT_EQ(sim_tick, 200);
  rider_kinds[1] = RIDER_FRAMES;
  demo_seek(1000);  // beyond the end of the demo
  EXPECT_EQ(sim_tick, 200);
  // NaN compares false with everything, so a plain range check could let it through.
  demo_seek(0.0f / 0.0f);
  EXPECT_EQ(sim_tick, 200);
  // With the kind restored, an ordinary skip works again: 200 + 128.
  demo_seek(1);
  EXPECT_EQ(sim_tick, 328);
}

TEST_F(DemoSeek, TheRewindAndSkipKeys) {
  run_to(500);
  MainLoopState state;
  main_loop_defaults(&state);
  rewind_binding.key_code = 0x2B;
  skip_binding.key_code = 0x35;
  step_input_event(&state, skip_binding.key_code, 0);
  EXPECT_EQ(sim_tick, 500) << "a release does nothing";
  step_input_event(&state, skip_binding.key_code, 1);
  EXPECT_EQ(sim_tick, 628);
  step_input_event(&state, rewind_binding.key_code, 1);
  EXPECT_EQ(sim_tick, 500);
  rewind_binding.key_code = skip_binding.key_code = 0;
}

// The data set's sample demo, recorded by the game, plays on rabbithill.
TEST_F(RaceWorld, TheSampleDemoPlays) {
  command_line_demo = "@demos/rabbithill.dvdemo";
  int empty[MAX_RIDERS] = {};
  session_start(empty, 1, 0, 0, 1000, 0);
  ASSERT_NE(demo_reader, nullptr);
  ASSERT_EQ(demo_rider_count, 2);
  EXPECT_STREQ(track_dir, "rabbithill");
  std::string demo = read_file(std::string(DV_GAME_DIR) + "/demos/rabbithill.dvdemo");
  int head = demo_head_bytes(demo, 2);
  // One record per step: two riders of 39 bytes each.
  int records = (int)((demo.size() - (size_t)head) / 78);
  ASSERT_GT(records, 128);
  uint8_t frame[STATE_FRAME_BYTES];
  std::string why;
  // Record 0 is the starting state, so the first step played is compared with record 1.
  for (int step = 1; step < records; step++) {
    race_step();
    for (int i = 0; i < 2; i++) {
      frame_pack(riders[i], frame);
      ASSERT_TRUE(frames_close(demo_frame(demo, head, 2, step, i), frame, &why)) << step << ": " << why;
    }
  }
}

}  // namespace
