/*
 * Picks the cheapest chain of stored lines round the track by dynamic programming over the
 * sections. Each line gets a cost from its record, a geometric test tells which lines of the next
 * row can take over from it, and the planner extends the cheapest chains section by section,
 * leaving predecessors to walk back along. The repeating lap is planned before the first one,
 * because the first lap has to lead into the line the repeating lap starts with.
 */
#include "autopilot/line_plan.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "core/vec.h"
#include "platform/vorl_log.h"
#include "race/gate_progress.h"
#include "track/track.h"

namespace {

const int kFailurePenalty = 640;  // 5 s in steps

long long capped(long long v) { return v > PLAN_COST_CAP ? PLAN_COST_CAP : v; }

int bit_length(long long v) {
  int bits = 0;
  for (; v > 0; v >>= 1) bits++;
  return bits;
}

// Mode 3 favours lines with few tries: an untried one costs 0, while 3 uses and 1 failure weigh as
// 7 tries, 3 bits, so 7000. The other modes add a share of the penalty to the average own time:
// with 6 uses, 2 failures and an own sum of 3000, mode 0 gives 500 + 640 * 0.25 = 660, and mode 2,
// with the rate times 4, gives 1140.
int line_cost(const LineRecord *record, int mode) {
  int u = record->uses, x = record->failures;
  if (mode == 3) {
    if (u + x >= 6 && x > 4 * u) return 100000;
    long long tries = (long long)u + 4LL * x;
    return tries == 0 ? 0 : 1000 * (bit_length(tries) + 4);
  }
  int needed = mode == 2 ? 1 : 5;
  if (u < needed) return LINE_TIME_NONE;
  float r = (float)x / (float)(u + x);
  if (mode == 1) r *= 1.1428572f;
  if (mode == 2) r *= 4;
  double cost = (double)record->own_time_sum / u + kFailurePenalty * clampf(r, 0, 1);
  return (int)fmin(cost, (double)PLAN_COST_CAP);
}

float distance_xz(const float c[3], const LinePoint *p) {
  float dx = p->x - c[0], dz = p->z - c[2];
  return sqrtf(dx * dx + dz * dz);
}

// The follow relation of one section: follows[i][j] when line j of the next
// row can follow line i.
void can_follow(const LineRecord *row, const LineRecord *next, unsigned char follows[LINE_SLOTS][LINE_SLOTS]) {
  memset(follows, 0, LINE_SLOTS * LINE_SLOTS);
  for (int i = 0; i < LINE_SLOTS; i++) {
    const LineRecord *a = &row[i];
    if (a->count < 3 || !a->points) continue;
    const LinePoint *last = &a->points[a->count - 1];
    float c[3];
    // The end of a line is treated as an arc, and the next line has to begin on the same circle,
    // with its second point at nearly the same distance from the centre as its first.
    circle_centre_xz(c, &a->points[a->count - 3], &a->points[a->count - 2], last);
    float radius = distance_xz(c, last);
    // Clamped at 0 because the bounds are squared below: for a radius of 1, a low of -1.5 would
    // become 2.25 and shut out points near the centre.
    float low = radius - 2.5f > 0 ? radius - 2.5f : 0, high = radius + 2.5f;
    for (int j = 0; j < LINE_SLOTS; j++) {
      const LineRecord *b = &next[j];
      if (b->count < 2 || !b->points) continue;
      if (!(fabsf(last->speed) <= fabsf(b->points[0].speed) + 15)) continue;
      float d0 = distance_xz(c, &b->points[0]);
      float d1 = distance_xz(c, &b->points[1]);
      if (d0 * d0 < low * low || d0 * d0 > high * high) continue;
      if (fabsf(d0 - d1) > 2) continue;
      follows[i][j] = 1;
    }
  }
}

}  // namespace

// Intersects the perpendicular bisectors of p1p2 and p2p3, with t the step from the first midpoint
// along (dz, -dx). For (0,0), (2,0), (2,2) in x and z, l is -2 and t is -0.5, so the centre is
// (1,1). Points nearly in line keep the huge t, which makes the arc almost straight.
void circle_centre_xz(float out[3], const LinePoint *p1, const LinePoint *p2, const LinePoint *p3) {
  float dx = p2->x - p1->x, dz = p2->z - p1->z;
  float ex = (p3->x - p2->x) / 2, ez = (p3->z - p2->z) / 2;
  float mx = (p1->x + p2->x) / 2, mz = (p1->z + p2->z) / 2;
  float l = dz * ex - ez * dx;
  float t = 1000000;
  if (fabsf(l) > 1e-6f) t = (ex * (p2->x + ex) + ez * (p2->z + ez) - (ex * mx + ez * mz)) / l;
  out[0] = mx + t * dz;
  out[1] = p1->y;
  out[2] = mz - t * dx;
}

