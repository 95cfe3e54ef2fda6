/*
 * Ranks the riders by the positions they have passed and decides when the race is over and in what
 * order. race_update_results is the centre: it rebuilds running_order, fixes the lap counts from
 * the leader and, once each entry passes, makes the results final, after which it does nothing
 * more. The finish rule, the averages and the off-course test read running_order as the last
 * update left it, so they can lag behind the riders' own gate counts. The final order adds the cut
 * penalties, then goes to the results file and the series.
 */
#include "race/results.h"

#include <climits>
#include <cmath>
#include <ctime>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/fs.h"
#include "core/heap_sort.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "track/track.h"

// Only the first running_order_count entries are valid.
RunningOrderEntry running_order[160];
int running_order_count = 0;
// Has no count of its own: running_order_count serves both tables, as each is built from the same
// slots within one update.
RunningOrderEntry final_order[160];
int results_final = 0;

int race_time_limit_ticks = 0;
int race_laps = 0;
int race_halfway_lap = RACE_UNSET;
int race_total_laps = RACE_UNSET;

// Seconds of delay that are forgiven before a rider can count as off course.
float off_course_bias = 10.0f;
float off_course_scale = 1.5f;

namespace {

// One second in steps, added to the average before a cut is charged.
const int kGraceTicks = (int)(1 / SIM_DT);
const int kNobodyTicks = (int)(60 / SIM_DT);
// How long after the leader's flag an offline race waits for the rest: more
// than a lap at any pace a rider still riding keeps.
const int kFlagAllTicks = (int)(300 / SIM_DT);

int first_lap() { return gate_sequence_first_lap; }
// Used as a divisor, so the lap arithmetic needs it to be nonzero.
int normal_lap() { return gate_sequence_lap; }

// Packs the occupied slots to the front of the table, so an entry's index is a rank and not a
// slot.
int build_order(RunningOrderEntry *order) {
  int count = 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    const RiderRecord *rider = riders[slot];
    if (!rider) continue;
    int gates = rider->gates_passed;
    order[count].slot = slot;
    order[count].gates = gates;
    order[count].step = gates > 0 ? bike_get_gate_step(rider, gates - 1) : 0;
    count++;
  }
  heap_sort(order, count, sizeof *order, compare_running_order);
  return count;
}

// True for the local rider online without a start position; such a rider is kept out of the
// stretch averages.
int spectating_self(int slot) {
  return race_online() && net_start_position == NO_SLOT && rider_kinds[slot] == RIDER_LOCAL;
}

// A rider's time over positions start .. end when every position of it has a
// stamp; -1 otherwise.
int stretch_ticks(const RiderRecord *rider, int start, int end) {
  // A negative start means the stretch begins at step 0, which is how a cut before the first stamp
  // is measured.
  int c = start < 0 ? 0 : bike_get_gate_step(rider, start);
  int d = bike_get_gate_step(rider, end);
  if (c < 0 || d < 0) return -1;
  for (int m = start + 1; m < end; m++) {
    if (bike_get_gate_step(rider, m) == -1) return -1;
  }
  return d - c >= 0 ? d - c : -1;
}

// With a first lap of 5 positions and normal laps of 10, positions 0 to 4 give 0, 5 to 14 give 1
// and 15 to 24 give 2.
int lap_of_position(int m) { return m < first_lap() ? 0 : (m - first_lap()) / normal_lap() + 1; }

// 83456 ms prints as 1:23.456.
void print_time(FileStream *out, int ms) { fs_printf(out, "%3d:%02d.%03d", ms / 60000, (ms / 1000) % 60, ms % 1000); }

