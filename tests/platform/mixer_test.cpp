// The software mixer checked by numbers: each output byte is 128 plus the
// sum of the heard channels' table values, a level being L/32 of the
// sample's distance from 128 (less one step).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/vorl_mixer.h"

namespace {

// An output the test owns, with its buffers.
struct TestOutput {
  std::vector<unsigned char> buffer;
  std::vector<int> left, right;
  MixerOutput out = {};

  TestOutput(int rate, int frames, int stereo, int channel_limit = 16)
      : buffer((size_t)frames * 2), left((size_t)frames), right((size_t)frames) {
    out.buffer = buffer.data();
    out.left = left.data();
    out.right = right.data();
    out.channel_limit = channel_limit;
    out.stereo = stereo;
    out.rate = rate;
    out.frames = frames;
  }
  void render() { vorl_mixer_render(&out); }
  int left_at(int frame) const { return out.stereo ? buffer[2 * (size_t)frame] : buffer[(size_t)frame]; }
  int right_at(int frame) const { return buffer[2 * (size_t)frame + 1]; }
};

MixerVoice *constant_voice(const TestOutput &o, int length, unsigned char value, bool loop = true) {
  std::vector<unsigned char> samples((size_t)length, value);
  MixerVoice *v = vorl_mixer_sound_create(&o.out, length, samples.data(), 0);
  vorl_mixer_sound_set_loop(v, loop);
  return v;
}

// Samples that stay on one side of 128 for half_period, then the other.
MixerVoice *square_voice(const TestOutput &o, int half_period, unsigned char high, unsigned char low) {
  std::vector<unsigned char> samples;
  for (int i = 0; i < 2 * half_period; i++) samples.push_back(i < half_period ? high : low);
  MixerVoice *v = vorl_mixer_sound_create(&o.out, (int)samples.size(), samples.data(), 0);
  vorl_mixer_sound_set_loop(v, 1);
  return v;
}

}  // namespace

