/*
 * Forwards audio calls to the function table of whichever driver opened the device. The one piece
 * of shared state is current_audio_driver: a successful open sets it, both opens refuse while it
 * is set, and close clears it. While it is null, the other calls return 0 or null, or do nothing,
 * without reaching a driver.
 */
#include "platform/vorl_audio.h"

#include "platform/vorl_audio_drivers.h"
#include "platform/vorl_options.h"

const AudioDriver *current_audio_driver = nullptr;

AudioDevice *vorl_audio_open(VorlWindow *window) {
  if (current_audio_driver) return nullptr;
  // A driver switched off by its option leaves a null entry for the loop to skip. With both on, a
  // null device from the first moves the loop on to the second.
  const AudioDriver *tries[] = {vorl_option_bool("dsnd", 1) ? &directsound_audio_driver : nullptr,
                                vorl_option_bool("waveout", 1) ? &waveout_audio_driver : nullptr};
  for (const AudioDriver *driver : tries) {
    if (!driver) continue;
    if (AudioDevice *device = driver->open(window)) {
      // Set only after a device exists, so a failed open leaves the pointer null and another open
      // can be tried.
      current_audio_driver = driver;
      return device;
    }
  }
  return nullptr;
}

AudioDevice *vorl_audio_open_readback(VorlWindow *window, int rate, int block_frames) {
  if (current_audio_driver) return nullptr;
  AudioDevice *device = readback_audio_driver.open_readback(window, rate, block_frames);
  if (device) current_audio_driver = &readback_audio_driver;
  return device;
}

// Voices of the closed device must not be used after another one opens: the voice calls check only
// that some driver is current and would hand it the old pointer.
void vorl_audio_close(AudioDevice *device) {
  if (!current_audio_driver) return;
  current_audio_driver->close(device);
  current_audio_driver = nullptr;
}

int vorl_audio_update(AudioDevice *device) { return current_audio_driver ? current_audio_driver->update(device) : 0; }

const unsigned char *vorl_audio_render_block(AudioDevice *device) {
  return current_audio_driver ? current_audio_driver->render_block(device) : nullptr;
}

AudioVoice *vorl_sound_create(AudioDevice *device, int length, const unsigned char *samples, int rate) {
  return current_audio_driver && device ? current_audio_driver->sound_create(device, length, samples, rate) : nullptr;
}

// The voice slots of the driver in use; a voice without a device does nothing.
#define VOICE_SLOT(name, ...) (current_audio_driver && voice ? current_audio_driver->name(voice, ##__VA_ARGS__) : 0)

AudioVoice *vorl_sound_clone(AudioVoice *voice) {
  return current_audio_driver && voice ? current_audio_driver->sound_clone(voice) : nullptr;
}
// Written out because this slot returns void, which cannot share a conditional expression with the
// macro's 0.
void vorl_sound_free(AudioVoice *voice) {
  if (current_audio_driver && voice) current_audio_driver->sound_free(voice);
}
int vorl_sound_play(AudioVoice *voice) { return VOICE_SLOT(sound_play); }
int vorl_sound_stop(AudioVoice *voice) { return VOICE_SLOT(sound_stop); }
int vorl_sound_set_rate(AudioVoice *voice, int hz) { return VOICE_SLOT(sound_set_rate, hz); }
int vorl_sound_set_volume(AudioVoice *voice, int volume) { return VOICE_SLOT(sound_set_volume, volume); }
int vorl_sound_set_pan(AudioVoice *voice, int pan) { return VOICE_SLOT(sound_set_pan, pan); }
int vorl_sound_set_loop(AudioVoice *voice, int loop) { return VOICE_SLOT(sound_set_loop, loop); }
// A result of 0 can mean the start of the samples, a null voice or no open device.
int vorl_sound_position(AudioVoice *voice) { return VOICE_SLOT(sound_position); }
int vorl_sound_write(AudioVoice *voice, int length, const unsigned char *data, int position) {
  return VOICE_SLOT(sound_write, length, data, position);
}
