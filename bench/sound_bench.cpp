// The two per-frame costs of sound: the mixer's block (one table look-up
// and addition per heard channel and frame) and each rider's engine
// synthesis (up to 8820 samples a frame, 16 pipe taps and 4 cell players a
// sample).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/alloc.h"
#include "platform/vorl_audio.h"
#include "platform/vorl_mixer.h"
#include "sound/engine_sound.h"

// Voices at full volume, spread across the pan, for 1/64 s at 22050 Hz;
// state.range(0) voices, all heard within the channel limit of 16 channels.
static void BM_MixerRenderFragment(benchmark::State &state) {
  const int frames = 344, voices = (int)state.range(0);
  std::vector<unsigned char> buffer(frames * 2);
  std::vector<int> left(frames), right(frames);
  MixerOutput out = {buffer.data(), left.data(), right.data(), 16, 1, 22050, frames};
  std::vector<unsigned char> samples(32768);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = (unsigned char)(128 + (int)(i % 64) - 32);
  std::vector<MixerVoice *> playing;
  for (int i = 0; i < voices; i++) {
    MixerVoice *v = vorl_mixer_sound_create(&out, 32768, samples.data(), 0);
    vorl_mixer_sound_set_loop(v, 1);
    vorl_mixer_sound_set_rate(v, 44100 + 97 * i);
    vorl_mixer_sound_set_pan(v, -0x8000 + i * 0x1000);
    vorl_mixer_sound_play(v);
    playing.push_back(v);
  }
  for (auto _ : state) {
    vorl_mixer_render(&out);
    benchmark::DoNotOptimize(buffer.data());
  }
  for (MixerVoice *v : playing) vorl_mixer_sound_free(v);
  state.SetItemsProcessed((int64_t)state.iterations() * frames);
}
BENCHMARK(BM_MixerRenderFragment)->Arg(1)->Arg(8)->Arg(40);

// One frame's synthesis for one rider at 60 frames a second (735 samples)
// on the built-in four-stroke, into a voice of the readback device.
static void BM_EngineSynthesiseFrame(benchmark::State &state) {
  audio_device = vorl_audio_open_readback(nullptr, 88320, 690);
  EngineSoundRecord *sound = &engine_sounds[0];
  engine_sound_init(sound, nullptr, nullptr);
  float rpm = 6000;
  for (auto _ : state) {
    engine_sound_synthesise(sound, rpm, 1.0f, 735);
    rpm = rpm > 11000 ? 3000 : rpm + 37;
  }
  engine_sound_free(0);
  vorl_audio_close(audio_device);
  audio_device = nullptr;
  state.SetItemsProcessed((int64_t)state.iterations() * 735);
}
BENCHMARK(BM_EngineSynthesiseFrame);
