// The engine sound end to end: a race on rabbithill with the readback device
// recording one mixed block per step, as "--record-audio" does, and the
// stream measured: heard, and pitched at the firing rate of the engine.
// Sound only reads the race: the demo it writes is the one a silent race
// writes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_audio.h"
#include "app/frame_loop.h"
#include "app/session.h"
#include "bike/engine.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "platform/vorl_audio.h"
#include "race/demo.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/camera_state.h"
#include "sound/engine_sound.h"
#include "tests/app/race_world.h"
#include "ui/menu.h"

namespace {

constexpr int kSlot = 7;
constexpr int kFrameSteps = 2;  // 64 frames a second
constexpr int kBlock = 690;     // stereo frames per step

// The listener rides along on the bike's chassis, as the on-bike camera
// has it.
void listen_from(const RiderRecord *bike) {
  dBodyID chassis = bike_get_chassis_body(bike);
  const dReal *p = dBodyGetPosition(chassis), *v = dBodyGetLinearVel(chassis);
  for (int i = 0; i < 3; i++) {
    camera_state.position[i] = (float)p[i];
    camera_state.velocity[i] = (float)v[i];
  }
  camera_state.rotation[0][0] = camera_state.rotation[1][1] = camera_state.rotation[2][2] = 1;
}

// The period, in frames, with the strongest normalised autocorrelation
// between the two lags; the shortest lag within 5 % of the best wins, so a
// multiple of the period is not taken for it.
double period_of(const std::vector<double> &x, int shortest, int longest) {
  std::vector<double> score((size_t)longest + 1, 0.0);
  double best = 0;
  for (int lag = shortest; lag <= longest; lag++) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i + (size_t)lag < x.size(); i++) {
      xy += x[i] * x[i + (size_t)lag];
      xx += x[i] * x[i];
      yy += x[i + (size_t)lag] * x[i + (size_t)lag];
    }
    score[(size_t)lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (score[(size_t)lag] > best) best = score[(size_t)lag];
  }
  for (int lag = shortest; lag <= longest; lag++) {
    bool peak = score[(size_t)lag] >= score[(size_t)lag - 1] && score[(size_t)lag] >= score[(size_t)lag + 1];
    if (peak && score[(size_t)lag] >= 0.95 * best) return lag;
  }
  return 0;
}

class EngineSoundRace : public RaceWorld {
 protected:
  void TearDown() override {
    close_audio();
    engine_sound_free_tables();
    RaceWorld::TearDown();
  }
  // Voices go before their device.
  static void close_audio() {
    for (int slot = 0; slot < MAX_RIDERS; slot++) engine_sound_free(slot);
    if (audio_device) vorl_audio_close(audio_device);
    audio_device = nullptr;
  }

  // One scripted rider from the start gate for the given steps; with sound,
  // the frame loop's audio runs every kFrameSteps steps and each step's
  // block goes to the recording. The engine speed of every step is kept.
  std::string race(int steps, bool sound, std::vector<float> *rpm = nullptr) {
    MainLoopState state;
    main_loop_defaults(&state);
    if (sound) {
      audio_device = vorl_audio_open_readback(nullptr, AUDIO_RECORD_RATE, state.audio_block_frames);
      state.record_audio_stream = fs_open("@recording.raw", "wb");
    }
    int lineup[MAX_RIDERS] = {};
    lineup[kSlot] = LINEUP_AUTOPILOT;
    sim_tick = 0;
    track_reload_requested = 1;
    session_start(lineup, 0, 1, 0, 1, 0);
    rider_kinds[kSlot] = RIDER_LOCAL;
    for (int step = 0; step < steps; step++) {
      if (sound && step % kFrameSteps == 0) {
        listen_from(riders[kSlot]);
        frame_audio_update(&state);
      }
      scripted_step(0.9f);
      frame_audio_record_step(&state);
      if (rpm) rpm->push_back(bike_engine_rpm(riders[kSlot]));
    }
    if (state.record_audio_stream) fs_close(state.record_audio_stream);
    demo_close_recording();
    close_audio();
    return home_file("demos/default.dvdemo");
  }
};

}  // namespace

