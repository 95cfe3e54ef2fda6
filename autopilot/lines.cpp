/*
 * Keeps the table of candidate lines and updates it as riders cross switch points. Riders without
 * a personality are sampled into two recordings, chosen by the parity of the section, and a
 * finished recording may replace a line in the table. Riders with a personality follow picked
 * lines, and each crossing or mishap turns into uses, times or failures of those lines. The step
 * before the crossing has to run first, since it adds the last samples and charges mishaps while
 * the picks still stand.
 */
#include "autopilot/lines.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "autopilot/control.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "platform/vorl_log.h"
#include "race/gate_progress.h"
#include "track/track.h"

LineRecord *line_table = nullptr;
int *preferred_lines = nullptr;
int line_id_counter = 0;
int lines_file_skill = -1;
int learn_lines = 0;
const char *const lines_file_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};

namespace {

const int kMishapWindow = 128;    // 1 s in steps
const int kFailurePenalty = 640;  // 5 s in steps

void empty_recording(RiderRecord *rider, int which) { rider->line_recordings[which].count = 0; }

// Looks a line up by id rather than slot, so a pick whose line has since been replaced finds
// nothing and the new line is not charged for it. Id 0 means no pick.
LineRecord *find_line(int section, int id) {
  if (!line_table || id == 0 || section < 0) return nullptr;
  LineRecord *row = line_table_row(section_row(section));
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (row[i].id == id) return &row[i];
  }
  return nullptr;
}

// Charges a failure to the line picked for the section, clearing its entry.
void charge_failure(RiderRecord *rider, int section) {
  if (section < 0) return;
  // Picks sit in a ring of four by section number. Zeroing the entry afterwards means one pick can
  // fail only once and can no longer earn a use.
  int *picked = &rider->picked_line_ids[section & 3];
  LineRecord *line = find_line(section, *picked);
  if (line) line->failures++;
  *picked = 0;
}

void clear_picks(RiderRecord *rider) { memset(rider->picked_line_ids, 0, sizeof rider->picked_line_ids); }

int stamped(const RiderRecord *rider, int from, int to) {
  for (int p = from < 0 ? 0 : from; p <= to; p++) {
    if (bike_get_gate_step(rider, p) == -1) return 0;
  }
  return 1;
}

// Positions of the two switch points before position q (-1 when none).
void previous_switch_points(int q, int *p1, int *p0) {
  *p1 = *p0 = -1;
  for (int p = q - 1; p >= 0; p--) {
    if (unroll_position(p) >= GATE_NO_SWITCH) continue;
    if (*p1 < 0) {
      *p1 = p;
    } else {
      *p0 = p;
      return;
    }
  }
}

