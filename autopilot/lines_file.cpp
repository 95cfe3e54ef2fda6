// The "ct03" lines files: one per track and skill, read at session start
// (rescaling old statistics and thinning crowded rows) and written back when
// learning is on.
#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "autopilot/lines.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/vec.h"
#include "platform/vorl_log.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

const int kSumLimit = 100000000;
const int kCountLimit = 65535;

// The formatted reader refuses a number that is not finite as a float, so a
// point read whole is one the driver can steer at.
int read_point(FileStream *stream, LinePoint *p) {
  return fs_scanf(stream, " [ %f %f %f ] %f %f ", &p->x, &p->y, &p->z, &p->speed, &p->lean) == 5;
}

// Old files may hold statistics from many sessions: halve them until they
// fit, keeping the averages.
void rescale(LineRecord *r) {
  for (int i = 0; i < 16 && (r->pair_time_sum > kSumLimit || r->uses > kCountLimit || r->failures > kCountLimit); i++) {
    if (r->uses / 2 > 0) {
      r->own_time_sum = (r->uses / 2) * (r->own_time_sum / r->uses);
      r->pair_time_sum = (r->uses / 2) * (r->pair_time_sum / r->uses);
      r->uses /= 2;
    }
    r->failures /= 2;
  }
  r->own_time_sum = clampi(r->own_time_sum, 0, kSumLimit);
  r->pair_time_sum = clampi(r->pair_time_sum, 0, kSumLimit);
  r->uses = clampi(r->uses, 0, kCountLimit);
  r->failures = clampi(r->failures, 0, kCountLimit);
}

int segments_cross(const LineRecord *a, const LineRecord *b) {
  for (int i = 0; i + 1 < a->count; i++) {
    const float pa[3] = {a->points[i].x, a->points[i].y, a->points[i].z};
    const float pb[3] = {a->points[i + 1].x, a->points[i + 1].y, a->points[i + 1].z};
    for (int j = 0; j + 1 < b->count; j++) {
      const float pc[3] = {b->points[j].x, b->points[j].y, b->points[j].z};
      const float pd[3] = {b->points[j + 1].x, b->points[j + 1].y, b->points[j + 1].z};
      if (track_points_straddle_line(pa, pb, pc, pd) && track_points_straddle_line(pc, pd, pa, pb)) return 1;
    }
  }
  return 0;
}

// 1 when record a is the one to drop before b among lines crossing as often.
int drops_before(const LineRecord *a, const LineRecord *b) {
  if ((a->uses > 0) != (b->uses > 0)) return a->uses > 0;
  if (a->uses > 0) return (double)a->pair_time_sum / a->uses < (double)b->pair_time_sum / b->uses;
  return a->pair_time < b->pair_time;
}

void prune_row(LineRecord *row) {
  int held = 0;
  for (int i = 0; i < LINE_SLOTS; i++) held += row[i].count > 0;
  for (; held >= 44; held -= 2) {
    int worst = -1, worst_crossings = 0;
    for (int i = 0; i < LINE_SLOTS; i++) {
      if (row[i].count < 2) continue;
      int crossings = 0;
      for (int j = 0; j < LINE_SLOTS; j++) {
        if (j != i && row[j].count >= 2 && segments_cross(&row[i], &row[j])) crossings++;
      }
      if (crossings < 1) continue;
      if (crossings > worst_crossings || (crossings == worst_crossings && drops_before(&row[i], &row[worst]))) {
        worst = i;
        worst_crossings = crossings;
      }
    }
    if (worst >= 0) line_record_clear(&row[worst]);
    int evict = autopilot_pick_line_to_evict(row);
    if (evict >= 0) line_record_clear(&row[evict]);
  }
}

locale_t c_locale(void) {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return locale;
}

}  // namespace