TEST_F(EngineSoundRace, TheRecordingFollowsTheEngine) {
  // The gate drops 13 to 15 s in; then ten seconds of riding.
  const int steps = 128 * 25;
  std::vector<float> rpm;
  race(steps, true, &rpm);
  std::string stream = home_file("recording.raw");
  ASSERT_EQ(stream.size(), (size_t)steps * kBlock * 2) << "one stereo block per step";

  // Left and right alike: the listener rides on the bike. Measured at a
  // quarter of the rate, each value the mean of four frames.
  const int decimation = 4, rate = AUDIO_RECORD_RATE / decimation;
  std::vector<double> signal;
  int loudest = 0;
  double sum = 0;
  for (size_t i = 0; i < stream.size(); i += 2) {
    int l = (unsigned char)stream[i], r = (unsigned char)stream[i + 1];
    ASSERT_EQ(l, r) << "frame " << i / 2;
    loudest = std::max(loudest, std::abs(l - 128));
    sum += l - 128;
    if ((i / 2) % decimation == decimation - 1) {
      signal.push_back(sum / decimation);
      sum = 0;
    }
  }
  EXPECT_GT(loudest, 40) << "the engine is heard";

  // Half-second windows from the start on: the firing rate (one cycle each
  // two turns of a four-stroke) from the engine speed a tenth of a second
  // earlier, as the synthesis writes that far ahead of the voice.
  const int window = rate / 2;
  const double lead_seconds = 0.1;
  int checked = 0;
  double lowest = 1e9, highest = 0;
  for (int start = (race_start_tick / 128 + 1) * rate; start + window <= (int)signal.size(); start += window / 2) {
    double t0 = (double)start / rate - lead_seconds, t1 = t0 + 0.5;
    double total = 0, low = 1e9, high = 0;
    int n = 0;
    for (int s = (int)(t0 * 128); s < (int)(t1 * 128); s++, n++) {
      total += rpm[(size_t)s];
      low = std::min(low, (double)rpm[(size_t)s]);
      high = std::max(high, (double)rpm[(size_t)s]);
    }
    // Gear changes sweep the pitch; steady stretches show it.
    if (high - low > 0.06 * high) continue;
    double expected_hz = total / n * 0.5 / 60;
    std::vector<double> piece(signal.begin() + start, signal.begin() + start + window);
    double period = period_of(piece, rate / 200, rate / 5);
    ASSERT_GT(period, 0) << "window at " << t0 << " s";
    double measured_hz = rate / period;
    EXPECT_NEAR(measured_hz, expected_hz, 0.05 * expected_hz) << "window at " << t0 << " s";
    lowest = std::min(lowest, measured_hz);
    highest = std::max(highest, measured_hz);
    checked++;
  }
  EXPECT_GE(checked, 5);
  EXPECT_GT(highest, 1.3 * lowest) << "the pitch rises and falls with the engine";
}

TEST_F(EngineSoundRace, ARaceWithSoundWritesTheDemoOfOneWithout) {
  std::string silent = race(128 * 8, false);
  std::string heard = race(128 * 8, true);
  ASSERT_GT(silent.size(), 1000u);
  EXPECT_TRUE(silent == heard) << "sizes " << silent.size() << " and " << heard.size();
}

TEST_F(EngineSoundRace, ABikeWithoutItsOwnDescriptionTakesItsClassDefault) {
  // Each class's default names its own engine speed floor.
  const char *classes[] = {"50", "125", "250f", "250", "450f"};
  for (int i = 0; i < 5; i++) {
    write_file(home_dir() + "default" + classes[i] + ".braap", "minrpm " + std::to_string(1000 * (i + 2)) + "\n");
  }
  int lineup[MAX_RIDERS] = {};
  lineup[kSlot] = LINEUP_AUTOPILOT;
  session_start(lineup, 0, 0, 0, 1, 0);
  ASSERT_NE(riders[kSlot], nullptr);
  std::string class_name = bike_get_class_name(riders[kSlot]);
  int index = 0;
  while (index < 5 && class_name != classes[index]) index++;
  ASSERT_LT(index, 5) << class_name;
  const EngineSoundProfile &p = engine_sounds[kSlot].profile;
  EXPECT_FLOAT_EQ(p.min_rpm, 1000.0f * (float)(index + 2)) << class_name;
  EXPECT_FLOAT_EQ(p.cycles_per_rev, class_name.back() == 'f' ? 0.5f : 1.0f) << class_name;
  EXPECT_EQ(engine_sounds[kSlot].voice, nullptr) << "no audio device, no voice";
}

TEST(FrameAudio, TheEngineFactorFollowsPauseEditorAndMenus) {
  const struct {
    bool paused;
    int view_mode, menu, kind;
    float factor;
  } cases[] = {
      {false, VIEW_CHASE, MENU_NONE, RIDER_LOCAL, 1.0f},      {true, VIEW_CHASE, MENU_NONE, RIDER_AUTOPILOT, 0.0f},
      {false, VIEW_EDITOR, MENU_NONE, RIDER_AUTOPILOT, 0.0f}, {false, VIEW_CHASE, MENU_MAIN, RIDER_LOCAL, 0.0f},
      {false, VIEW_CHASE, MENU_MAIN, RIDER_AUTOPILOT, 0.25f},
  };
  int saved_kind = rider_kinds[0], saved_slot = viewed_slot, saved_menu = menu_id;
  for (const auto &c : cases) {
    MainLoopState state;
    main_loop_defaults(&state);
    state.paused = c.paused;
    state.view_mode = c.view_mode;
    menu_id = c.menu;
    viewed_slot = 0;
    rider_kinds[0] = c.kind;
    EXPECT_EQ(frame_audio_engine_factor(&state), c.factor)
        << "paused " << c.paused << " view " << c.view_mode << " menu " << c.menu << " kind " << c.kind;
  }
  rider_kinds[0] = saved_kind;
  viewed_slot = saved_slot;
  menu_id = saved_menu;
}
