/*
 * Synthesises each bike's engine into a looping voice and places that voice around the camera.
 * engine_sound_init must prepare a slot's record first; engine_sound_update then measures how far
 * the voice has played and has engine_sound_synthesise write the samples needed to stay ahead of
 * it. Each engine cycle, start_cycle picks four table cells around the current rpm and load, and
 * the ring of past output feeds the exhaust echo. Rate, volume and pan are set afterwards from the
 * bike's and the camera's motion. The race code reaches the records in engine_sounds by slot,
 * through three hooks.
 */
#include "sound/engine_sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bike/engine.h"
#include "bike/rider_record.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "core/vec.h"
#include "platform/vorl_audio.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/camera_state.h"
#include "sound/sound_table.h"

EngineSoundRecord engine_sounds[MAX_RIDERS];

namespace {

// Wrapping by mask works only while the ring size is a power of two.
constexpr uint32_t RING_MASK = ENGINE_RING_SAMPLES - 1;
constexpr uint32_t FIRST_WRITE_INDEX = 11025;
// The writer keeps 0.1 s ahead of the voice and catches up at most 0.2 s a
// frame after a stall.
constexpr uint32_t LEAD_SAMPLES = 4410;
constexpr uint32_t MOST_SAMPLES_PER_UPDATE = 8820;
// Engine phase is fixed point with 24 fraction bits. Phase and step together stay far below the
// 32-bit limit, because a step is at most one cycle.
constexpr uint32_t CYCLE_ONE = 1u << 24;
constexpr float RING_LIMIT = 16.0f;
constexpr float LOWEST_CYCLE_FREQUENCY = 5.0f;
constexpr float FIRST_CYCLE_FREQUENCY = 10.0f;
constexpr float FIRST_RPM = 1000.0f;
constexpr float NEAREST_LISTENER_SQUARED = 1.0f / 1024.0f;
constexpr float FALLOFF_DISTANCE = 48.0f;  // ft for each further step of falloff
constexpr float LOWEST_RATE = 100.0f, HIGHEST_RATE = 1000000.0f;
constexpr float FASTEST_CLOSING_SHIFT = 0.125f;
constexpr int FULL_VOLUME = 32767;

// Toward zero, saturating: outside data can ask for absurd steps.
int32_t trunc_to_int32(double v) { return (int32_t)clamp_nan_low(v, -2147483648.0, 2147483647.0); }

// Phase advance per sample: 10 cycles a second give 10 / 44100 * 2^24, rounded to 3804.
uint32_t engine_step_of(float cycle_frequency) {
  // One cycle a sample at most, so the phase arithmetic stays defined.
  float f = cycle_frequency < ENGINE_SOUND_RATE ? cycle_frequency : ENGINE_SOUND_RATE;
  return (uint32_t)std::nearbyint(f / ENGINE_SOUND_RATE * (float)CYCLE_ONE);
}

// How many keys from the first are not above value, up to the first above.
template <class Key>
int keys_not_above(const SoundTable *t, int n, float value, Key key) {
  int i = 0;
  while (i < n && !(key(t, i) > value)) i++;
  return i;
}

// When both keys are the same cell, the whole weight goes to the high side, so the cell counts
// once and nothing is divided by a zero key difference.
float weight(float value, float lo_key, float hi_key, bool same) {
  return same ? 1.0f : clamp_nan_low((value - lo_key) / (hi_key - lo_key), 0, 1);
}

// Chooses what the four voices play for the next cycle: the table cells on both sides of the rpm
// and of the load, weighted bilinearly. n of count is how far the current update has got when the
// cycle begins.
void start_cycle(EngineSoundRecord *s, uint32_t n, uint32_t count, float rpm, float load) {
  const EngineSoundProfile *p = &s->profile;
  const SoundTable *t = p->table;
  uint32_t k = (uint32_t)s->cycle_count;
  // The rpm glides from the last update's value to the new one: from 1000 to 3000, a cycle
  // starting at sample 200 of 800 gets 1500 before bias and scale.
  float r = (s->last_rpm + (rpm - s->last_rpm) * (float)n / (float)count + p->bias[k % (uint32_t)p->bias_count]) *
            p->scale[k % (uint32_t)p->scale_count];
  // The negated comparison also replaces NaN by the lowest rpm.
  if (!(r >= p->min_rpm)) r = p->min_rpm;

  // A row's rpm key is read from its first column and a column's load key from the first row; keys
  // in other cells are not looked at.
  auto rpm_key = [](const SoundTable *tab, int row) { return tab->cells[row * tab->cols].rpm_key; };
  auto load_key = [](const SoundTable *tab, int col) { return tab->cells[col].load_key; };
  // With row keys 1000, 2000 and 4000, an rpm of 3000 gives i = 2, so rows 1 and 2 at weight 0.5
  // each. Below the first or above the last key both rows are the same end row.
  int i = keys_not_above(t, t->rows, r, rpm_key);
  int row_lo = i > 0 ? i - 1 : 0, row_hi = i < t->rows ? i : t->rows - 1;
  int j = keys_not_above(t, t->cols, load, load_key);
  int col_lo = j > 0 ? j - 1 : 0, col_hi = j < t->cols ? j : t->cols - 1;

  s->cycle_count = (int32_t)(k + 1);
  float f = r * p->cycles_per_rev / 60.0f;
  s->cycle_frequency = f > LOWEST_CYCLE_FREQUENCY ? f : LOWEST_CYCLE_FREQUENCY;

  float wr = weight(r, rpm_key(t, row_lo), rpm_key(t, row_hi), row_lo == row_hi);
  float wl = weight(load, load_key(t, col_lo), load_key(t, col_hi), col_lo == col_hi);
  const int rows[4] = {row_lo, row_hi, row_lo, row_hi};
  const int cols[4] = {col_lo, col_lo, col_hi, col_hi};
  const float gains[4] = {(1 - wr) * (1 - wl), wr * (1 - wl), (1 - wr) * wl, wr * wl};
  for (int v = 0; v < 4; v++) {
    const SoundTableCell *cell = &t->cells[rows[v] * t->cols + cols[v]];
    EngineSamplePlayer *player = &s->voices[v];
    // Successive engine cycles play successive recorded cycles, so a cell with several does not
    // repeat one; remap, where present, sets another order.
    uint32_t index = (uint32_t)s->cycle_count;
    if (cell->remap) index = cell->remap[index % (uint32_t)cell->remap_count];
    float per_cycle = (float)cell->count / (float)cell->cycles;
    // Where the chosen cycle begins: with 4000 samples in 4 cycles, index 6 is cycle 2 and starts
    // at sample 2000.
    uint32_t first = (uint32_t)trunc_to_int32((float)(index % (uint32_t)cell->cycles) * per_cycle);
    player->samples = cell->samples;
    player->count = cell->count;
    player->gain = gains[v];
    // Positions and steps carry 10 fraction bits.
    player->position = first << 10;
    // One recorded cycle is stretched to last one engine cycle: 1024 samples at 10 cycles a second
    // give a step of 237, about 0.23 samples.
    player->step = trunc_to_int32(per_cycle * s->cycle_frequency / ENGINE_SOUND_RATE * 1024.0f);
  }
}

// Tries name with its ending from cut on replaced by ".braap".
FileStream *open_braap(char *name, char *cut) {
  // The room is worked out from a buffer of 1024 bytes, so name must point to the start of one
  // that large.
  size_t room = 1024 - (size_t)(cut - name);
  snprintf(cut, room, ".braap");
  return fs_open(name, "rb");
}

// The bike's own description beside its texture: the texture name with its
// extension, then each "-" part from the end, replaced by ".braap"; else the
// class default.
FileStream *find_braap(const RiderRecord *bike, const char *texture) {
  // The limit leaves space for the longer ending within the 1024 bytes.
  if (texture && strlen(texture) < 1000) {
    char name[1024];
    snprintf(name, sizeof name, "%s", texture);
    char *slash = strrchr(name, '/');
    // Only the file name is shortened, so a dot or dash in a folder name is never cut at.
    char *base = slash ? slash + 1 : name;
    char *cut = strrchr(base, '.');
    // For "bikes/blue-12-a.png" this tries "blue-12-a.braap", "blue-12.braap" and "blue.braap" in
    // that folder. A name without an extension goes straight to the class default.
    while (cut) {
      if (FileStream *f = open_braap(name, cut)) return f;
      *cut = 0;
      cut = strrchr(base, '-');
    }
  }
  return engine_sound_open_default_braap(bike);
}

}  // namespace

