// The audio device front end: one device at a time, opened through one of
// three drivers that share a table of sixteen operations, and voices on it.
// A voice is a block of unsigned 8-bit mono samples (128 silence) that loops
// or plays once at a rate, volume (0 .. 0x7FFF) and pan (-0x8000 left ..
// 0x7FFF right) the game changes every frame.
#pragma once

struct VorlWindow;
struct AudioDevice;
struct AudioVoice;

struct AudioDriver {
  AudioDevice *(*open)(VorlWindow *window);
  AudioDevice *(*open_readback)(VorlWindow *window, int rate, int block_frames);
  void (*close)(AudioDevice *device);
  int (*update)(AudioDevice *device);
  const unsigned char *(*render_block)(AudioDevice *device);
  AudioVoice *(*sound_create)(AudioDevice *device, int length, const unsigned char *samples, int rate);
  AudioVoice *(*sound_clone)(AudioVoice *voice);
  void (*sound_free)(AudioVoice *voice);
  int (*sound_play)(AudioVoice *voice);
  int (*sound_stop)(AudioVoice *voice);
  int (*sound_set_rate)(AudioVoice *voice, int hz);
  int (*sound_set_volume)(AudioVoice *voice, int volume);
  int (*sound_set_pan)(AudioVoice *voice, int pan);
  int (*sound_set_loop)(AudioVoice *voice, int loop);
  int (*sound_position)(AudioVoice *voice);
  int (*sound_write)(AudioVoice *voice, int length, const unsigned char *data, int position);
};

// The driver of the open device, NULL while none is open.
extern const AudioDriver *current_audio_driver;

// DirectSound first when the option "dsnd" is on (it never opens on this
// platform), then the mixing thread on the system's audio when "waveout" is
// on. NULL, logged, when a device is already open or none can be had: the
// game then runs silent.
AudioDevice *vorl_audio_open(VorlWindow *window);
// The mixer driven by the caller, one block of block_frames stereo frames at
// rate per vorl_audio_render_block, for recording the game's sound.
AudioDevice *vorl_audio_open_readback(VorlWindow *window, int rate, int block_frames);
void vorl_audio_close(AudioDevice *device);
// Once per frame; 1.
int vorl_audio_update(AudioDevice *device);
// The readback driver's next block of interleaved left and right bytes;
// NULL from the other drivers.
const unsigned char *vorl_audio_render_block(AudioDevice *device);

// The samples are copied. Rate 0 is the device's own rate.
AudioVoice *vorl_sound_create(AudioDevice *device, int length, const unsigned char *samples, int rate);
// A new voice sharing the samples.
AudioVoice *vorl_sound_clone(AudioVoice *voice);
void vorl_sound_free(AudioVoice *voice);
// Starts from the beginning. 1, or 0 on failure.
int vorl_sound_play(AudioVoice *voice);
int vorl_sound_stop(AudioVoice *voice);
int vorl_sound_set_rate(AudioVoice *voice, int hz);
int vorl_sound_set_volume(AudioVoice *voice, int volume);
int vorl_sound_set_pan(AudioVoice *voice, int pan);
int vorl_sound_set_loop(AudioVoice *voice, int loop);
// Play position in bytes from the start of the samples.
int vorl_sound_position(AudioVoice *voice);
// Copies data into the voice's samples from position on, wrapping at the end.
int vorl_sound_write(AudioVoice *voice, int length, const unsigned char *data, int position);
