/*
 * Resamples sounds into voices and adds the playing ones, block by block, into int sums that end
 * up as unsigned 8-bit output. Playing a voice puts its channels in the level lists, which all
 * voices share, and render walks those lists to choose what is heard. Play and stop otherwise only
 * set flags: the next render acts on them, clears them and unlinks finished voices. A channel's
 * level says which list holds it, so the level may change only while the voice is unlinked.
 * Creating the first voice also builds the volume tables that render needs.
 */
#include "platform/vorl_mixer.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Mixing costs one table look-up and one addition per sample heard: level L
// scales a sample by L/32 through its own table of 256 entries.
signed char (*volume_tables)[256] = nullptr;

// The channels that play, by level: left channels, then right channels. A
// channel joins at the head of its list.
MixerChannel *level_lists[2][MIXER_LEVELS];

// Built once and then kept. Level L uses tables[L - 1]; level 0 has no table, so code that looks
// one up must rule out level 0 first.
bool build_volume_tables(void) {
  if (volume_tables) return true;
  auto *tables = static_cast<signed char(*)[256]>(malloc((MIXER_LEVELS - 1) * 256));
  if (!tables) return false;
  for (int level = 1; level < MIXER_LEVELS; level++) {
    signed char *t = tables[level - 1];
    for (int u = 0; u < 256; u++) {
      // j is the distance from silence, so both halves scale alike and round toward 0. At level
      // 16, u = 192 gives j = 64 and 63 * 16 / 32 = 31, and u = 64 gives -31.
      int j = u < 128 ? 128 - u : u - 128;
      int value = j == 0 ? 0 : j == 128 ? 127 * level / 32 : (j - 1) * level / 32;
      t[u] = (signed char)(u < 128 ? -value : value);
    }
  }
  volume_tables = tables;
  return true;
}

// Volume times pan share stays below 2^31, so the top bits give 0 to 31. At full volume a centred
// voice gets 15 on both sides; pan -0x8000 gives 31 left and 0 right.
void channel_levels(MixerVoice *v) {
  unsigned volume = (unsigned)v->volume;
  v->left.level = (uint8_t)(((unsigned)(0x7FFF - v->pan) * volume) >> 26);
  v->right.level = (uint8_t)((volume * (unsigned)(v->pan + 0x8000)) >> 26);
}

void list_insert(int side, MixerChannel *c) {
  MixerChannel **head = &level_lists[side][c->level];
  c->previous = nullptr;
  c->next = *head;
  if (*head) (*head)->previous = c;
  *head = c;
}

// Finds the head through c->level, so the level must still be the one the channel was inserted
// with; otherwise the wrong list would lose its head.
void list_remove(int side, MixerChannel *c) {
  if (c->previous) {
    c->previous->next = c->next;
  } else {
    level_lists[side][c->level] = c->next;
  }
  if (c->next) c->next->previous = c->previous;
  c->next = c->previous = nullptr;
}

void link(MixerVoice *v) {
  v->flags |= MIXER_LINKED;
  list_insert(0, &v->left);
  if (v->flags & MIXER_STEREO) list_insert(1, &v->right);
}

void unlink(MixerVoice *v) {
  v->flags &= (uint8_t)~MIXER_LINKED;
  list_remove(0, &v->left);
  if (v->flags & MIXER_STEREO) list_remove(1, &v->right);
}

void release_samples(SoundData *data) {
  if (--data->references == 0) free(data);
}

// How far one output frame moves through the samples: whole samples plus a
// fraction in units of 2^-32.
struct SampleStep {
  uint32_t whole;
  uint32_t fraction;
};

SampleStep step_of(const MixerVoice *v) {
  uint32_t out = (uint32_t)v->output_rate, play = (uint32_t)v->play_rate;
  SampleStep s;
  s.whole = play / out;
  // Dividing 2^31 by the rate first rounds the step down, never up, and the result fits 32 bits.
  // Playing 48000 on 32000 gives whole 1 and 16000 * 67108 * 2 = 2147456000, just under one half.
  s.fraction = (uint32_t)((uint64_t)(play % out) * ((1u << 31) / out) * 2u);
  return s;
}