void engine_sound_synthesise(EngineSoundRecord *s, float rpm, float torque, uint32_t count) {
  const EngineSoundProfile *p = &s->profile;
  // A torque range of -2.5 to 2.5 maps torque 0 to load 0.5.
  float load = clamp_nan_low((torque - p->low_torque) / (p->high_torque - p->low_torque), 0, 1);
  if (count > MOST_SAMPLES_PER_UPDATE) count = MOST_SAMPLES_PER_UPDATE;
  uint32_t engine_step = engine_step_of(s->cycle_frequency);
  for (uint32_t n = 0; n < count; n++) {
    float sum = 0;
    for (int j = 0; j < ENGINE_PIPE_TAPS; j++) {
      // The ring holds the finished mix, echoes included, so each echo is itself echoed again.
      sum += p->tap_gain[j] * s->ring[(s->write_index + (uint32_t)p->tap_offset[j]) & RING_MASK];
    }
    for (EngineSamplePlayer &v : s->voices) {
      uint32_t at = v.position >> 10;
      // A voice that has run past its samples stays silent until the next cycle restarts it.
      if (at < (uint32_t)v.count) sum += v.gain * v.samples[at];
      v.position += (uint32_t)v.step;
    }
    // The limit keeps the feedback from growing without bound when a description asks for strong
    // pipe gains.
    s->ring[s->write_index] = clamp_nan_low(sum, -RING_LIMIT, RING_LIMIT);
    s->cycle_phase += engine_step;
    if (s->cycle_phase >= CYCLE_ONE) {
      start_cycle(s, n, count, rpm, load);
      engine_step = engine_step_of(s->cycle_frequency);
      // Keeping the remainder of the phase, rather than setting it to 0, holds the average cycle
      // rate exact.
      s->cycle_phase -= CYCLE_ONE;
    }
    s->write_index = (s->write_index + 1) & RING_MASK;
  }
  // Set only after the loop, because start_cycle glides from the previous value.
  s->last_rpm = rpm;

  static unsigned char bytes[MOST_SAMPLES_PER_UPDATE];
  // write_index has moved on by count, so stepping back finds the first new sample.
  uint32_t start = (s->write_index - count) & RING_MASK;
  for (uint32_t i = 0; i < count; i++) {
    // Levels -1 to 1 become bytes 0 to 254 with silence at 127; louder samples are clipped.
    float b = std::nearbyint(127.0f * s->ring[(start + i) & RING_MASK] + 127.0f);
    bytes[i] = (unsigned char)clamp_nan_low(b, 0, 255);
  }
  vorl_sound_write(s->voice, (int)count, bytes, (int)start);
}