void write_results_file(void) {
  FileStream *out = fs_open_replace("@results.txt");
  if (!out) return;
  fs_printf(out, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", race_time_limit_ticks * SIM_DT, race_laps,
            track_dir ? track_dir : "", (long)time(nullptr));
  fs_printf(out, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap", "Best Time");
  for (int i = 0; i < running_order_count; i++) {
    const RunningOrderEntry *entry = &final_order[i];
    RiderRecord *rider = riders[entry->slot];
    if (!rider || !bike_check_finished(rider)) continue;
    int laps = entry->gates < first_lap() ? 0 : (entry->gates - first_lap()) / normal_lap() + 1;
    // The step already includes the penalty here, so the total time does too, while the stamps
    // listed further down are the rider's own.
    int total_ms = (int)((float)((entry->step - race_start_tick) * SIM_DT) * 1000);
    int best = race_best_lap(rider);
    int best_ms = (int)(bike_lap_time(rider, best) * 1000);
    fs_printf(out, "%4s | %12s | %4d | ", bike_get_number_text(rider), bike_get_model_name(rider), laps);
    print_time(out, total_ms);
    fs_printf(out, " | %4d | ", best);
    print_time(out, best_ms);
    fs_puts(out, "\r\n");
  }
  for (int i = 0; i < running_order_count; i++) {
    RiderRecord *rider = riders[final_order[i].slot];
    if (!rider || !bike_check_finished(rider)) continue;
    int gates = rider->gates_passed;
    fs_printf(out, "\r\n%d\r\n", gates);
    for (int m = 0; m < gates; m++) {
      int stamp = bike_get_gate_step(rider, m);
      if (stamp == -1) {
        fs_printf(out, "%8d", -1);
      } else {
        fs_printf(out, "%8.3f", (stamp - race_start_tick) * SIM_DT);
      }
      // Each lap gets its own line: the break comes where the next position belongs to another
      // lap, or after the last one.
      bool same_lap = m + 1 < gates && lap_of_position(m + 1) == lap_of_position(m);
      fs_puts(out, same_lap ? " " : "\r\n");
    }
  }
  fs_finish_replace(out);
}

void produce_final_results(void) {
  int count = build_order(final_order);
  for (int i = 0; i < count; i++) {
    RunningOrderEntry *entry = &final_order[i];
    const RiderRecord *rider = riders[entry->slot];
    int penalty = race_cut_penalty(rider);
    int best = race_best_lap(rider);
    if (bike_laps_completed(rider) >= 2 && best >= 2) {
      int lap_ticks = bike_get_gate_step(rider, lap_end_position(best)) -
                      bike_get_gate_step(rider, lap_end_position(best - 1));
      // A penalty longer than the rider's best lap is taken as whole laps first and only the rest
      // as time. With a best lap of 100 steps and a penalty of 250, two laps go and 50 steps are
      // added; a penalty of exactly 100 costs no lap.
      if (lap_ticks < penalty) {
        do {
          if (entry->gates <= first_lap()) break;
          penalty -= lap_ticks;
          entry->gates -= normal_lap();
        } while (penalty > lap_ticks);
      }
    }
    entry->step += penalty;
  }
  // Penalties can change both gates and step, so the order has to be sorted again before anything
  // is written.
  heap_sort(final_order, count, sizeof *final_order, compare_running_order);
  if (running_order_count > 0 && riders[final_order[0].slot] && bike_check_finished(riders[final_order[0].slot])) {
    write_results_file();
  }
  // Must be set before the series call, which reads final_order only when this flag is up.
  results_final = 1;
  series_record_event_results();
}

// Whether the results need not wait for this entry. Online, that also covers a local spectator and
// a remote rider whose last state is a second old or more.
bool entry_passes(const RunningOrderEntry *entry) {
  RiderRecord *rider = riders[entry->slot];
  if (bike_check_finished(rider)) return true;
  if (!race_online()) return false;
  if (rider_kinds[entry->slot] == RIDER_LOCAL && net_start_position == NO_SLOT) return true;
  return entry->slot != net_slot && (sim_tick - net_last_state_step[entry->slot]) * SIM_DT >= 1.0;
}

}  // namespace

// More positions first, then the earlier stamp, then the lower slot. The slot keeps two riders
// from comparing equal, so the order does not depend on how the sort treats ties.
int compare_running_order(const void *a, const void *b) {
  const RunningOrderEntry *x = static_cast<const RunningOrderEntry *>(a);
  const RunningOrderEntry *y = static_cast<const RunningOrderEntry *>(b);
  if (x->gates != y->gates) return x->gates > y->gates ? -1 : 1;
  if (x->step != y->step) return x->step < y->step ? -1 : 1;
  if (x->slot != y->slot) return x->slot < y->slot ? -1 : 1;
  return 0;
}

