// The three audio drivers behind the front end, and the mixer's voice
// operations as driver slots; for the platform library's audio modules only.
#pragma once

#include "platform/vorl_audio.h"
#include "platform/vorl_mixer.h"

extern const AudioDriver directsound_audio_driver;
extern const AudioDriver waveout_audio_driver;
extern const AudioDriver readback_audio_driver;

// A mixed driver's device record starts with its MixerOutput, so the voice
// slots reach the output through the device pointer.
inline MixerOutput *mixer_output_of(AudioDevice *device) { return reinterpret_cast<MixerOutput *>(device); }
inline MixerVoice *mixer_voice_of(AudioVoice *voice) { return reinterpret_cast<MixerVoice *>(voice); }
inline AudioVoice *audio_voice_of(MixerVoice *voice) { return reinterpret_cast<AudioVoice *>(voice); }

// Slots 5 to 15 over the mixer, each call made while a Lock is held (a
// record whose constructor takes the driver's lock and whose destructor
// gives it back).
template <class Lock>
struct MixedVoiceSlots {
  static AudioVoice *create(AudioDevice *device, int length, const unsigned char *samples, int rate) {
    [[maybe_unused]] Lock lock;
    return audio_voice_of(vorl_mixer_sound_create(mixer_output_of(device), length, samples, rate));
  }
  static AudioVoice *clone(AudioVoice *voice) {
    [[maybe_unused]] Lock lock;
    return audio_voice_of(vorl_mixer_sound_clone(mixer_voice_of(voice)));
  }
  static void free(AudioVoice *voice) {
    [[maybe_unused]] Lock lock;
    vorl_mixer_sound_free(mixer_voice_of(voice));
  }
  static int play(AudioVoice *voice) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_play(mixer_voice_of(voice));
  }
  static int stop(AudioVoice *voice) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_stop(mixer_voice_of(voice));
  }
  static int set_rate(AudioVoice *voice, int hz) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_set_rate(mixer_voice_of(voice), hz);
  }
  static int set_volume(AudioVoice *voice, int volume) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_set_volume(mixer_voice_of(voice), volume);
  }
  static int set_pan(AudioVoice *voice, int pan) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_set_pan(mixer_voice_of(voice), pan);
  }
  static int set_loop(AudioVoice *voice, int loop) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_set_loop(mixer_voice_of(voice), loop);
  }
  static int position(AudioVoice *voice) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_position(mixer_voice_of(voice));
  }
  static int write(AudioVoice *voice, int length, const unsigned char *data, int at) {
    [[maybe_unused]] Lock lock;
    return vorl_mixer_sound_write(mixer_voice_of(voice), length, data, at);
  }
};

// The driver table of a mixed driver: its own open, close and render, the
// mixer's voice slots.
template <class Lock>
constexpr AudioDriver mixed_audio_driver(AudioDevice *(*open)(VorlWindow *),
                                         AudioDevice *(*open_readback)(VorlWindow *, int, int),
                                         void (*close)(AudioDevice *),
                                         const unsigned char *(*render_block)(AudioDevice *)) {
  using S = MixedVoiceSlots<Lock>;
  return AudioDriver{open,         open_readback, close,       [](AudioDevice *) { return 1; },
                     render_block, S::create,     S::clone,    S::free,
                     S::play,      S::stop,       S::set_rate, S::set_volume,
                     S::set_pan,   S::set_loop,   S::position, S::write};
}