// Two lines count as the same when each pair of points agrees within 1/16 ft in place and 1/16
// ft/s in speed; lean is not compared. Empty slots never match.
int same_line(const LineRecord *record, const GrowableArray *recording) {
  if (record->count != recording->count || record->count == 0) return 0;
  const LinePoint *a = record->points;
  const LinePoint *b = vorl_array_items<LinePoint>(recording);
  for (int i = 0; i < record->count; i++) {
    float dx = a[i].x - b[i].x, dy = a[i].y - b[i].y, dz = a[i].z - b[i].z;
    if (fabsf(a[i].speed - b[i].speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 1.0f / 256) return 0;
  }
  return 1;
}

float seconds(long long steps) { return (float)(steps * SIM_DT); }

// Files the recording of section m - 1 when the section after it ends at q, because a line is
// rated by the time of both. The section ran from p0 to p1, so own is its time alone and pair runs
// on to q; without a p0 both count from step 0.
void learn(RiderRecord *rider, int q, int offset, int m) {
  // A switch point reached out of turn leaves the recordings without a whole section, so both are
  // dropped.
  if (offset != 0) {
    empty_recording(rider, 0);
    empty_recording(rider, 1);
    return;
  }
  if (m >= 1 && line_table) {
    int p1, p0;
    previous_switch_points(q, &p1, &p0);
    if (p1 >= 0 && stamped(rider, p0, q)) {
      int t0 = p0 < 0 ? 0 : bike_get_gate_step(rider, p0);
      int own = bike_get_gate_step(rider, p1) - t0;
      int pair = bike_get_gate_step(rider, q) - t0;
      int s = m - 1;
      int r = section_row(s);
      LineRecord *row = line_table_row(r);
      const GrowableArray *recording = &rider->line_recordings[s & 1];
      int slot = -1;
      if (recording->count == 0 || (rider->line_spoiled_mask & (1 << (s & 1)))) {
        if (verbose) vorl_log("auto pilot: %d canceled\n", r);
      } else {
        int duplicate = 0;
        for (int i = 0; i < LINE_SLOTS && !duplicate; i++) duplicate = same_line(&row[i], recording);
        if (duplicate) {
          if (verbose) vorl_log("auto pilot: %d rejected (duplicate)\n", r);
        } else {
          for (int i = 0; i < LINE_SLOTS && slot < 0; i++) {
            if (row[i].count == 0) slot = i;
          }
          if (slot < 0) slot = autopilot_pick_line_to_evict(row);
          // The new line's time is padded by a quarter, as for an untested line in the table. A
          // pair of 1000 steps counts as 1250: it replaces a line expected to need 1300 but not
          // one at 1200. An empty slot counts as 1250000 and so yields to any ordinary time.
          if (slot >= 0 && line_expected_ticks(&row[slot]) < (int)((5LL * pair) / 4)) {
            if (verbose) vorl_log("auto pilot: %d rejected (too slow)\n", r);
            slot = -1;
          }
        }
      }
      if (slot >= 0) {
        LineRecord *old = &row[slot];
        if (verbose) {
          float own_average = old->uses ? seconds(old->own_time_sum / old->uses) : 0;
          float pair_average = old->uses ? seconds(old->pair_time_sum / old->uses) : 0;
          vorl_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", r,
                   seconds(old->own_time), seconds(old->pair_time), old->uses, old->failures, own_average, pair_average,
                   seconds(own), seconds(pair));
        }
        line_record_clear(old);
        size_t bytes = sizeof(LinePoint) * (size_t)recording->count;
        old->points = static_cast<LinePoint *>(xmalloc(bytes));
        memcpy(old->points, recording->data, bytes);
        old->count = recording->count;
        old->own_time = own;
        old->pair_time = pair;
        old->id = ++line_id_counter;
      }
    }
  }
  // Section m + 1 shares its parity with m - 1, so the buffer just dealt with is emptied for it,
  // while the other keeps section m until the next switch point.
  int next = (m + 1) & 1;
  empty_recording(rider, next);
  rider->line_spoiled_mask &= ~(1 << next);
}