int bike_check_finished(RiderRecord *rider) {
  if (rider->finished) return 1;
  if (!track_has_timing() || running_order_count <= 0) return 0;
  int total = race_total_laps;
  int finish_index = total == 0 ? 0 : lap_end_position(total);
  const RunningOrderEntry *leader = &running_order[0];
  const RiderRecord *leader_rider = riders[leader->slot];
  if (!leader_rider || leader->gates <= finish_index) return 0;
  int leader_stamp = bike_get_gate_step(leader_rider, finish_index);
  if (leader_stamp == -1) return 0;
  int gates = rider->gates_passed;
  // The last lap line the rider has crossed: with laps of 5 and then 10 positions, 27 gates give 5
  // + 2 * 10 - 1 = 24. A lapped rider therefore finishes at the first line crossed no earlier than
  // the leader's flag, whatever the lap.
  int own = gates < first_lap() ? 0 : first_lap() + ((gates - first_lap()) / normal_lap()) * normal_lap() - 1;
  if (bike_get_gate_step(rider, own) >= leader_stamp) {
    rider->finished = 1;
    return 1;
  }
  return 0;
}

// Before the first normal lap the stretch is timed once per rider. Later it is timed on each
// normal lap and averaged per rider first, so a rider with many laps weighs no more than one with
// few.
int race_average_stretch_ticks(int start, int end) {
  long long sum = 0;
  int counted = 0;
  for (int i = 0; i < running_order_count; i++) {
    int slot = running_order[i].slot;
    const RiderRecord *rider = riders[slot];
    if (!rider || spectating_self(slot)) continue;
    if (start < first_lap()) {
      int ticks = stretch_ticks(rider, start, end);
      if (ticks >= 0) {
        sum += ticks;
        counted++;
      }
      continue;
    }
    // Moves the stretch back to the first normal lap, keeping its length: with laps of 5 and then
    // 10 positions, 27 to 30 becomes 7 to 10, then 17 to 20 and so on.
    int s = first_lap() + (start - first_lap()) % normal_lap();
    int e = end + s - start;
    long long own_sum = 0;
    int laps = 0;
    for (; e < rider->gates_passed; s += normal_lap(), e += normal_lap()) {
      int ticks = stretch_ticks(rider, s, e);
      if (ticks < 0) continue;
      own_sum += ticks;
      laps++;
    }
    // A rider who never rode this stretch cleanly says nothing about it.
    if (laps == 0) continue;
    long long average = own_sum / laps;
    if (average >= 0) {
      sum += average;
      counted++;
    }
  }
  return counted ? (int)(sum / counted) : kNobodyTicks;
}

// Each run of missed positions is judged when the next stamp appears, so a run still open at the
// end costs nothing.
int race_cut_penalty(const RiderRecord *rider) {
  int penalty = 0, missed = 0, previous = 0;
  for (int m = 0; m < rider->gates_passed; m++) {
    int stamp = bike_get_gate_step(rider, m);
    if (stamp == -1) {
      missed++;
      continue;
    }
    if (missed > 0) {
      // If the field averages 4 s between the stamps on either side of the gap, 5 s are allowed; a
      // rider who took 3 s is charged 2 s.
      int allowed = race_average_stretch_ticks(m - missed - 1, m) + kGraceTicks;
      if (stamp - previous < allowed) penalty += allowed - (stamp - previous);
      missed = 0;
    }
    previous = stamp;
  }
  return penalty;
}

int race_best_lap(const RiderRecord *rider) {
  int laps = bike_laps_completed(rider);
  if (laps < 2) return 0;
  int best = 2;
  for (int k = 3; k <= laps; k++) {
    float best_time = bike_lap_time(rider, best);
    float time = bike_lap_time(rider, k);
    // A time of 0 counts as no time: it never beats a timed lap, and any later lap replaces it.
    // Equal times keep the earlier lap.
    if (best_time == 0 || (time != 0 && time < best_time)) best = k;
  }
  return best;
}

