// How one bike's engine sounds: the sound table it plays, how engine speed
// and torque map onto the table, the exhaust pipe's echo taps and the
// per-cycle variation. The built-in profiles stand in for bikes without a
// ".braap" description file.
#pragma once

#include <cstdint>

struct FileStream;
struct SoundTable;

constexpr int ENGINE_PIPE_TAPS = 16;
constexpr int ENGINE_VARIATIONS = 100;
constexpr float ENGINE_SOUND_RATE = 44100.0f;
// Shared by the pipe delays and the Doppler shift, in ft/s.
extern const float speed_of_sound;

struct EngineSoundProfile {
  const SoundTable *table;
  float cycles_per_rev;           // 0.5 four-stroke, 1 two-stroke
  float low_torque, high_torque;  // mapped to load 0 and load 1
  float min_rpm;
  // 32768 minus each tap's delay in samples, and each tap's gain.
  int32_t tap_offset[ENGINE_PIPE_TAPS];
  float tap_gain[ENGINE_PIPE_TAPS];
  // Per-cycle rpm offsets and factors, used in turn.
  float bias[ENGINE_VARIATIONS], scale[ENGINE_VARIATIONS];
  int bias_count, scale_count;
};

// The built-in waves, tables and profiles; made once, by the first set-up.
void engine_profiles_build(void);
extern EngineSoundProfile profile_four_stroke;
extern EngineSoundProfile profile_two_stroke;
extern EngineSoundProfile profile_class_50;

// The built-in profile of a bike class: "50", the four-strokes ending in
// "f", the other two-strokes; no class is a four-stroke.
const EngineSoundProfile *engine_profile_for_class(const char *class_name);

// Taps first to last (each clamped into 0 .. 15, last not below first)
// spread over the pipe's length; the other taps keep their values.
void engine_sound_set_pipe(EngineSoundProfile *profile, float length, float spread, float gain, int first, int last);

// Reads the items of a ".braap" description into the profile.
void engine_profile_read_braap(EngineSoundProfile *profile, FileStream *stream);

// Tables made by the built-ins or loaded from files are freed; the
// built-ins are made again at the next set-up.
void engine_profiles_free_tables(void);