TEST(Mixer, VolumeAndPanPickOneLevelPerChannel) {
  struct Case {
    int volume, pan, stereo;
    unsigned char sample;
    int left, right;  // output bytes
  } cases[] = {
      // Centre at full volume is level 15 a side: 126 x 15 / 32 = 59.
      {0x7FFF, 0, 1, 255, 187, 187},
      // Hard right: level 31 right (122), nothing left.
      {0x7FFF, 0x7FFF, 1, 255, 128, 250},
      // Hard left with the lowest sample: -(127 x 31 / 32) = -123.
      {0x7FFF, -0x8000, 1, 0, 5, 128},
      // Half volume in the centre: levels 7 and 8 of a sample 64 above 128.
      {0x4000, 0, 1, 192, 141, 143},
      // Mono output takes the whole volume on its one channel.
      {0x7FFF, 0, 0, 255, 250, 0},
      {0, 0, 1, 255, 128, 128},
      // Beyond the range the volume and pan are limited.
      {0x12345, 0x12345, 1, 255, 128, 250},
  };
  for (const Case &c : cases) {
    TestOutput o(22050, 64, c.stereo);
    MixerVoice *v = constant_voice(o, 1000, c.sample);
    vorl_mixer_sound_set_volume(v, c.volume);
    vorl_mixer_sound_set_pan(v, c.pan);
    vorl_mixer_sound_play(v);
    o.render();
    for (int f : {0, 63}) {
      EXPECT_EQ(o.left_at(f), c.left) << "volume " << c.volume << " pan " << c.pan << " frame " << f;
      if (c.stereo) {
        EXPECT_EQ(o.right_at(f), c.right) << "volume " << c.volume << " pan " << c.pan;
      }
    }
    vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, CreationResamplesByNearestSample) {
  struct Case {
    int length, rate, output_rate, resampled;
  } cases[] = {
      {22050, 11025, 22050, 44100},  // each byte twice
      {44100, 88200, 22050, 11025},  // every fourth byte
      {1000, 30000, 22050, 735},
      {500, 0, 44100, 500},  // rate 0: as given
  };
  for (const Case &c : cases) {
    TestOutput o(c.output_rate, 16, 1);
    std::vector<unsigned char> in((size_t)c.length);
    for (int i = 0; i < c.length; i++) in[(size_t)i] = (unsigned char)(i * 7 + i / 256);
    MixerVoice *v = vorl_mixer_sound_create(&o.out, c.length, in.data(), c.rate);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->samples->length, c.resampled) << c.length << " at " << c.rate;
    for (int k = 0; k < c.resampled; k++) {
      int64_t source = (int64_t)k * c.length / c.resampled;
      ASSERT_EQ(v->samples->samples[k], in[(size_t)source]) << "sample " << k << " of " << c.length;
    }
    vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, CreationRefusesWhatCannotBeVoiced) {
  TestOutput o(22050, 16, 1);
  unsigned char samples[4] = {1, 2, 3, 4};
  // One byte at 44100 Hz resamples to nothing at 22050 Hz.
  EXPECT_EQ(vorl_mixer_sound_create(&o.out, 1, samples, 44100), nullptr);
  EXPECT_EQ(vorl_mixer_sound_create(&o.out, 0, samples, 0), nullptr);
  EXPECT_EQ(vorl_mixer_sound_create(&o.out, 4, nullptr, 0), nullptr);
  EXPECT_EQ(vorl_mixer_sound_create(&o.out, 4, samples, -1), nullptr);
}

TEST(Mixer, ThePlayRateStepsThroughTheSamples) {
  const int out_rate = 22050, frames = 344;
  for (double ratio : {1.0, 2.0, 0.5, 1.5, 0.3}) {
    TestOutput o(out_rate, frames, 1);
    MixerVoice *v = constant_voice(o, 20000, 200);
    ASSERT_EQ(vorl_mixer_sound_set_rate(v, (int)(out_rate * ratio)), 1);
    vorl_mixer_sound_play(v);
    o.render();
    EXPECT_NEAR(vorl_mixer_sound_position(v), frames * ratio, 1.0) << "ratio " << ratio;
    vorl_mixer_sound_free(v);
  }
  TestOutput o(out_rate, frames, 1);
  MixerVoice *v = constant_voice(o, 100, 200);
  EXPECT_EQ(vorl_mixer_sound_set_rate(v, 0), 0) << "a rate of 0 could never be stepped";
  vorl_mixer_sound_free(v);
}

TEST(Mixer, SumsClipAtTheByteRange) {
  struct Case {
    unsigned char sample;
    int voices, expected;
  } cases[] = {{255, 1, 250}, {255, 2, 255}, {0, 2, 0}, {132, 3, 134}};
  for (const Case &c : cases) {
    TestOutput o(22050, 32, 0);
    std::vector<MixerVoice *> voices;
    for (int i = 0; i < c.voices; i++) {
      voices.push_back(constant_voice(o, 500, c.sample));
      vorl_mixer_sound_set_volume(voices.back(), 0x7FFF);
      vorl_mixer_sound_play(voices.back());
    }
    o.render();
    EXPECT_EQ(o.left_at(5), c.expected) << c.voices << " voices of " << (int)c.sample;
    for (MixerVoice *v : voices) vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, OnlyTheChannelLimitIsHeardAndTheRestKeepTime) {
  // Ten stereo voices in the centre are twenty channels of one level; a
  // sample 4 above 128 adds 1 at level 15, so the bytes count the heard.
  TestOutput o(22050, 690, 1, 16);
  std::vector<MixerVoice *> voices;
  for (int i = 0; i < 10; i++) {
    voices.push_back(constant_voice(o, 1000, 132));
    vorl_mixer_sound_play(voices.back());
  }
  o.render();
  EXPECT_EQ(o.left_at(0), 128 + 8);
  EXPECT_EQ(o.right_at(0), 128 + 8);
  for (MixerVoice *v : voices) EXPECT_EQ(vorl_mixer_sound_position(v), 690);
  for (MixerVoice *v : voices) vorl_mixer_sound_free(v);
}

TEST(Mixer, ALevelChangeWaitsForTheNextCrossingOf128) {
  // 200 is 72 above 128: level 31 gives 68, level 15 gives 33.
  struct Case {
    bool restart;
    int before, after;  // bytes before and after the crossing
  } cases[] = {
      // Half volume: the high half ends at full level, the low half is quieter.
      {false, 128 + 68, 128 - 33},
      // Played again at the same level: the old play ends its half wave,
      // then the voice starts over on the high half.
      {true, 128 + 68, 128 + 68},
  };
  for (const Case &c : cases) {
    TestOutput o(22050, 100, 0);
    MixerVoice *v = square_voice(o, 100, 200, 56);
    vorl_mixer_sound_play(v);
    o.out.frames = 50;
    o.render();
    ASSERT_EQ(o.left_at(10), 128 + 68);
    if (c.restart) {
      vorl_mixer_sound_play(v);
    } else {
      vorl_mixer_sound_set_volume(v, 0x4000);
    }
    o.out.frames = 100;
    o.render();
    EXPECT_EQ(o.left_at(0), c.before);
    EXPECT_EQ(o.left_at(49), c.before);
    EXPECT_EQ(o.left_at(50), c.after) << (c.restart ? "restart" : "volume");
    EXPECT_EQ(o.left_at(99), c.after);
    vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, AVoiceThatEndsOrStopsLeavesTheLists) {
  for (bool stop : {false, true}) {
    TestOutput o(22050, 256, 0);
    MixerVoice *v = constant_voice(o, stop ? 1000 : 100, 255, false);
    vorl_mixer_sound_play(v);
    if (stop) {
      o.render();
      vorl_mixer_sound_stop(v);
    }
    o.render();
    EXPECT_EQ(vorl_mixer_sound_position(v), 0);
    EXPECT_FALSE(v->flags & MIXER_LINKED);
    if (!stop) {
      EXPECT_EQ(o.left_at(50), 250);
      EXPECT_EQ(o.left_at(200), 128) << "silent after its end";
    }
    o.render();
    EXPECT_EQ(o.left_at(0), 128);
    vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, ATinyVoiceAtAHighRateStillPlays) {
  TestOutput o(22050, 344, 0);
  unsigned char samples[2] = {255, 255};
  MixerVoice *v = vorl_mixer_sound_create(&o.out, 2, samples, 0);
  vorl_mixer_sound_set_loop(v, 1);
  vorl_mixer_sound_set_rate(v, 1000000);
  vorl_mixer_sound_play(v);
  o.render();
  EXPECT_EQ(o.left_at(343), 250);
  vorl_mixer_sound_free(v);
}

TEST(Mixer, WritesWrapAndKeepTheLastPartOfLongData) {
  struct Case {
    int length, position;
    int first_at;  // where the first kept byte lands
    int dropped;   // bytes of the data that do not fit
  } cases[] = {
      {40000, 100, 7332, 40000 - 32768},
      {10, 32765, 32765, 0},
      {10, -3, 32765, 0},
      {10, 32768 * 3 + 5, 5, 0},
  };
  for (const Case &c : cases) {
    TestOutput o(22050, 16, 0);
    MixerVoice *v = constant_voice(o, 32768, 128);
    std::vector<unsigned char> data((size_t)c.length);
    for (int i = 0; i < c.length; i++) data[(size_t)i] = (unsigned char)(i % 251);
    EXPECT_EQ(vorl_mixer_sound_write(v, c.length, data.data(), c.position), 1);
    int kept = c.length - c.dropped;
    for (int i = 0; i < kept; i += 97) {
      ASSERT_EQ(v->samples->samples[(c.first_at + i) % 32768], data[(size_t)(c.dropped + i)])
          << "write of " << c.length << " at " << c.position << ", byte " << i;
    }
    if (kept < 32768) {
      EXPECT_EQ(v->samples->samples[(c.first_at + kept) % 32768], 128) << "nothing more";
    }
    vorl_mixer_sound_free(v);
  }
}

TEST(Mixer, ClonesShareTheSamplesButPlayOnTheirOwn) {
  TestOutput o(22050, 64, 0);
  MixerVoice *v = constant_voice(o, 1000, 255);
  vorl_mixer_sound_play(v);
  o.render();
  MixerVoice *copy = vorl_mixer_sound_clone(v);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->samples, v->samples);
  EXPECT_EQ(vorl_mixer_sound_position(copy), 0) << "a clone is not playing";
  EXPECT_TRUE(copy->flags & MIXER_LOOP);
  vorl_mixer_sound_free(v);
  unsigned char low[64];
  for (unsigned char &b : low) b = 0;
  vorl_mixer_sound_write(copy, 64, low, 0);
  vorl_mixer_sound_play(copy);
  o.render();
  EXPECT_EQ(o.left_at(0), 5) << "the samples outlive the first voice";
  vorl_mixer_sound_free(copy);
}