int autopilot_read_line_record(FileStream *stream, LineRecord *record) {
  int v[9];
  if (fs_scanf(stream, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) !=
      9) {
    return 0;
  }
  if (v[0] < 0 || v[0] > LINES_FILE_MAX_POINTS) {
    console_messagef("lines file: a line of %d points refused\n", v[0]);
    return 0;
  }
  LinePoint point;
  if (!record) {
    for (int i = 0; i < v[0]; i++) {
      if (!read_point(stream, &point)) return 0;
    }
    return 1;
  }
  line_record_clear(record);
  LinePoint *points = v[0] ? static_cast<LinePoint *>(xmalloc(sizeof(LinePoint) * (size_t)v[0])) : nullptr;
  for (int i = 0; i < v[0]; i++) {
    if (!read_point(stream, &points[i])) {
      // A line cut short is no line: the record stays empty.
      free(points);
      return 0;
    }
  }
  record->points = points;
  record->count = v[0];
  record->own_time = v[1];
  record->pair_time = v[2];
  record->uses = v[3];
  record->best_own_time = v[4];
  record->best_pair_time = v[5];
  record->own_time_sum = v[6];
  record->pair_time_sum = v[7];
  record->failures = v[8];
  record->id = ++line_id_counter;
  rescale(record);
  return 1;
}

namespace {

// The skill's file into the table, row by row, as far as it reads.
void read_rows(int skill, int rows) {
  char *name = track_file_name(lines_file_names[skill]);
  FileStream *stream = fs_open(name, "rb");
  free(name);
  if (!stream) return;
  int file_rows = 0;
  if (fs_scanf(stream, "ct03 %d ", &file_rows) == 1 && file_rows == rows) {
    int ok = 1;
    for (int r = 0; r < rows && ok; r++) {
      int count;
      if (fs_scanf(stream, " %d ", &count) != 1) break;
      if (count < 0 || count > LINES_FILE_MAX_RECORDS) {
        console_messagef("lines file: a row of %d lines refused\n", count);
        break;
      }
      if (verbose) vorl_log("%d: %d\n", r, count);
      LineRecord *row = line_table_row(r);
      for (int i = 0; i < count && ok; i++) ok = autopilot_read_line_record(stream, i < LINE_SLOTS ? &row[i] : nullptr);
    }
  }
  fs_close(stream);
}

}  // namespace

void autopilot_read_lines_file(int skill) {
  lines_file_skill = skill;
  int rows = line_table_rows();
  if (rows <= 0) return;
  if (skill >= 0 && skill <= 2) read_rows(skill, rows);
  if (track_loading_screen_hook) track_loading_screen_hook("Analyzing lines...");
  autopilot_prune_lines();
  autopilot_analyze_lines();
}

void autopilot_prune_lines(void) {
  if (line_table_rows() <= 0) return;
  for (int r = 0; r < first_lap_sections; r++) prune_row(line_table_row(r));
}

void autopilot_write_lines_file(const char *name) {
  int rows = line_table_rows();
  // A table without a line learned nothing; written, it would only stand in
  // for a file that teaches the robots something.
  if (!learn_lines || rows <= 0 || !name || !line_table_has_lines()) return;
  char *path = track_file_name(name);
  FileStream *stream = fs_open_replace(path);
  free(path);
  if (!stream) return;
  // Lines files travel between machines: the numbers are always written
  // with a decimal point.
  locale_t previous = uselocale(c_locale());
  fs_printf(stream, "ct03 %d\n", rows);
  for (int r = 0; r < rows; r++) {
    const LineRecord *row = line_table_row(r);
    int held = 0;
    for (int i = 0; i < LINE_SLOTS; i++) held += row[i].count > 0;
    fs_printf(stream, "%d\n", held);
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineRecord *l = &row[i];
      if (l->count <= 0) continue;
      fs_printf(stream, "%d %d %d %d %d %d %d %d %d\n", l->count, l->own_time, l->pair_time, l->uses, l->best_own_time,
                l->best_pair_time, l->own_time_sum, l->pair_time_sum, l->failures);
      for (int k = 0; k < l->count; k++) {
        const LinePoint *p = &l->points[k];
        fs_printf(stream, "[%f %f %f] %f %f\n", p->x, p->y, p->z, p->speed, p->lean);
      }
    }
  }
  uselocale(previous);
  fs_finish_replace(stream);
}

void autopilot_report_missing_lines(void) {
  // Interned, so a track reloaded under its name is the same track.
  static const char *reported_track = nullptr;
  if (!track_dir || line_table_rows() <= 0 || line_table_has_lines() || track_dir == reported_track) return;
  reported_track = track_dir;
  // Two lines: a console line holds 127 characters.
  console_messagef("The robots have no lines for %.40s, so they wait at the gate.\n", track_dir);
  console_messagef("Teach them: ride clean laps with \"--learn\", or run \"learnlines --home <game folder> %.40s\".\n",
                   track_dir);
}
