/*
 * Builds the built-in engine sounds and applies description files on top of them.
 * engine_profiles_build computes one firing cycle per engine type, wraps the waves in small tables
 * and fills three shared profiles, which must happen before engine_profile_for_class hands one
 * out. engine_sound_init copies the chosen profile, and engine_profile_read_braap then overwrites
 * single values of that copy line by line. Both routes set the exhaust echo through
 * engine_sound_set_pipe.
 */
#include "sound/engine_profile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/fs.h"
#include "core/vec.h"
#include "sound/sound_table.h"

const float speed_of_sound = 1140.63f;

EngineSoundProfile profile_four_stroke;
EngineSoundProfile profile_two_stroke;
EngineSoundProfile profile_class_50;

namespace {

constexpr int WAVE_SAMPLES = 1024;
constexpr float QUIET_WAVE = 0.25f;
constexpr int BRAAP_LINE_BYTES = 1024;
// A ring delay never reaches back further than the ring holds.
constexpr float RING_SAMPLES = 32768.0f;

// One firing cycle each, and each again at a quarter of the level for the
// table's no-load column.
float wave_four_stroke[WAVE_SAMPLES], wave_four_stroke_quiet[WAVE_SAMPLES];
float wave_two_stroke[WAVE_SAMPLES], wave_two_stroke_quiet[WAVE_SAMPLES];
bool profiles_built = false;

void build_waves(void) {
  for (int i = 0; i < WAVE_SAMPLES; i++) {
    float x = (float)i / (float)(WAVE_SAMPLES - 1);
    // The phase 0.5246 makes the sine about 0.5 in size at x = 0 and at x = 1, so the wave begins
    // and ends near 0 and repeats without a click.
    float four = 0.5f * (std::fabs(std::sin(3.0f * (float)PI * x + 0.5246f)) - 0.5f);
    float two = 0.0f;
    if (x < 0.25f) {
      // The firing pulse fills the first quarter of the cycle and fades linearly to 0 at x = 0.25:
      // two swings for the four-stroke, one slower swing for the two-stroke.
      float ring = std::sin(16.0f * (float)PI * x) * (1.0f - 4.0f * x);
      four += ring;
      two = std::sin(8.0f * (float)PI * x) * (1.0f - 4.0f * x);
    }
    wave_four_stroke[i] = four;
    wave_two_stroke[i] = two;
    wave_four_stroke_quiet[i] = four * QUIET_WAVE;
    wave_two_stroke_quiet[i] = two * QUIET_WAVE;
  }
}

// One row (rpm key 0) of two columns: load 0 plays the quiet wave, load 1
// the full one.
SoundTable *builtin_table(const char *path, const float *quiet, const float *full) {
  SoundTable *t = sound_table_add(path, 1, 2);
  const float *waves[2] = {quiet, full};
  for (int c = 0; c < 2; c++) {
    SoundTableCell *cell = &t->cells[c];
    // The cells point at the static wave arrays and hold no copy, so the arrays must outlast the
    // table.
    cell->samples = waves[c];
    cell->count = WAVE_SAMPLES;
    cell->cycles = 1;
    cell->rpm_key = 0;
    cell->load_key = (float)c;
  }
  return t;
}

struct PipeDefaults {
  float length, spread, gain;
};
constexpr PipeDefaults FOUR_STROKE_PIPE = {5.0f, 0.9182072f, -0.85f};
constexpr PipeDefaults TWO_STROKE_PIPE = {1.75f, 0.3f, -0.75f};

void make_profile(EngineSoundProfile *p, const SoundTable *table, float cycles_per_rev, float low, float high,
                  PipeDefaults pipe) {
  *p = EngineSoundProfile{};
  p->table = table;
  p->cycles_per_rev = cycles_per_rev;
  p->low_torque = low;
  p->high_torque = high;
  p->min_rpm = 1000;
  engine_sound_set_pipe(p, pipe.length, pipe.spread, pipe.gain, 0, ENGINE_PIPE_TAPS - 1);
  // One neutral entry each: start_cycle takes the cycle number modulo these counts, so they must
  // not be 0 when it runs.
  p->bias[0] = 0;
  p->scale[0] = 1;
  p->bias_count = p->scale_count = 1;
}

// The word at the start of the line (blanks before it allowed) followed by
// a blank or the line's end: the text after it, else NULL.
const char *after_word(const char *line, const char *word) {
  while (*line == ' ' || *line == '\t') line++;
  size_t n = strlen(word);
  if (strncmp(line, word, n) != 0) return nullptr;
  // Checking the next character keeps a longer word that merely begins with this one from
  // matching.
  char next = line[n];
  if (next != 0 && next != ' ' && next != '\t' && next != '\r' && next != '\n') return nullptr;
  return line + n;
}

// Up to ENGINE_VARIATIONS numbers; reading stops at the first text that is
// no finite number.
int read_numbers(const char *text, float *out) {
  int count = 0;
  while (count < ENGINE_VARIATIONS) {
    char *end;
    float v = strtof(text, &end);
    // strtof leaves end at text when it finds no number. It also accepts "inf" and "nan", which
    // the second test turns away.
    if (end == text || !std::isfinite(v)) break;
    out[count++] = v;
    text = end;
  }
  return count;
}

// Returns true once the item's name and a number were read, even if the number is not finite: the
// old value then stays and the caller tries no other item.
bool read_number_item(const char *line, const char *format, float *target) {
  float v;
  if (sscanf(line, format, &v) != 1) return false;
  if (std::isfinite(v)) {
    *target = v;
  } else {
    console_messagef("Ignoring the bad number in \"%.64s\"", line);
  }
  return true;
}

void read_pipe_item(EngineSoundProfile *profile, const char *line, int found, PipeDefaults given, int first, int last) {
  // sscanf filled only the first found values; the others are uninitialised, so each is looked at
  // only after found has been checked.
  if (!std::isfinite(given.length) || (found > 1 && !std::isfinite(given.spread)) ||
      (found > 2 && !std::isfinite(given.gain))) {
    console_messagef("Ignoring the bad number in \"%.64s\"", line);
    return;
  }
  // Spread and gain left out of the line come from the four-stroke pipe, whatever engine the
  // profile is for.
  PipeDefaults pipe = FOUR_STROKE_PIPE;
  pipe.length = given.length;
  if (found > 1) pipe.spread = given.spread;
  if (found > 2) pipe.gain = given.gain;
  engine_sound_set_pipe(profile, pipe.length, pipe.spread, pipe.gain, found > 3 ? first : 0,
                        found > 4 ? last : ENGINE_PIPE_TAPS - 1);
}

void read_item(EngineSoundProfile *profile, char *line) {
  PipeDefaults pipe;
  int first, last;
  int found = sscanf(line, "pipe %f %f %f %d %d", &pipe.length, &pipe.spread, &pipe.gain, &first, &last);
  if (found >= 1) {
    read_pipe_item(profile, line, found, pipe, first, last);
    return;
  }
  if (read_number_item(line, "minrpm %f", &profile->min_rpm)) return;
  if (read_number_item(line, "lowtorque %f", &profile->low_torque)) return;
  if (read_number_item(line, "hightorque %f", &profile->high_torque)) return;
  if (const char *rest = after_word(line, "bias")) {
    profile->bias_count = read_numbers(rest, profile->bias);
    return;
  }
  if (const char *rest = after_word(line, "scale")) {
    profile->scale_count = read_numbers(rest, profile->scale);
    return;
  }
  if (const char *rest = after_word(line, "soundtable")) {
    while (isspace((unsigned char)*rest)) rest++;
    char name[BRAAP_LINE_BYTES];
    snprintf(name, sizeof name, "%s", rest);
    size_t n = strlen(name);
    while (n > 0 && isspace((unsigned char)name[n - 1])) name[--n] = 0;
    // A table that fails to load leaves the profile's present table in place, so table stays
    // usable.
    if (const SoundTable *table = sound_table_load(name)) profile->table = table;
  }
}

}  // namespace