// Rate from the Doppler shift, volume from the distance, pan from the side
// of the view the bike is on.
void engine_sound_place(EngineSoundRecord *s, const float position[3], const float velocity[3], float volume) {
  const CameraState *cam = &camera_state;
  float d[3];
  // Points from the bike to the listener, so a positive dot product with the bike's velocity means
  // it is closing in.
  sub3(d, cam->position, position);
  float distance_squared = dot3(d, d);
  float distance = std::sqrt(distance_squared);
  float shift = 1, pan = 0;
  // Closer than 1/32 ft there is no usable direction, and at 0 the division would fail; the sound
  // then stays centred and unshifted.
  if (distance_squared >= NEAREST_LISTENER_SQUARED) {
    float u[3] = {d[0] / distance, d[1] / distance, d[2] / distance};
    const float right[3] = {cam->rotation[0][0], cam->rotation[1][0], cam->rotation[2][0]};
    // A bike closing at a tenth of the speed of sound on a still camera gives 1 / 0.9, a rate of
    // about 49000.
    float num = 1 - dot3(cam->velocity, u) / speed_of_sound, den = 1 - dot3(velocity, u) / speed_of_sound;
    shift = num <= 8 * den ? num / den : FASTEST_CLOSING_SHIFT;
    pan = -dot3(u, right);
  }
  float rate = clamp_nan_low(ENGINE_SOUND_RATE * shift, LOWEST_RATE, HIGHEST_RATE);
  vorl_sound_set_rate(s->voice, (int)rate);
  float distance_from_one = (distance - 1) / FALLOFF_DISTANCE;
  // Full volume within 1 ft, half at 49 ft, a third at 97 ft.
  float falloff = distance_from_one > 0 ? 1 + distance_from_one : 1;
  float level = clamp_nan_low(volume / falloff * s->volume_factor * (float)FULL_VOLUME, 0, (float)FULL_VOLUME);
  vorl_sound_set_volume(s->voice, (int)level);
  vorl_sound_set_pan(s->voice, (int)(clamp_nan_low(pan, -1, 1) * (float)FULL_VOLUME));
}

FileStream *engine_sound_open_default_braap(const RiderRecord *bike) {
  const char *class_name = bike ? bike_get_class_name(bike) : nullptr;
  if (!class_name) return nullptr;
  // Only these exact names have a default description; another class gets null and keeps its
  // built-in profile.
  for (const char *known : {"50", "125", "250f", "250", "450f"}) {
    if (strcmp(class_name, known) == 0) {
      char name[32];
      snprintf(name, sizeof name, "@default%s.braap", known);
      return fs_open(name, "rb");
    }
  }
  return nullptr;
}

