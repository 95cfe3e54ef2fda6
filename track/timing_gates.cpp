// The "timing_gates" file: starting gates, the checkpoints, and the first-lap
// and normal-lap lists of the gate sequence.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "autopilot/lines.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/vec.h"
#include "platform/vorl_log.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

// Leaves the state of a track without timing, which is what remains when the reader returns early.
// The starting gates are not touched here.
void clear_timing(void) {
  free(track_timing_gates);
  track_timing_gates = nullptr;
  track_timing_gate_count = 0;
  free(gate_sequence);
  gate_sequence = nullptr;
  gate_sequence_first_lap = gate_sequence_lap = 0;
  line_table_free();
  first_lap_sections = lap_sections = 0;
}

// The file says more than the tables hold: the first ones are kept, the
// rest read past, and the console says so.
void report_skipped(int skipped, const char *what, int limit) {
  if (skipped > 0) console_messagef("timing_gates: only the first %d %s kept, %d skipped\n", limit, what, skipped);
}

// The word is emptied first, so a failed read matches no section heading. The buffer holds 80
// characters and the terminator.
bool read_word(FileStream *in, char word[81]) {
  word[0] = 0;
  return fs_scanf(in, " %80s ", word) == 1;
}

// Keeps the first GATE_LIST_MAX integers of the list.
int read_list(FileStream *in, int *list, const char *what) {
  int count = 0, skipped = 0, value;
  // The list has no length of its own: it ends at the first thing that is not an integer, normally
  // the next heading or the end of the file.
  while (fs_scanf(in, "%d", &value) == 1) {
    if (count < GATE_LIST_MAX) {
      list[count++] = value;
    } else {
      skipped++;
    }
  }
  report_skipped(skipped, what, GATE_LIST_MAX);
  return count;
}

// Brings each entry to a valid gate index plus an optional GATE_NO_SWITCH, and returns how many
// lack that flag. With 10 gates, -3 becomes 0, 12 becomes 9, 100004 stays and 250003 becomes
// 100003. With no gates the indexes come out as -1, so the caller must drop the lists.
int normalise_entries(int *list, int count, int gates) {
  int plain = 0;
  for (int i = 0; i < count; i++) {
    int e = list[i] < 0 ? 0 : list[i];
    int flag = e >= GATE_NO_SWITCH ? GATE_NO_SWITCH : 0;
    int index = e % GATE_NO_SWITCH;
    if (index > gates - 1) index = gates - 1;
    list[i] = flag + index;
    plain += flag == 0;
  }
  return plain;
}

// Within one field's width of the terrain (any place while none is loaded).
bool gate_on_field(float x, float z) {
  if (!terrain || !terrain->heights) return true;
  float extent = terrain->extent;
  // With an extent of 1000 this accepts -1000 to 2000 on both axes. A NaN coordinate fails the
  // comparisons and is rejected.
  return x >= -extent && x <= 2 * extent && z >= -extent && z <= 2 * extent;
}

// Angles already between -pi and pi come back unchanged, both ends included. Others lose whole
// turns: 1.5 pi gives v = 1.25, whose fraction 0.25 maps to -0.5 pi.
float wrap_angle(float a) {
  const float pi = (float)PI;
  if (a >= -pi && a <= pi) return a;
  float v = (a + pi) / (2 * pi);
  return (v - floorf(v)) * 2 * pi - pi;
}

}  // namespace

