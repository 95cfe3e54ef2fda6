// The software mixer behind the mixed audio drivers. Voices are resampled
// once, when they are made, to the output rate; volume and pan pick one of 32
// precomputed levels per channel; the loudest channels are mixed first and
// only as many as the channel limit allows are heard; and a change of level
// waits for the waveform's next crossing of 128 so that it does not click.
// The mixer has no lock: a driver that mixes on a thread of its own holds its
// lock around every call.
#pragma once

#include <cstdint>

// Samples shared by a voice and its clones: unsigned 8-bit, 128 silence,
// with three spare bytes after the last.
struct SoundData {
  int references;
  int length;
  unsigned char *samples;
};

struct MixerVoice;

// One channel of a voice, a node of the level list of its level.
struct MixerChannel {
  MixerVoice *voice;
  MixerChannel *next;
  MixerChannel *previous;
  uint32_t position;     // sample index
  uint32_t fraction;     // units of 2^-32 sample
  uint8_t level;         // 0 .. 31
  uint8_t level_in_use;  // the level mixed in the previous block
};

enum {
  MIXER_LOOP = 1,
  MIXER_LINKED = 2,  // playing: its channels are in the level lists
  MIXER_STEREO = 4,
  MIXER_RESTART = 8,
  MIXER_FINISHED = 16,
};

struct MixerVoice {
  MixerChannel left;   // the only channel with mono output
  MixerChannel right;  // stereo output only
  int output_rate;
  int play_rate;  // the output rate steps the samples one to one
  int volume;     // 0 .. 0x7FFF
  int pan;        // -0x8000 (left) .. 0x7FFF (right); -0x8000 with mono output
  uint8_t flags;
  SoundData *samples;
};

struct MixerOutput {
  unsigned char *buffer;  // frames bytes, or frames x 2 interleaved in stereo
  int *left;
  int *right;         // stereo only
  int channel_limit;  // most channels heard in one block
  int stereo;
  int rate;
  int frames;  // per block
};

// Highest level a channel can have; level 0 is silent.
constexpr int MIXER_LEVELS = 32;

// A voice of the samples (copied) resampled from rate to the output's rate;
// rate 0 takes them as they are. NULL when the samples would resample to
// nothing or memory runs out.
MixerVoice *vorl_mixer_sound_create(const MixerOutput *output, int length, const unsigned char *samples, int rate);

// Mixes one block of output->frames frames into output->buffer.
void vorl_mixer_render(MixerOutput *output);

MixerVoice *vorl_mixer_sound_clone(const MixerVoice *voice);
void vorl_mixer_sound_free(MixerVoice *voice);
// Starts from the beginning, also when the voice already plays. 1.
int vorl_mixer_sound_play(MixerVoice *voice);
// The next render takes the voice out. 1.
int vorl_mixer_sound_stop(MixerVoice *voice);
// 0 for a rate that is not above 0, which could never be stepped.
int vorl_mixer_sound_set_rate(MixerVoice *voice, int hz);
int vorl_mixer_sound_set_volume(MixerVoice *voice, int volume);
int vorl_mixer_sound_set_pan(MixerVoice *voice, int pan);
int vorl_mixer_sound_set_loop(MixerVoice *voice, int loop);
// Bytes from the start of the samples; 0 when not playing or about to restart.
int vorl_mixer_sound_position(const MixerVoice *voice);
// Copies data into the samples from position on, wrapping at the end; of
// data longer than the voice only the last part fits. 1.
int vorl_mixer_sound_write(MixerVoice *voice, int length, const unsigned char *data, int position);
