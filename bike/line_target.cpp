// The point a stopped bike turns toward: its autopilot path, else the best
// learned line of the section it rides, else the next timing gate.
#include <ode/ode.h>

#include "autopilot/lines.h"
#include "bike/bike_physics.h"
#include "bike/rider_record.h"
#include "race/gate_progress.h"
#include "track/track.h"

namespace {

void copy_point(const LinePoint *p, float out[3]) {
  out[0] = p->x;
  out[1] = p->y;
  out[2] = p->z;
}

void next_gate_position(const RiderRecord *rider, float out[3]) {
  const TimingGate *gate = &track_timing_gates[unroll_position(rider->gates_passed) % GATE_NO_SWITCH];
  for (int i = 0; i < 3; i++) out[i] = gate->position[i];
}

// The quickest of the section's lines that hold points, or NULL.
const LineRecord *best_line(int section) {
  if (line_table_rows() <= 0) return nullptr;
  const LineRecord *row = line_table_row(section_row(section));
  const LineRecord *best = nullptr;
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (row[i].count > 0 && (!best || row[i].own_time < best->own_time)) best = &row[i];
  }
  return best;
}

int nearest_point(const LineRecord *line, const dReal *c) {
  int nearest = 0;
  double best = -1;
  for (int k = 0; k < line->count; k++) {
    const LinePoint *p = &line->points[k];
    double dx = p->x - c[0], dy = p->y - c[1], dz = p->z - c[2];
    double d2 = dx * dx + dy * dy + dz * dz;
    if (best < 0 || d2 < best) {
      best = d2;
      nearest = k;
    }
  }
  return nearest;
}

}  // namespace

void bike_line_target_point(const RiderRecord *rider, float out[3], int depth) {
  const dReal *c = dBodyGetPosition(rider->bodies[BODY_CHASSIS]);
  if (!track_has_timing()) {
    // Nowhere to go: the bike's own position.
    for (int i = 0; i < 3; i++) out[i] = (float)c[i];
    return;
  }
  if (rider->personality) {
    const GrowableArray *path = &rider->autopilot_path;
    if (rider->path_cursor >= path->count) return next_gate_position(rider, out);
    int cursor = rider->path_cursor < 0 ? 0 : rider->path_cursor;
    return copy_point(&vorl_array_items<LinePoint>(path)[cursor], out);
  }
  int section = race_count_switch_points(rider->gates_passed) + depth;
  const LineRecord *line = depth > 1 ? nullptr : best_line(section);
  if (!line || line->count < 2) return next_gate_position(rider, out);
  int k = nearest_point(line, c);
  if (k == line->count - 1) return bike_line_target_point(rider, out, depth + 1);
  if (k + 4 < line->count) return copy_point(&line->points[k + 4], out);
  // Four points on runs into the next section's line.
  const LineRecord *next = best_line(section + 1);
  if (!next || next->count <= 0) return copy_point(&line->points[k], out);
  int j = k + 4 - line->count;
  copy_point(&next->points[j < next->count ? j : next->count - 1], out);
}
