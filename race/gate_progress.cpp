/*
 * Follows each rider through a gate sequence that runs the first lap once and then repeats the
 * normal lap without end. On each call rider_update_progress tests the front wheel against the
 * gates around the next position, stamps the one crossed with sim_tick and moves gates_passed
 * beyond it. Laps, lap times and line sections are worked out from that count and the stamps,
 * where -1 marks a position without a crossing.
 */
#include "race/gate_progress.h"

#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "race/results.h"
#include "track/track.h"

namespace {

int first_lap() { return gate_sequence_first_lap; }
int normal_lap() { return gate_sequence_lap; }

int stamp_at(const RiderRecord *rider, int i) { return bike_get_gate_step(rider, i); }

// Grows the stamp array with -1 until it holds more than i entries; 0 when it
// cannot grow that far.
int grow_stamps(RiderRecord *rider, int i) {
  GrowableArray *steps = &rider->gate_steps;
  if (steps->element_size == 0 && !vorl_array_create(steps, sizeof(int), 16)) return 0;
  int missing = -1;
  while (steps->count <= i) {
    if (!vorl_array_push(steps, &missing)) return 0;
  }
  return 1;
}

// The wheel must be within width of the gate on the ground plane, and level with or beyond it
// along direction. With width 5 and direction (0, 1), an offset of (3, 4) counts and (3, -4) does
// not.
bool gate_crossed(const TimingGate *gate, const float *wheel) {
  float dx = wheel[0] - gate->position[0];
  float dz = wheel[2] - gate->position[2];
  return dx * dx + dz * dz <= gate->width * gate->width && dx * gate->direction[0] + dz * gate->direction[2] >= 0;
}

}  // namespace

int bike_gates_passed(const RiderRecord *rider) { return rider->gates_passed; }

void bike_set_gate_step(RiderRecord *rider, int i, int step) {
  if (i < 0) return;
  // Growing can fail, so the index is checked again before the write.
  grow_stamps(rider, i);
  if (i < rider->gate_steps.count) vorl_array_items<int>(&rider->gate_steps)[i] = step;
}

void bike_truncate_gates(RiderRecord *rider, int n) {
  if (n < 0) n = 0;
  // Taking back a passed gate puts a finished rider back in the race.
  if (rider->gates_passed > n) rider->finished = 0;
  if (rider->gate_steps.count > n) rider->gate_steps.count = n;
  rider->gates_passed = n;
  rider->mishap = 0;
}

int track_has_timing(void) { return track_timing_gate_count != 0; }

int unroll_position(int p) {
  if (p < first_lap()) return gate_sequence[p];
  return gate_sequence[first_lap() + (p - first_lap()) % normal_lap()];
}

// With 5 gates in the first lap and 4 in a normal one, lap 2 ends at 5 - 1 + 4 = position 8.
int lap_end_position(int k) { return first_lap() - 1 + (k - 1) * normal_lap(); }

int is_lap_line(int q) {
  int d = q + 1 - first_lap();
  return d >= 0 && d % normal_lap() == 0;
}

int bike_laps_completed(const RiderRecord *rider) {
  if (!track_has_timing() || rider->gates_passed < first_lap()) return 0;
  return (rider->gates_passed - first_lap()) / normal_lap() + 1;
}

// A lap line already counts as gate 1 of the next lap: with laps of 5 and then 4 gates, 9 passed
// give (9 - 5) % 4 + 1 = 1.
int bike_gate_in_lap(const RiderRecord *rider) {
  if (!track_has_timing()) return 0;
  if (rider->gates_passed < first_lap()) return rider->gates_passed;
  return (rider->gates_passed - first_lap()) % normal_lap() + 1;
}

float bike_lap_time(const RiderRecord *rider, int k) {
  if (!track_has_timing()) return 0;
  int laps = bike_laps_completed(rider);
  if (k < 0) k = laps;
  if (k <= 0 || k > laps) return 0;
  int start = k == 1 ? race_start_tick : stamp_at(rider, lap_end_position(k - 1));
  int end = stamp_at(rider, lap_end_position(k));
  if (start == -1 || end == -1) return 0;
  return (float)((end - start) * SIM_DT);
}

int race_count_switch_points(int n) {
  int count = 0;
  if (n < first_lap()) {
    for (int i = 0; i < n; i++) count += gate_sequence[i] < GATE_NO_SWITCH;
    return count;
  }
  count = first_lap_sections + ((n - first_lap()) / normal_lap()) * lap_sections;
  int rest = (n - first_lap()) % normal_lap();
  for (int i = 0; i < rest; i++) count += gate_sequence[first_lap() + i] < GATE_NO_SWITCH;
  return count;
}

int section_row(int section) {
  if (section < first_lap_sections) return section;
  return first_lap_sections + (section - first_lap_sections) % lap_sections;
}

void rider_update_progress(RiderRecord *rider) {
  autopilot_lines_before_crossing(rider);
  if (!track_has_timing() || rider->finished) return;

  // The position just passed (-1) is left out. The two before it are taken only once an unstamped
  // position has been seen, so a rider can go back for a missed gate.
  static const int offsets[5] = {-3, -2, 0, 1, 2};
  const dReal *wheel_position = dBodyGetPosition(rider->bodies[BODY_FRONT_WHEEL]);
  float wheel[3] = {(float)wheel_position[0], (float)wheel_position[1], (float)wheel_position[2]};
  int g = rider->gates_passed;
  int missed_seen = 0;
  int accepted = -1, accepted_offset = 0;
  for (int offset : offsets) {
    int q = g + offset;
    if (q < 0) continue;
    int unstamped = stamp_at(rider, q) == -1;
    if (unstamped) missed_seen = 1;
    const TimingGate *gate = &track_timing_gates[unroll_position(q) % GATE_NO_SWITCH];
    if (!gate_crossed(gate, wheel)) {
      // An unpassed lap line can never be skipped.
      if (is_lap_line(q) && unstamped) break;
      continue;
    }
    if (offset >= 0 || missed_seen) {
      accepted = q;
      accepted_offset = offset;
      break;
    }
  }
  if (accepted < 0) return;

  int q = accepted;
  // Sections alternate between two bits; g still names the section in which the mishap happened.
  if (rider->mishap) rider->line_spoiled_mask |= 1 << (race_count_switch_points(g) & 1);
  // The switch-point call sees this gate as not yet passed; the lap count below needs it included.
  rider->gates_passed = q;
  bike_set_gate_step(rider, q, sim_tick);
  if (unroll_position(q) < GATE_NO_SWITCH) autopilot_lines_at_switch_point(rider, q, accepted_offset);
  rider->gates_passed = q + 1;

  if (is_lap_line(q) && !rider->finished) {
    int total = race_total_laps;
    int final_line = total == 0 ? 0 : lap_end_position(total);
    // Once the leader is beyond the final line, a lapped rider finishes at the next lap line too.
    int leader_through = running_order_count > 0 && running_order[0].gates > final_line;
    if (leader_through || bike_laps_completed(rider) >= total) {
      rider->finished = 1;
      if (rider->personality) autopilot_finish_path(rider);
    }
  }
  race_update_results();
  rider->mishap = 0;
}