// The chassis lies near the path and is not much faster than it.
int on_path(const RiderRecord *rider) {
  const GrowableArray *path = &rider->autopilot_path;
  int n = path->count;
  if (n <= 0) return 0;
  const LinePoint *points = vorl_array_items<LinePoint>(path);
  int f = (int)autopilot_path_progress(rider);
  auto clamp_index = [n](int i) { return i < 0 ? 0 : (i >= n ? n - 1 : i); };
  const LinePoint *a = &points[clamp_index(f - 1)];
  const LinePoint *b = &points[clamp_index(f)];
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *c = dBodyGetPosition(chassis);
  float ab[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
  float ac[3] = {(float)c[0] - a->x, (float)c[1] - a->y, (float)c[2] - a->z};
  float ab2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  float ac2 = ac[0] * ac[0] + ac[1] * ac[1] + ac[2] * ac[2];
  float along = ab[0] * ac[0] + ab[1] * ac[1] + ab[2] * ac[2];
  // Squared distance from the chassis to the straight line through a and b: with ab = (10,0,0) and
  // ac = (5,3,0) it is 34 - 2500 / 100 = 9, so 3 ft. When the two points coincide, the distance to
  // a is used. The limit is 4 ft.
  float off2 = ab2 > 0 ? ac2 - along * along / ab2 : ac2;
  if (!(off2 <= 16)) return 0;
  const dReal *v = dBodyGetLinearVel(chassis);
  float speed = sqrtf((float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  // One of the two points being fast enough will do: a path speed of 60 ft/s allows up to 64. The
  // sign is dropped because it only marks points in the air.
  return 0.9375f * speed <= fabsf(a->speed) || 0.9375f * speed <= fabsf(b->speed);
}

// A rider off its path fails the line of section m and loses its other picks. Otherwise a gate
// missed between p0 and p1 fails the line of that gate's section, and a fully stamped run credits
// the line of section m - 1 with a use and its times. A gate missed after p1 gives neither.
void judge(RiderRecord *rider, int q, int m) {
  if (m >= 1 && line_table) {
    if (!on_path(rider)) {
      charge_failure(rider, m);
      clear_picks(rider);
    } else {
      int p1, p0;
      previous_switch_points(q, &p1, &p0);
      int missing = -1;
      for (int p = p0 + 1; p <= p1 && missing < 0; p++) {
        if (bike_get_gate_step(rider, p) == -1) missing = p;
      }
      if (missing >= 0) {
        charge_failure(rider, race_count_switch_points(missing));
      } else if (p1 >= 0 && stamped(rider, p0, q)) {
        int t0 = p0 < 0 ? 0 : bike_get_gate_step(rider, p0);
        int own = bike_get_gate_step(rider, p1) - t0;
        int pair = bike_get_gate_step(rider, q) - t0;
        int s = m - 1;
        LineRecord *line = find_line(s, rider->picked_line_ids[s & 3]);
        if (line) {
          line->uses++;
          if (own < line->best_own_time) line->best_own_time = own;
          if (pair < line->best_pair_time) line->best_pair_time = pair;
          line->own_time_sum += own;
          line->pair_time_sum += pair;
        }
      }
    }
  }
  empty_recording(rider, 0);
  empty_recording(rider, 1);
}

}  // namespace

// Frees the points first, so the record must hold an owned pointer or NULL, never uninitialised
// memory. The times go to LINE_TIME_NONE because a 0 would pass for the fastest line.
void line_record_clear(LineRecord *record) {
  free(record->points);
  *record = LineRecord{};
  record->own_time = LINE_TIME_NONE;
  record->pair_time = LINE_TIME_NONE;
  record->best_own_time = LINE_TIME_NONE;
  record->best_pair_time = LINE_TIME_NONE;
}

int line_table_rows(void) { return line_table ? first_lap_sections + lap_sections : 0; }

LineRecord *line_table_row(int row) { return &line_table[(size_t)row * LINE_SLOTS]; }

int line_table_has_lines(void) {
  int rows = line_table_rows();
  for (int i = 0; i < rows * LINE_SLOTS; i++) {
    if (line_table[i].count > 0) return 1;
  }
  return 0;
}

void line_table_clear(void) {
  int rows = line_table_rows();
  for (int i = 0; i < rows * LINE_SLOTS; i++) line_record_clear(&line_table[i]);
}

void line_table_create(size_t rows) {
  line_table = static_cast<LineRecord *>(xmalloc(sizeof(LineRecord) * rows * LINE_SLOTS));
  // Zeroed before the clear, which would otherwise free garbage pointers.
  memset(line_table, 0, sizeof(LineRecord) * rows * LINE_SLOTS);
  line_table_clear();
  preferred_lines = static_cast<int *>(xmalloc(sizeof(int) * rows * 3));
  memset(preferred_lines, 0, sizeof(int) * rows * 3);
  line_id_counter = 0;
}

void line_table_free(void) {
  line_table_clear();
  free(line_table);
  line_table = nullptr;
  free(preferred_lines);
  preferred_lines = nullptr;
}

void autopilot_lines_before_crossing(RiderRecord *rider) {
  if (!track_has_timing()) return;
  int section = race_count_switch_points(rider->gates_passed);
  // One sample every 32 steps, four a second.
  if (!rider->personality && (sim_tick & 31) == 0) {
    dBodyID chassis = rider->bodies[BODY_CHASSIS];
    const dReal *p = dBodyGetPosition(chassis);
    const dReal *v = dBodyGetLinearVel(chassis);
    LinePoint point;
    point.x = (float)p[0];
    point.y = (float)p[1];
    point.z = (float)p[2];
    point.speed = sqrtf((float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    // A negative speed marks a point where neither wheel touched the ground; readers of the speed
    // take its absolute value.
    if (!(rider->front.contact.depth > 0) && !(rider->rear.contact.depth > 0)) point.speed = -point.speed;
    point.lean = bike_lean_angle(chassis);
    GrowableArray *recording = &rider->line_recordings[section & 1];
    if (recording->element_size == 0) vorl_array_create(recording, sizeof(LinePoint), 16);
    vorl_array_push(recording, &point);
  }
  // Moving from 1 to 2 makes a mishap count once. The charges come before the picks are cleared,
  // since they look the lines up through them.
  if (rider->mishap == 1) {
    rider->mishap = 2;
    if (rider->personality) {
      charge_failure(rider, section);
      int last = bike_get_gate_step(rider, rider->gates_passed - 1);
      // Within a second of the last gate the section before shares the blame.
      if (rider->gates_passed > 0 && last != -1 && sim_tick - last < kMishapWindow) charge_failure(rider, section - 1);
    }
    clear_picks(rider);
  }
}

void autopilot_lines_at_switch_point(RiderRecord *rider, int q, int offset) {
  int m = race_count_switch_points(q);
  if (rider->personality) {
    judge(rider, q, m);
  } else {
    learn(rider, q, offset, m);
  }
}

void autopilot_finish_path(RiderRecord *rider) {
  GrowableArray *path = &rider->autopilot_path;
  int n = path->count;
  int f = (int)autopilot_path_progress(rider);
  if (f < 0) f = 0;
  LinePoint *points = vorl_array_items<LinePoint>(path);
  // Fades from full speed at the current point toward a quarter: with four points left the factors
  // are 1, 0.8125, 0.625 and 0.4375. The path is changed in place, so a second call would slow it
  // further.
  for (int k = f; k < n; k++) points[k].speed *= ((float)(n - k) / (float)(n - f)) * 0.75f + 0.25f;
}

// A used line takes its average pair time plus the penalty by failure rate: 4 uses summing to 4000
// and 1 failure give 1000 + 128 = 1128. An unused one takes its recorded time plus a quarter, and
// the whole penalty once it has failed.
int line_expected_ticks(const LineRecord *record) {
  long long u = record->uses, x = record->failures, expected;
  if (u >= 1) {
    expected = record->pair_time_sum / u + (x * kFailurePenalty) / (u + x);
  } else {
    expected = (5LL * record->pair_time) / 4 + (x >= 1 ? kFailurePenalty : 0);
  }
  if (expected > INT_MAX) expected = INT_MAX;
  if (expected < INT_MIN) expected = INT_MIN;
  return (int)expected;
}

int autopilot_pick_line_to_evict(const LineRecord *row) {
  long long expected[LINE_SLOTS];
  int good = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    expected[i] = line_expected_ticks(&row[i]);
    if (row[i].failures < row[i].uses) good++;
    if (row[i].count == 0) continue;
    int shared = 0;
    for (int j = 0; j < LINE_SLOTS && !shared; j++) {
      if (j == i || row[j].count == 0) continue;
      float dx = row[j].points[0].x - row[i].points[0].x;
      float dy = row[j].points[0].y - row[i].points[0].y;
      float dz = row[j].points[0].z - row[i].points[0].z;
      // Starts less than 2 ft apart count as shared.
      shared = dx * dx + dy * dy + dz * dz < 4;
    }
    // A line with a start of its own is worth keeping.
    if (!shared) expected[i] = (3 * expected[i]) / 4;
  }
  int pick = -1;
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (row[i].count == 0) continue;
    // While fewer than 23 lines have more uses than failures, those lines are spared and only the
    // others can go. If no other line is held, the result is -1.
    if (good < 23 && row[i].failures < row[i].uses) continue;
    if (pick < 0 || expected[i] > expected[pick]) pick = i;
  }
  return pick;
}