// Reads the sections in one fixed order: starting gates, checkpoints, first lap, normal lap.
// Starting gates are kept even when the rest is absent, whereas timing is published only as a
// complete set. The terrain must be loaded first, for the field test and for seating the gate
// statues.
void track_read_timing_gates(void) {
  clear_timing();
  start_gate_count = 0;
  char *path = track_file_name("timing_gates");
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;

  char word[81];
  read_word(in, word);
  if (strcmp(word, "startinggate:") == 0) {
    static float pos[START_GATES_MAX][3], angle[START_GATES_MAX];
    int n = 0, skipped = 0;
    float x, y, z, a;
    while (fs_scanf(in, " [ %f %f %f ] %f ", &x, &y, &z, &a) == 4) {
      // A full table does not end the loop, because the scan must get past the remaining gates for
      // the next word read to be a heading.
      if (n == START_GATES_MAX) {
        skipped++;
        continue;
      }
      // Bikes start at the gate: far off the field the float positions of
      // their bodies lose every foot of precision and the physics would be
      // handed one point for seven bodies.
      if (!gate_on_field(x, z)) {
        console_messagef("timing_gates: ignoring the starting gate at [%g %g %g], far off the terrain\n", x, y, z);
        continue;
      }
      pos[n][0] = x;
      pos[n][1] = y;
      pos[n][2] = z;
      angle[n] = a;
      n++;
    }
    report_skipped(skipped, "starting gates", START_GATES_MAX);
    for (int i = 0; i < n; i++) {
      float wrapped = wrap_angle(angle[i]);
      memcpy(start_gate_pos[i], pos[i], sizeof pos[i]);
      start_gate_angle[i] = wrapped;
      // The gate statue stands 3 units behind the start position along its heading: angle 0 shifts
      // it by -3 in z, a quarter turn by -3 in x. The stored index is -1 when the statue found no
      // room.
      start_gate_statue[i] = track_add_statue(pos[i][0] - 3 * sinf(wrapped), pos[i][1], pos[i][2] - 3 * cosf(wrapped),
                                              wrapped, "@startgate.zm", "@startgate.ppm", "@startgate.shp");
    }
    start_gate_count = n;
    read_word(in, word);
  }
  if (strcmp(word, "checkpoints:") != 0) {
    fs_close(in);
    return;
  }

  // Static storage keeps these 256 gates off the stack. Entries from gate_count on may be left
  // from an earlier load and must not be read.
  static TimingGate gates[TIMING_GATES_MAX];
  int gate_count = 0, skipped = 0;
  TimingGate gate = {};
  while (fs_scanf(in, "%f [ %f %f %f ] [ %f %f %f ] ", &gate.width, &gate.position[0], &gate.position[1],
                  &gate.position[2], &gate.direction[0], &gate.direction[1], &gate.direction[2]) == 7) {
    if (gate_count == TIMING_GATES_MAX) {
      skipped++;
      continue;
    }
    gate.highlight = 0;
    gates[gate_count++] = gate;
  }
  report_skipped(skipped, "checkpoints", TIMING_GATES_MAX);

  static int first[GATE_LIST_MAX], normal[GATE_LIST_MAX];
  int first_count = 0, normal_count = 0;
  read_word(in, word);
  if (strcmp(word, "firstlap:") == 0) {
    first_count = read_list(in, first, "first-lap entries");
    read_word(in, word);
  }
  if (strcmp(word, "normallap:") == 0) {
    normal_count = read_list(in, normal, "normal-lap entries");
  }
  fs_close(in);

  int first_plain = normalise_entries(first, first_count, gate_count);
  int normal_plain = normalise_entries(normal, normal_count, gate_count);
  // Both laps need at least one entry without the flag. If either has none, or there are no
  // checkpoints, the tables stay as cleared at the start.
  if (gate_count == 0 || first_plain == 0 || normal_plain == 0) return;

  track_timing_gates = static_cast<TimingGate *>(xmalloc(sizeof(TimingGate) * (size_t)gate_count));
  memcpy(track_timing_gates, gates, sizeof(TimingGate) * (size_t)gate_count);
  track_timing_gate_count = gate_count;
  // One block holds both laps, the first lap in front. With 5 first-lap and 4 normal-lap entries,
  // the normal lap occupies indexes 5 to 8.
  gate_sequence = static_cast<int *>(xmalloc(sizeof(int) * (size_t)(first_count + normal_count)));
  memcpy(gate_sequence, first, sizeof(int) * (size_t)first_count);
  memcpy(gate_sequence + first_count, normal, sizeof(int) * (size_t)normal_count);
  gate_sequence_first_lap = first_count;
  gate_sequence_lap = normal_count;
  first_lap_sections = first_plain;
  lap_sections = normal_plain;
  // One line slot is asked for per unflagged entry of either lap, the same counts as the two
  // section totals.
  line_table_create((size_t)(first_plain + normal_plain));
  if (verbose) {
    vorl_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", gate_count, first_count,
             normal_count);
  }
}

// Writes the sections in the order the reader expects and leaves out empty ones with their
// headings. The output comes from the tables in memory, so angles appear wrapped, and entries that
// were dropped or clamped on reading do not return in their old form.
int track_write_timing_gates(void) {
  char *path = track_file_name("timing_gates");
  FileStream *out = fs_open_replace(path);
  free(path);
  if (!out) {
    console_message("Can't open 'timing_gates'\n");
    return 0;
  }
  if (start_gate_count > 0) {
    fs_puts(out, "startinggate:\n");
    for (int i = 0; i < start_gate_count; i++) {
      fs_printf(out, "[%f %f %f]", start_gate_pos[i][0], start_gate_pos[i][1], start_gate_pos[i][2]);
      fs_printf(out, " %f\n", start_gate_angle[i]);
    }
  }
  if (track_timing_gate_count > 0) {
    fs_puts(out, "checkpoints:\n");
    for (int i = 0; i < track_timing_gate_count; i++) {
      const TimingGate *g = &track_timing_gates[i];
      fs_printf(out, "%f ", g->width);
      fs_printf(out, "[%f %f %f]", g->position[0], g->position[1], g->position[2]);
      fs_puts(out, " ");
      fs_printf(out, "[%f %f %f]", g->direction[0], g->direction[1], g->direction[2]);
      fs_puts(out, "\n");
    }
  }
  if (gate_sequence_first_lap > 0) {
    fs_puts(out, "firstlap:\n");
    // Entries are written with their GATE_NO_SWITCH flag still added, which the reader takes apart
    // again.
    for (int i = 0; i < gate_sequence_first_lap; i++) fs_printf(out, "%d ", gate_sequence[i]);
    fs_puts(out, "\n");
  }
  if (gate_sequence_lap > 0) {
    fs_puts(out, "normallap:\n");
    for (int i = 0; i < gate_sequence_lap; i++) fs_printf(out, "%d ", gate_sequence[gate_sequence_first_lap + i]);
    fs_puts(out, "\n");
  }
  return fs_finish_replace(out);
}
