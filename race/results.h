// Race standings from the gate stamps: the running order, the lap rules of
// timed races, the final order with cut-track penalties, the results file,
// and the lagging-rider test.
#pragma once

struct RiderRecord;

struct RunningOrderEntry {
  int slot;
  int gates;  // positions passed
  int step;   // stamp of the last position passed, 0 when none
};

extern RunningOrderEntry running_order[160];
extern int running_order_count;
extern RunningOrderEntry final_order[160];
extern int results_final;

// Set by the session start.
extern int race_time_limit_ticks;  // 0 for a lap race
extern int race_laps;
extern int race_halfway_lap;  // 1000000 until known
extern int race_total_laps;   // 1000000 until known

// A race length from outside (a demo head, a server's track packet): far
// beyond any race, even one on a server up for weeks, and far enough below
// the int range that the lap and clock arithmetic never overflows.
bool race_length_in_range(long long time_limit_ticks, long long laps, long long start_tick);

extern float off_course_bias;
extern float off_course_scale;

void race_update_results(void);
// Offline, a while after the leader's flag: every autopilot rider still out
// is flagged, so the results never wait for a robot that will not arrive.
// The player is left riding.
void race_flag_stragglers(void);
int compare_running_order(const void *a, const void *b);
int race_average_stretch_ticks(int start, int end);
int rider_is_off_course(RiderRecord *rider);

// Cut-track penalty of a rider in steps.
int race_cut_penalty(const RiderRecord *rider);
// Best lap number of a rider (2 or more), 0 with fewer than two laps.
int race_best_lap(const RiderRecord *rider);
// The finish rule: 1 when the rider is finished or is now through the
// leader's final lap line (then its flag is set).
int bike_check_finished(RiderRecord *rider);