// Frames that fit before the samples run out, bytes_left being the samples
// from the position to the end.
int64_t frames_before_end(const MixerVoice *v, int64_t bytes_left) {
  // The - 1 leaves room for the cursor's fraction, so the position stays inside the samples after
  // that many frames. With 100 bytes left at twice the output rate, 99 / 2 gives 49 frames, ending
  // 98 samples on.
  int64_t frames = (bytes_left - 1) * v->output_rate / v->play_rate;
  return frames > 0 ? frames : 0;
}

// The running place of one channel while a block is mixed.
struct Cursor {
  const unsigned char *samples;
  int64_t position;
  uint32_t fraction;
  SampleStep step;
};

inline void step_cursor(Cursor *c) {
  uint32_t f = c->fraction + c->step.fraction;
  // An unsigned sum smaller than its old value has wrapped, which means one more whole sample.
  c->position += c->step.whole + (f < c->fraction ? 1 : 0);
  c->fraction = f;
}

void add_frames(Cursor *c, const signed char *table, int *acc, int64_t frames) {
  // At exactly one sample per frame the fraction cannot change, so the plain loop gives the same
  // result as stepping.
  if (c->step.whole == 1 && c->step.fraction == 0) {
    const unsigned char *s = c->samples + c->position;
    for (int64_t i = 0; i < frames; i++) acc[i] += table[s[i]];
    c->position += frames;
    return;
  }
  for (int64_t i = 0; i < frames; i++) {
    acc[i] += table[c->samples[c->position]];
    step_cursor(c);
  }
}

// Fills the block in two parts: first a tail at the level of the previous block, if that must
// change or the voice restarts, then the remaining frames at the new level. An inaudible or
// finished channel has new level 0.
void mix_channel(MixerVoice *v, MixerChannel *channel, int *acc, int frames, bool audible) {
  const int64_t n = v->samples->length;
  Cursor c = {v->samples->samples, channel->position, channel->fraction, step_of(v)};
  int level = audible && !(v->flags & MIXER_FINISHED) ? channel->level : 0;
  int previous = channel->level_in_use;
  int frame = 0;

  // The old level plays on until the waveform next crosses 128, so that a
  // change of level lands where it cannot click.
  if (previous != 0 && (previous != level || (v->flags & MIXER_RESTART))) {
    int64_t limit = frames_before_end(v, n - c.position);
    if (limit > frames) limit = frames;
    const signed char *table = volume_tables[previous - 1];
    int side = c.samples[c.position] & 0x80;
    while (frame < limit && (c.samples[c.position] & 0x80) == side) {
      acc[frame++] += table[c.samples[c.position]];
      step_cursor(&c);
    }
    if (c.position >= n) {
      c.position = 0;
      c.fraction = 0;
      if (!(v->flags & MIXER_LOOP)) v->flags |= MIXER_FINISHED;
    }
  }
  // Stored even when no crossing came, so an old level lasts at most one more block.
  channel->level_in_use = (uint8_t)level;
  // The restart comes after the tail, so the old sound runs to its crossing before the first
  // sample is heard.
  if (v->flags & MIXER_RESTART) {
    c.position = 0;
    c.fraction = 0;
  }

  if (!(v->flags & MIXER_FINISHED) && frame < frames) {
    if (level != 0) {
      const signed char *table = volume_tables[level - 1];
      bool wrapped = false;
      for (;;) {
        int64_t fit = frames_before_end(v, n - c.position);
        if (fit > frames - frame) fit = frames - frame;
        // One frame that steps past the whole voice still moves on, so a
        // tiny voice at a high rate cannot stall the block.
        if (fit == 0 && wrapped) fit = 1;
        // Each pass mixes up to the end of the samples, then wraps. A loop keeps its fraction over
        // the wrap, while a voice without a loop finishes here and leaves the rest of the block
        // untouched.
        add_frames(&c, table, acc + frame, fit);
        frame += (int)fit;
        if (frame >= frames) break;
        c.position = 0;
        wrapped = true;
        if (!(v->flags & MIXER_LOOP)) {
          v->flags |= MIXER_FINISHED;
          c.fraction = 0;
          break;
        }
      }
      // A forced single frame may have stepped past the end just as the block filled up.
      if (c.position >= n) c.position = 0;
    } else {
      // Unheard channels keep their place in time.
      c.position += (int64_t)(frames - frame) * v->play_rate / v->output_rate;
      // Silent voices reach their end too, so they are unlinked like heard ones.
      if (c.position >= n) {
        if (v->flags & MIXER_LOOP) {
          c.position %= n;
        } else {
          c.position = 0;
          v->flags |= MIXER_FINISHED;
        }
      }
      c.fraction = 0;
    }
  }
  channel->position = (uint32_t)c.position;
  channel->fraction = c.fraction;
}