void autopilot_plan_sections(unsigned char *pred, int cost[LINE_SLOTS][LINE_SLOTS], int a, int n, int mode) {
  static unsigned char follows[LINE_SLOTS][LINE_SLOTS];
  int costs[LINE_SLOTS];
  const LineRecord *row = line_table_row(section_row(a));
  can_follow(row, line_table_row(section_row(a + 1)), follows);
  for (int i = 0; i < LINE_SLOTS; i++) {
    int c = line_cost(&row[i], mode);
    for (int j = 0; j < LINE_SLOTS; j++) cost[i][j] = follows[i][j] ? c : PLAN_IMPOSSIBLE;
  }
  static int next_cost[LINE_SLOTS][LINE_SLOTS];
  for (int section = a + 1; section < a + n; section++) {
    row = line_table_row(section_row(section));
    can_follow(row, line_table_row(section_row(section + 1)), follows);
    for (int k = 0; k < LINE_SLOTS; k++) costs[k] = line_cost(&row[k], mode);
    // Few lines follow any one: each line's predecessors listed once, in
    // slot order, spare the search the slots that cannot lead to it.
    static unsigned char leads[LINE_SLOTS][LINE_SLOTS];
    int lead_count[LINE_SLOTS];
    for (int j = 0; j < LINE_SLOTS; j++) {
      lead_count[j] = 0;
      for (int k = 0; k < LINE_SLOTS; k++)
        if (follows[k][j]) leads[j][lead_count[j]++] = (unsigned char)k;
    }
    unsigned char *block = pred + (size_t)(section - a - 1) * LINE_SLOTS * LINE_SLOTS;
    for (int r = 0; r < LINE_SLOTS; r++) {
      for (int j = 0; j < LINE_SLOTS; j++) {
        long long best = PLAN_COST_CAP;
        int best_k = PLAN_NO_LINE;
        for (int m = 0; m < lead_count[j]; m++) {
          int k = leads[j][m];
          // Summed in 64 bits and capped at 2000000000, so the total still fits an int however
          // many impossible links add up.
          long long c = capped((long long)cost[r][k] + costs[k]);
          // The first predecessor is taken even at the cap, so PLAN_NO_LINE means that none
          // exists; ties stay with the lowest slot.
          if (best_k == PLAN_NO_LINE || c < best) {
            best = c;
            best_k = k;
          }
        }
        next_cost[r][j] = (int)best;
        block[r * LINE_SLOTS + j] = (unsigned char)best_k;
      }
    }
    memcpy(cost, next_cost, sizeof next_cost);
  }
}

void autopilot_choose_lap_lines(int *out, int mode) {
  int rows = line_table_rows();
  int F = first_lap_sections, P = lap_sections;
  if (rows <= 0 || F < 1 || P < 1) return;
  for (int r = 0; r < rows; r++) out[r] = 0;
  int chosen[256 + 256];
  int *slots = rows <= 512 ? chosen : static_cast<int *>(xmalloc(sizeof(int) * (size_t)rows));
  for (int r = 0; r < rows; r++) slots[r] = -1;
  int longest = F > P ? F : P;
  size_t blocks = (size_t)(longest > 1 ? longest - 1 : 1);
  unsigned char *pred = static_cast<unsigned char *>(xmalloc(blocks * LINE_SLOTS * LINE_SLOTS));
  static int cost[LINE_SLOTS][LINE_SLOTS];

  autopilot_plan_sections(pred, cost, F, P, mode);
  int f = 0;
  // The diagonal holds the laps that start with line i and can be followed by line i again, so the
  // chosen lap can repeat.
  for (int i = 1; i < LINE_SLOTS; i++) {
    if (cost[i][i] < cost[f][f]) f = i;
  }
  float normal_lap = (float)(cost[f][f] * SIM_DT);
  int j = f;
  // A section's block names the line of that section leading to line j of the one after, hence the
  // walk from the end. A missing link stops it and leaves the earlier slots at -1.
  for (int section = F + P - 1; section >= F + 1 && j != PLAN_NO_LINE; section--) {
    j = pred[(size_t)(section - F - 1) * LINE_SLOTS * LINE_SLOTS + (size_t)f * LINE_SLOTS + (size_t)j];
    if (j != PLAN_NO_LINE) slots[section_row(section)] = j;
  }
  slots[F] = f;

  autopilot_plan_sections(pred, cost, 0, F, mode);
  int w = 0;
  for (int i = 1; i < LINE_SLOTS; i++) {
    if (cost[i][f] < cost[w][f]) w = i;
  }
  float first_lap = (float)(cost[w][f] * SIM_DT);
  j = f;
  for (int section = F - 1; section >= 1 && j != PLAN_NO_LINE; section--) {
    j = pred[(size_t)(section - 1) * LINE_SLOTS * LINE_SLOTS + (size_t)w * LINE_SLOTS + (size_t)j];
    if (j != PLAN_NO_LINE) slots[section] = j;
  }
  slots[0] = w;

  for (int r = 0; r < rows; r++) {
    if (slots[r] < 0) continue;
    const LineRecord *record = &line_table_row(r)[slots[r]];
    // Mode 2 can plan with a line used once, but an id is given out only from five uses on; an
    // empty slot ends as 0 here too.
    out[r] = record->uses >= 5 ? record->id : 0;
  }
  if (verbose) {
    vorl_log("First lap: %f\n", first_lap);
    vorl_log("Normal lap: %f\n", normal_lap);
  }
  free(pred);
  if (slots != chosen) free(slots);
}

void autopilot_analyze_lines(void) {
  int rows = line_table_rows();
  if (rows <= 0 || !preferred_lines) return;
  for (int mode = 0; mode < 3; mode++) autopilot_choose_lap_lines(&preferred_lines[(size_t)mode * rows], mode);
}
