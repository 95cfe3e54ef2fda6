// Each rider's engine sound: synthesised at 44100 Hz from the engine's speed
// and load, a blend of four table cells restarted at every firing cycle and
// passed through the pipe's echo, streamed into one looping voice per slot
// whose rate, volume and pan follow the bike's motion past the listener.
// Main thread only; the voice's samples are written under the audio lock.
#pragma once

#include <cstdint>

#include "sound/engine_profile.h"

struct AudioVoice;
struct FileStream;
struct RiderRecord;

constexpr int ENGINE_RING_SAMPLES = 32768;

// One of the four cell players of the blend.
struct EngineSamplePlayer {
  const float *samples;
  int count;  // samples in the cell; reads past it are 0
  float gain;
  uint32_t position;  // fixed point, 10 fractional bits
  int32_t step;       // per output sample, same fixed point
};

struct EngineSoundRecord {
  AudioVoice *voice;  // NULL: no sound for this slot
  EngineSoundProfile profile;
  float ring[ENGINE_RING_SAMPLES];  // output history, read by the pipe taps
  float cycle_frequency;
  // 0 silences a demo rider whose recording has run out.
  float volume_factor;
  float last_rpm;
  uint32_t write_index;  // ring and voice position of the next sample
  uint32_t cycle_phase;  // 2^24 per firing cycle
  int32_t cycle_count;
  // Cells (low rpm, low load), (high, low), (low, high), (high, high).
  EngineSamplePlayer voices[4];
};

extern EngineSoundRecord engine_sounds[160];

// Sets the record up for a new bike (NULL: no bike). Without a texture name
// the bike's own is used to find its ".braap" description.
void engine_sound_init(EngineSoundRecord *sound, const RiderRecord *bike, const char *bike_texture_name);
// Once per drawn frame for each slot with a rider and a voice: synthesises
// up to 0.1 s ahead of the voice and sets its rate, volume and pan from the
// listener in camera_state. volume is the frame's overall engine volume.
void engine_sound_update(const RiderRecord *bike, EngineSoundRecord *sound, float volume);
// The two halves of the update. Synthesis writes count samples at the
// record's write index into the ring and the voice; placing sets the voice's
// rate, volume and pan from a source at position moving at velocity.
void engine_sound_synthesise(EngineSoundRecord *sound, float rpm, float torque, uint32_t count);
void engine_sound_place(EngineSoundRecord *sound, const float position[3], const float velocity[3], float volume);
// The class default description ("@default<class>.braap"), or NULL.
FileStream *engine_sound_open_default_braap(const RiderRecord *bike);

// The slot's voice freed (its rider goes).
void engine_sound_free(int slot);
// 1 audible, 0 silent (demo riders whose frames ran out).
void engine_sound_set_volume_factor(int slot, float factor);
// The tables loaded this run freed, at shutdown.
void engine_sound_free_tables(void);
// Registers set-up, freeing and the volume factor with the race step.
void engine_sound_register_hooks(void);