inline int clamp_sample(int value) { return value < -128 ? -128 : value > 127 ? 127 : value; }

}  // namespace

MixerVoice *vorl_mixer_sound_create(const MixerOutput *output, int length, const unsigned char *samples, int rate) {
  if (!output || !samples || length <= 0 || rate < 0 || output->rate <= 0) return nullptr;
  // 1000 samples at 11025 become 2000 at 22050. The product is taken in 64 bits because it can
  // exceed an int.
  int64_t n = rate ? (int64_t)length * output->rate / rate : length;
  if (n <= 0 || n > 0x7FFFFFFF - 64) return nullptr;
  if (!build_volume_tables()) return nullptr;
  // Header and samples share one allocation, so release_samples frees both with a single call.
  auto *data = static_cast<SoundData *>(malloc(sizeof(SoundData) + (size_t)n + 3));
  auto *v = static_cast<MixerVoice *>(calloc(1, sizeof(MixerVoice)));
  if (!data || !v) {
    free(data);
    free(v);
    return nullptr;
  }
  data->references = 1;
  data->length = (int)n;
  data->samples = reinterpret_cast<unsigned char *>(data + 1);
  // Nearest sample: each output sample moves length / n input samples on.
  int64_t p = 0, accumulator = 0, whole = length / n, rest = length % n;
  // The remainder is carried along, so rounding never builds up. For 3 samples into 6, whole is 0
  // and rest is 3, so p moves every second step and reads 0, 0, 1, 1, 2, 2.
  for (int64_t k = 0; k < n; k++) {
    data->samples[k] = samples[p];
    p += whole;
    accumulator += rest;
    if (accumulator >= n) {
      accumulator -= n;
      p++;
    }
  }
  memset(data->samples + n, 128, 3);

  v->left.voice = v;
  v->right.voice = v;
  v->output_rate = output->rate;
  v->play_rate = output->rate;
  v->volume = 0x7FFF;
  v->flags = output->stereo ? MIXER_STEREO : 0;
  v->pan = output->stereo ? 0 : -0x8000;
  v->samples = data;
  channel_levels(v);
  return v;
}

void vorl_mixer_render(MixerOutput *output) {
  const int frames = output->frames;
  memset(output->left, 0, sizeof(int) * (size_t)frames);
  if (output->stereo) memset(output->right, 0, sizeof(int) * (size_t)frames);

  // Loudest first: the quiet channels past the limit are the ones not heard.
  int budget = output->channel_limit;
  for (int level = MIXER_LEVELS - 1; level >= 0; level--) {
    MixerChannel *l = level_lists[0][level], *r = level_lists[1][level];
    while (l || r) {
      if (l) {
        // The limit counts channels, not voices: a stereo voice can use two. Level 0 uses none.
        bool audible = budget > 0 && level >= 1;
        mix_channel(l->voice, l, output->left, frames, audible);
        if (audible) budget--;
        l = l->next;
      }
      if (r) {
        bool audible = budget > 0 && level >= 1;
        mix_channel(r->voice, r, output->right, frames, audible);
        if (audible) budget--;
        r = r->next;
      }
    }
  }

  // Unlinking waits for this second pass because a voice's right channel may still be due for
  // mixing, and both channels must see MIXER_RESTART. Each linked voice has its left channel in
  // these lists, so walking them meets it once.
  for (int level = MIXER_LEVELS - 1; level >= 0; level--) {
    MixerChannel *c = level_lists[0][level];
    while (c) {
      // Taken beforehand, since unlink clears c->next.
      MixerChannel *next = c->next;
      MixerVoice *v = c->voice;
      v->flags &= (uint8_t)~MIXER_RESTART;
      // Both channels of a voice stay in step.
      v->right.position = c->position;
      v->right.fraction = c->fraction;
      if (v->flags & MIXER_FINISHED) {
        v->flags &= (uint8_t)~MIXER_FINISHED;
        unlink(v);
      }
      c = next;
    }
  }

  unsigned char *out = output->buffer;
  if (output->stereo) {
    for (int i = 0; i < frames; i++) {
      // Sums of several voices can leave the 8-bit range: 200 is held at 127 and written as 255.
      out[2 * i] = (unsigned char)(clamp_sample(output->left[i]) + 128);
      out[2 * i + 1] = (unsigned char)(clamp_sample(output->right[i]) + 128);
    }
  } else {
    for (int i = 0; i < frames; i++) out[i] = (unsigned char)(clamp_sample(output->left[i]) + 128);
  }
}

