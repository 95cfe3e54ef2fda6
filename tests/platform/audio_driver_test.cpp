// The audio front end and its drivers, with SDL's dummy output standing in
// for a sound card: no audio device is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vorl_audio.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"

namespace {

// Opens audio in a temporary home with its log sent to a file. The tests learn from that log which
// drivers were tried and with what settings, as the device itself does not tell.
class Audio : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    vorl_log_directive(("VORL_LOGFILE=" + log_path()).c_str());
  }
  void TearDown() override {
    // Catches a device left open by a failed check. A test that closes device_ itself must set it
    // to null, or it would be closed twice.
    if (device_) vorl_audio_close(device_);
    unsetenv("SDL_AUDIODRIVER");
    TempHome::TearDown();
  }
  void options(const char *text) {
    setenv("VORL_OPTIONS", text, 1);
    // Options already read are kept, so the new text counts only after this reset.
    vorl_options_reset_for_tests();
  }
  std::string log_path() const { return root() + "/audio-log.txt"; }
  std::string log() const { return read_file(log_path()); }

  AudioDevice *device_ = nullptr;
};

// A looping voice of constant samples, playing at full volume.
AudioVoice *playing_voice(AudioDevice *device, int length, unsigned char value) {
  std::vector<unsigned char> samples((size_t)length, value);
  AudioVoice *voice = vorl_sound_create(device, length, samples.data(), 0);
  if (!voice) return nullptr;
  // Without the loop the voice would run out, and its position would stop moving.
  vorl_sound_set_loop(voice, 1);
  vorl_sound_play(voice);
  return voice;
}

// Waits for the mixing thread to move the voice on.
bool voice_moves(AudioVoice *voice) {
  int first = vorl_sound_position(voice);
  // Tests for a different position, not a greater one, because a looping voice jumps back to its
  // start.
  return wait_until([&] { return vorl_sound_position(voice) != first; });
}

}  // namespace

TEST_F(Audio, TheOptionsChooseTheDriver) {
  // DirectSound is tried first and fails here, leaving its line in the log; waveOut then opens.
  // Switching DirectSound off removes that line, and switching waveOut off leaves nothing that can
  // open.
  struct Case {
    const char *options;
    bool opens;
    bool tries_directsound, tries_waveout;
  } cases[] = {
      {"", true, true, true},
      {"[dsnd:off]", true, false, true},
      {"[waveout:off]", false, true, false},
      {"[dsnd:off][waveout:off]", false, false, false},
  };
  for (const Case &c : cases) {
    options(c.options);
    // The log grows over all cases, so only what is added from here on belongs to this one.
    size_t from = log().size();
    AudioDevice *device = vorl_audio_open(nullptr);
    std::string lines = log().substr(from);
    EXPECT_EQ(device != nullptr, c.opens) << c.options;
    EXPECT_EQ(lines.find("No DirectSound") != std::string::npos, c.tries_directsound) << c.options << lines;
    EXPECT_EQ(lines.find("Opening waveOut audio...") != std::string::npos, c.tries_waveout) << c.options;
    if (device) {
      EXPECT_NE(lines.find("Audio opened!"), std::string::npos);
      vorl_audio_close(device);
      // Closing clears the current driver, without which the next case would be refused.
      EXPECT_EQ(current_audio_driver, nullptr);
    }
  }
}