void engine_profiles_build(void) {
  if (profiles_built) return;
  build_waves();
  const SoundTable *four = builtin_table("default_four_stroke", wave_four_stroke_quiet, wave_four_stroke);
  const SoundTable *two = builtin_table("default_two_stroke", wave_two_stroke_quiet, wave_two_stroke);
  make_profile(&profile_four_stroke, four, 0.5f, -2.5f, 2.5f, FOUR_STROKE_PIPE);
  make_profile(&profile_two_stroke, two, 1.0f, -3.5f, 3.5f, TWO_STROKE_PIPE);
  // The 50 class shares the two-stroke table but reaches full load at a torque of 1.5 instead of
  // 3.5.
  make_profile(&profile_class_50, two, 1.0f, -3.5f, 1.5f, TWO_STROKE_PIPE);
  profiles_built = true;
}

const EngineSoundProfile *engine_profile_for_class(const char *class_name) {
  if (!class_name) return &profile_four_stroke;
  if (strcmp(class_name, "50") == 0) return &profile_class_50;
  size_t n = strlen(class_name);
  // "250f" is a four-stroke and "250" a two-stroke. The length test keeps an empty name from being
  // read before its start; it counts as a two-stroke.
  if (n > 0 && class_name[n - 1] == 'f') return &profile_four_stroke;
  return &profile_two_stroke;
}

void engine_sound_set_pipe(EngineSoundProfile *profile, float length, float spread, float gain, int first, int last) {
  first = clampi(first, 0, ENGINE_PIPE_TAPS - 1);
  last = clampi(last, first, ENGINE_PIPE_TAPS - 1);
  int r = last - first;
  // The spread is cut to the length so that no tap gets a negative distance.
  float m = length < spread ? length : spread;
  for (int j = 0; j <= r; j++) {
    float l = length;
    // A single tap sits at the full length; the formula below would divide by r = 0.
    if (r != 0) {
      float t = (float)j / (float)r;
      // The first tap lies at the full length and the last one m nearer: the four-stroke pipe runs
      // from 5 down to about 4.08, which gives delays of 386 down to 315 samples.
      l = length - m * ((float)j + t * t) / (float)(r + 1);
    }
    // Down the pipe and back.
    float delay = 2.0f * ENGINE_SOUND_RATE * l / speed_of_sound;
    // The negated test catches NaN as well, which must not reach the integer conversion.
    if (!(delay > 0)) delay = 0;
    if (delay > RING_SAMPLES) delay = RING_SAMPLES;
    profile->tap_offset[first + j] = 32768 - (int32_t)delay;
    // The gain is shared out over the taps, so the total echo strength does not depend on how many
    // there are.
    profile->tap_gain[first + j] = gain / (float)(r + 1);
  }
}

void engine_profile_read_braap(EngineSoundProfile *profile, FileStream *stream) {
  char line[BRAAP_LINE_BYTES];
  while (fs_gets(stream, line, sizeof line)) {
    // Everything from "#" on is a remark. Items apply in file order, so a later one replaces an
    // earlier one, while pipe items for different tap ranges add up to one pipe.
    if (char *hash = strchr(line, '#')) *hash = 0;
    read_item(profile, line);
  }
}

void engine_profiles_free_tables(void) {
  // Profiles, including the copies in the engine records, still point at the freed tables, so each
  // must be set up again before it is played.
  sound_tables_free();
  profiles_built = false;
}