void race_update_results(void) {
  if (results_final) return;
  running_order_count = build_order(running_order);

  // The lap rules follow the leader; an empty field has none.
  const RiderRecord *leader = running_order_count > 0 ? riders[running_order[0].slot] : nullptr;
  if (leader && race_halfway_lap == RACE_UNSET && sim_tick >= race_time_limit_ticks / 2) {
    race_halfway_lap = bike_laps_completed(leader) + 1;
  }
  if (leader && sim_tick >= race_time_limit_ticks) {
    if (race_total_laps == RACE_UNSET) {
      // The lap the leader is on, plus race_laps more: 6 laps completed and race_laps of 2 make 9.
      race_total_laps = bike_laps_completed(leader) + race_laps + 1;
    } else {
      int laps = race_total_laps - race_laps;
      int line = laps == 0 ? 0 : lap_end_position(laps);
      for (int i = 0; i < running_order_count; i++) {
        int stamp = bike_get_gate_step(riders[running_order[i].slot], line);
        // A stamp before the limit at the line ending the leader's then current lap means the
        // count was one lap short. In a lap race the limit is 0, so no stamp can pass both tests.
        if (stamp > 0 && stamp < race_time_limit_ticks) {
          race_total_laps++;
          break;
        }
      }
    }
  }

  for (int i = 0; i < running_order_count; i++) {
    // The test also sets finished flags, but the loop stops at the first rider still out, so those
    // behind are not checked in this call. An empty field passes at once.
    if (!entry_passes(&running_order[i])) return;
  }
  produce_final_results();
}

void race_flag_stragglers(void) {
  if (race_online() || results_final || running_order_count <= 0 || !track_has_timing()) return;
  RiderRecord *leader = riders[running_order[0].slot];
  if (!leader || !leader->finished || race_total_laps == RACE_UNSET) return;
  int flag = bike_get_gate_step(leader, race_total_laps == 0 ? 0 : lap_end_position(race_total_laps));
  if (flag < 0 || sim_tick - flag <= kFlagAllTicks) return;
  // Autopilot riders still out, lost or stuck, are flagged where they stand,
  // with the laps they have. The player is never flagged: a player who has
  // stopped riding ends the race from the menu.
  for (int i = 0; i < running_order_count; i++) {
    int slot = running_order[i].slot;
    if (riders[slot] && rider_kinds[slot] == RIDER_AUTOPILOT) riders[slot]->finished = 1;
  }
  // Ends the race in this same call if the player has finished too.
  race_update_results();
}

int rider_is_off_course(RiderRecord *rider) {
  int g = rider->gates_passed;
  int last = g == 0 ? race_start_tick : bike_get_gate_step(rider, g - 1);
  if (last * SIM_DT + off_course_bias > sim_tick * SIM_DT) return 0;
  if (bike_check_finished(rider)) return 1;
  if (running_order_count <= 1) return 0;
  for (int i = 0; i < running_order_count; i++) {
    const RiderRecord *other = riders[running_order[i].slot];
    if (!other) continue;
    // The order runs from most gates to fewest, so nobody further down can have passed the next
    // position either.
    if (other->gates_passed <= g) return 0;
    int a = bike_get_gate_step(other, g - 1);
    int b = bike_get_gate_step(other, g);
    if (a == -1 || b == -1) continue;
    // Measured against the best placed rider with both stamps: if that rider took 4 s to the next
    // position, the limit is 4 * 1.5 + 10 = 16 s since the last stamp.
    return sim_tick * SIM_DT >= last * SIM_DT + (b - a) * SIM_DT * off_course_scale + off_course_bias;
  }
  return 0;
}

// Takes long long so that a value too big for int can be tested before it is narrowed. Limit and
// start added together still stay near half of INT_MAX.
bool race_length_in_range(long long time_limit_ticks, long long laps, long long start_tick) {
  const long long most_ticks = INT_MAX / 4, most_laps = 1000000;
  return time_limit_ticks >= 0 && time_limit_ticks <= most_ticks && laps >= 0 && laps <= most_laps && start_tick >= 0 &&
         start_tick <= most_ticks;
}
