// The "flaggers" file: the start flagger, the finish flagger and the flag
// marshals watching timing gates.
#include <cstdlib>

#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/texture.h"
#include "track/track.h"

namespace {

// A name that is refused reads as none, so the texture stays 0 and the
// file goes on.
bool read_name(FileStream *in, char name[1026]) {
  char text[1024];
  // Fails only when no further word can be read, which makes read_flaggers stop. The width of 1023
  // leaves room in text for the closing zero.
  if (fs_scanf(in, " %1023s ", text) != 1) return false;
  if (!track_texture_name_from_file(text, "flaggers", name, 1026)) name[0] = 0;
  return true;
}

// Reads the records in their fixed order: start flagger, finish flagger, then marshals. It stops
// at the first record that does not parse, and whatever was stored before that point stays.
void read_flaggers(FileStream *in) {
  char name[1026];
  StartFlagger *s = &start_flagger;
  float width, height;
  if (fs_scanf(in, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &s->from[0], &s->from[1], &s->from[2], &s->to[0], &s->to[1],
               &s->to[2], &width, &height, &s->walk_time) != 9) {
    return;
  }
  if (!read_name(in, name)) return;
  // The first name serves both the billboard and the first texture; the other four textures follow
  // as names of their own.
  s->billboard = track_add_billboard(s->from[0], s->from[1], s->from[2], width, height, name);
  s->textures[0] = texture_load(name);
  for (int i = 1; i < 5; i++) {
    if (!read_name(in, name)) return;
    s->textures[i] = texture_load(name);
  }

  FinishFlagger *f = &finish_flagger;
  float pos[3];
  if (fs_scanf(in, " [ %f %f %f ] %f %f ", &pos[0], &pos[1], &pos[2], &width, &height) != 5) return;
  if (!read_name(in, name)) return;
  f->billboard = track_add_billboard(pos[0], pos[1], pos[2], width, height, name);
  f->textures[0] = texture_load(name);
  for (int i = 1; i < 4; i++) {
    if (!read_name(in, name)) return;
    f->textures[i] = texture_load(name);
  }

  // Marshals have no count in the file, so the loop ends when the next record does not give all
  // nine numbers, as at the end of the file.
  for (;;) {
    Flagger flagger = {};
    if (fs_scanf(in, " [ %f %f %f ] %f %f %d %d %d %d", &pos[0], &pos[1], &pos[2], &width, &height, &flagger.gates[0],
                 &flagger.gates[1], &flagger.gates[2], &flagger.gates[3]) != 9) {
      return;
    }
    // Gate numbers are held to -1 up to the last timing gate, so the gates must be counted before
    // this runs. With 10 gates, 12 becomes 9 and -5 becomes -1; with no gates every number becomes
    // -1.
    for (int &gate : flagger.gates) {
      if (gate > track_timing_gate_count - 1) gate = track_timing_gate_count - 1;
      if (gate < -1) gate = -1;
    }
    if (!read_name(in, name)) return;
    flagger.billboard = track_add_billboard(pos[0], pos[1], pos[2], width, height, name);
    flagger.texture = texture_load(name);
    if (!read_name(in, name)) return;
    flagger.alert_texture = texture_load(name);
    vorl_array_push(&track_flaggers, &flagger);
  }
}

}  // namespace

// Both flaggers are reset before the file is opened, so a track without one keeps nothing from the
// track loaded earlier.
void track_read_flaggers(void) {
  start_flagger = StartFlagger{-1, {}, {}, {}, 1};
  finish_flagger = FinishFlagger{-1, {}};
  char *path = track_file_name("flaggers");
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;
  read_flaggers(in);
  fs_close(in);
}