void engine_sound_init(EngineSoundRecord *sound, const RiderRecord *bike, const char *bike_texture_name) {
  engine_profiles_build();
  // A record set up again without its voice freed would lose it.
  if (sound->voice) vorl_sound_free(sound->voice);
  sound->voice = nullptr;
  // Without a device the record is still filled in, but its voice stays null and
  // engine_sound_update leaves it alone.
  if (audio_device) {
    static unsigned char silence[ENGINE_RING_SAMPLES];
    memset(silence, 128, sizeof silence);
    sound->voice = vorl_sound_create(audio_device, ENGINE_RING_SAMPLES, silence, 0);
    if (sound->voice) {
      vorl_sound_set_loop(sound->voice, 1);
      vorl_sound_set_volume(sound->voice, 0);
      vorl_sound_play(sound->voice);
    }
  }
  memset(sound->ring, 0, sizeof sound->ring);
  sound->cycle_frequency = FIRST_CYCLE_FREQUENCY;
  // Setting up a slot resets its factor, so engine_sound_set_volume_factor has to come afterwards.
  sound->volume_factor = 1;
  sound->last_rpm = FIRST_RPM;
  sound->write_index = FIRST_WRITE_INDEX;
  sound->cycle_phase = 0;
  sound->cycle_count = 0;

  // A copy, so that a description changes this bike alone and not the shared built-in profile.
  sound->profile = *engine_profile_for_class(bike ? bike_get_class_name(bike) : nullptr);
  const char *texture = bike_texture_name ? bike_texture_name : bike ? bike_get_bike_texture_name(bike) : nullptr;
  if (FileStream *braap = find_braap(bike, texture)) {
    // A description brings its own pipe: without a pipe item there is none.
    engine_sound_set_pipe(&sound->profile, 1.0f, 1.0f, 0.0f, 0, ENGINE_PIPE_TAPS - 1);
    engine_profile_read_braap(&sound->profile, braap);
    fs_close(braap);
  }
  EngineSoundProfile *p = &sound->profile;
  // A "scale" or "bias" item without numbers leaves a count of 0, which start_cycle would use as a
  // divisor.
  if (p->scale_count == 0) {
    p->scale[0] = 1;
    p->scale_count = 1;
  }
  if (p->bias_count == 0) {
    p->bias[0] = 0;
    p->bias_count = 1;
  }
  // Silent until the first cycle starts, about 0.1 s into the synthesis at 10 cycles a second.
  for (EngineSamplePlayer &v : sound->voices) {
    v.samples = p->table->cells[0].samples;
    v.count = p->table->cells[0].count;
    v.gain = 0;
    v.position = 0;
    v.step = 0;
  }
}

void engine_sound_update(const RiderRecord *bike, EngineSoundRecord *sound, float volume) {
  if (!sound->voice) return;
  float rpm = bike_engine_rpm(bike);
  uint32_t play = (uint32_t)vorl_sound_position(sound->voice);
  // Unsigned arithmetic and the mask handle the wrap: playing at 32000 with the writer at 3000
  // leaves 642 samples to write.
  uint32_t count = (play + LEAD_SAMPLES - sound->write_index) & RING_MASK;
  if (count > 0) {
    engine_sound_synthesise(sound, rpm, bike_engine_torque(bike), count);
  }
  dBodyID chassis = bike_get_chassis_body(bike);
  const dReal *p = dBodyGetPosition(chassis), *v = dBodyGetLinearVel(chassis);
  float position[3] = {(float)p[0], (float)p[1], (float)p[2]};
  float velocity[3] = {(float)v[0], (float)v[1], (float)v[2]};
  engine_sound_place(sound, position, velocity, volume);
}

void engine_sound_free(int slot) {
  if (slot < 0 || slot >= MAX_RIDERS) return;
  vorl_sound_free(engine_sounds[slot].voice);
  // Cleared so that a later update skips the slot and a later set-up does not free the voice
  // twice.
  engine_sounds[slot].voice = nullptr;
}

void engine_sound_set_volume_factor(int slot, float factor) {
  if (slot >= 0 && slot < MAX_RIDERS) engine_sounds[slot].volume_factor = factor;
}

void engine_sound_free_tables(void) { engine_profiles_free_tables(); }

namespace {

void init_slot(int slot, const char *bike_texture) {
  // The slot may hold no rider; engine_sound_init then falls back to the four-stroke profile.
  if (slot >= 0 && slot < MAX_RIDERS) engine_sound_init(&engine_sounds[slot], riders[slot], bike_texture);
}

}  // namespace

void engine_sound_register_hooks(void) {
  // The three handlers check the slot range themselves, so a slot outside the table is ignored.
  race_engine_init_hook = init_slot;
  race_engine_free_hook = engine_sound_free;
  race_engine_volume_hook = engine_sound_set_volume_factor;
}