TEST_F(Audio, TheMixingThreadPlaysAndASecondOpenIsRefused) {
  device_ = vorl_audio_open(nullptr);
  ASSERT_NE(device_, nullptr) << log();
  AudioVoice *voice = playing_voice(device_, 22050, 200);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(voice_moves(voice)) << "the mixing thread feeds the output";

  EXPECT_EQ(vorl_audio_open(nullptr), nullptr);
  // Only one device may be open at a time, whichever driver is asked for.
  EXPECT_EQ(vorl_audio_open_readback(nullptr, 88320, 690), nullptr);
  EXPECT_TRUE(voice_moves(voice)) << "the first device goes on";
  EXPECT_EQ(vorl_audio_update(device_), 1);
  EXPECT_EQ(vorl_audio_render_block(device_), nullptr) << "only the readback driver hands blocks out";

  vorl_sound_free(voice);
  vorl_audio_close(device_);
  device_ = nullptr;
  // Read after closing: the thread's last line is expected by then, so closing has to wait for the
  // thread to finish.
  std::string text = log();
  for (const char *line : {"Audio thread begin", "Closing audio", "Audio thread end"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("Timeout on fragment"), std::string::npos) << "the output took every fragment";
}

TEST_F(Audio, TheMixaheadAndRateOptionsSetTheQueue) {
  // The queue is made of fragments of 1/64 second, 15.625 ms. A request for 10 ms is raised to one
  // fragment, logged as 15; 1000 ms is cut to 32 fragments, which is 500. The default of 125 is 8
  // fragments. A rate of zero or less falls back to 22050.
  struct Case {
    const char *options;
    const char *rate_line, *mixahead_line;
  } cases[] = {
      {"", "Waveout rate: 22050", "Waveout mixahead: 125"},
      {"[sound-mixahead:10]", "Waveout rate: 22050", "Waveout mixahead: 15"},     // one fragment
      {"[sound-mixahead:1000]", "Waveout rate: 22050", "Waveout mixahead: 500"},  // at most 32
      {"[sound-rate:44100][sound-mixahead:250]", "Waveout rate: 44100", "Waveout mixahead: 250"},
      {"[sound-rate:0]", "Waveout rate: 22050", "Waveout mixahead: 125"},
      {"[sound-rate:-5]", "Waveout rate: 22050", "Waveout mixahead: 125"},
      // Times the fragment rate, these overflowed an int.
      {"[sound-mixahead:99999999999]", "Waveout rate: 22050", "Waveout mixahead: 500"},
      {"[sound-mixahead:-2147483647]", "Waveout rate: 22050", "Waveout mixahead: 15"},
  };
  for (const Case &c : cases) {
    options(c.options);
    size_t from = log().size();
    AudioDevice *device = vorl_audio_open(nullptr);
    ASSERT_NE(device, nullptr) << c.options;
    std::string lines = log().substr(from);
    EXPECT_NE(lines.find(c.rate_line), std::string::npos) << c.options << "\n" << lines;
    EXPECT_NE(lines.find(c.mixahead_line), std::string::npos) << c.options << "\n" << lines;
    // Each case needs its own open, and a second device would be refused.
    vorl_audio_close(device);
  }
}

TEST_F(Audio, TheReadbackDriverMixesOneStereoBlockPerCall) {
  device_ = vorl_audio_open_readback(nullptr, 88320, 690);
  ASSERT_NE(device_, nullptr);
  EXPECT_NE(log().find("Opening readback audio..."), std::string::npos);
  // Samples of 255 are far from 128, the silent level of unsigned 8-bit sound, so the two sides
  // are easy to tell apart.
  AudioVoice *right = playing_voice(device_, 1000, 255);
  ASSERT_NE(right, nullptr);
  vorl_sound_set_pan(right, 0x7FFF);
  const unsigned char *block = vorl_audio_render_block(device_);
  ASSERT_NE(block, nullptr);
  // The first, middle and last of the 690 frames. Left and right bytes alternate, so frame 345 is
  // at bytes 690 and 691.
  for (int frame : {0, 345, 689}) {
    EXPECT_EQ(block[2 * frame], 128) << "left of frame " << frame;
    EXPECT_EQ(block[2 * frame + 1], 250) << "right of frame " << frame;
  }
  EXPECT_EQ(vorl_sound_position(right), 690);
  vorl_audio_render_block(device_);
  // Two blocks make 1380 samples; less one loop of 1000, the voice stands at 380.
  EXPECT_NEAR(vorl_sound_position(right), 690 * 2 - 1000, 1) << "looped, one block per call";
  vorl_sound_free(right);
}

TEST_F(Audio, WithoutADeviceEveryCallFailsQuietly) {
  EXPECT_EQ(vorl_sound_create(nullptr, 100, nullptr, 0), nullptr);
  EXPECT_EQ(vorl_sound_play(nullptr), 0);
  EXPECT_EQ(vorl_sound_position(nullptr), 0);
  EXPECT_EQ(vorl_audio_render_block(nullptr), nullptr);
  vorl_audio_close(nullptr);
  // A failed open must also leave no current driver behind, as the last check confirms.
  EXPECT_EQ(vorl_audio_open_readback(nullptr, 0, 690), nullptr) << "no rate";
  EXPECT_EQ(current_audio_driver, nullptr);
}