MixerVoice *vorl_mixer_sound_clone(const MixerVoice *voice) {
  auto *copy = static_cast<MixerVoice *>(malloc(sizeof(MixerVoice)));
  if (!copy) return nullptr;
  *copy = *voice;
  // The clone starts out stopped but keeps volume, pan, rate and loop. The copied list links and
  // voice pointers still refer to the original and must be replaced.
  copy->flags &= (uint8_t) ~(MIXER_LINKED | MIXER_RESTART | MIXER_FINISHED);
  for (MixerChannel *c : {&copy->left, &copy->right}) {
    c->voice = copy;
    c->next = c->previous = nullptr;
    c->level_in_use = 0;
  }
  copy->samples->references++;
  return copy;
}

void vorl_mixer_sound_free(MixerVoice *voice) {
  if (!voice) return;
  // The lists point into the voice itself, so it has to leave them before its memory goes.
  if (voice->flags & MIXER_LINKED) unlink(voice);
  release_samples(voice->samples);
  free(voice);
}

int vorl_mixer_sound_play(MixerVoice *voice) {
  voice->flags &= (uint8_t)~MIXER_FINISHED;
  voice->flags |= MIXER_RESTART;
  if (!(voice->flags & MIXER_LINKED)) link(voice);
  return 1;
}

// The voice stays linked until the next render, where a sounding channel can still run to its
// crossing.
int vorl_mixer_sound_stop(MixerVoice *voice) {
  voice->flags |= MIXER_FINISHED;
  return 1;
}

int vorl_mixer_sound_set_rate(MixerVoice *voice, int hz) {
  if (hz <= 0) return 0;
  // Only the stepping changes; the samples are not resampled again. Twice the output rate plays
  // the voice in half the time.
  voice->play_rate = hz;
  return 1;
}

int vorl_mixer_sound_set_volume(MixerVoice *voice, int volume) {
  bool linked = voice->flags & MIXER_LINKED;
  // Unlinked with the old level still in place, then linked again under the new one.
  if (linked) unlink(voice);
  voice->volume = volume < 0 ? 0 : volume > 0x7FFF ? 0x7FFF : volume;
  channel_levels(voice);
  if (linked) link(voice);
  return 1;
}

int vorl_mixer_sound_set_pan(MixerVoice *voice, int pan) {
  voice->pan = pan < -0x8000 ? -0x8000 : pan > 0x7FFF ? 0x7FFF : pan;
  if (!(voice->flags & MIXER_STEREO)) voice->pan = -0x8000;
  // Going through set_volume recomputes both levels and moves the channels to their new lists.
  return vorl_mixer_sound_set_volume(voice, voice->volume);
}

int vorl_mixer_sound_set_loop(MixerVoice *voice, int loop) {
  if (loop) {
    voice->flags |= MIXER_LOOP;
  } else {
    voice->flags &= (uint8_t)~MIXER_LOOP;
  }
  return 1;
}

// Counts resampled samples, as of the end of the last block, not those given to create.
int vorl_mixer_sound_position(const MixerVoice *voice) {
  if ((voice->flags & MIXER_LINKED) && !(voice->flags & MIXER_RESTART)) return (int)voice->left.position;
  return 0;
}

// The data is taken at the output rate and is heard by every clone, since they share the samples.
// With n = 100, length 250 at position 30 keeps the last 100 bytes, due at 180, which wraps to 80:
// 20 bytes go there and 80 to the start.
int vorl_mixer_sound_write(MixerVoice *voice, int length, const unsigned char *data, int position) {
  int n = voice->samples->length;
  if (!data || length <= 0) return 1;
  int64_t at = position;
  if (length > n) {
    data += length - n;
    at += length - n;
    length = n;
  }
  at %= n;
  // The remainder of a negative position is negative, so -10 in 100 samples becomes 90.
  if (at < 0) at += n;
  int first = length < n - at ? length : (int)(n - at);
  memcpy(voice->samples->samples + at, data, (size_t)first);
  memcpy(voice->samples->samples, data + first, (size_t)(length - first));
  return 1;
}
