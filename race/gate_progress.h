// Every bike's progress through the endless gate sequence: how many positions
// it has passed and the step of each, the crossings found once per step, and
// the laps, lap times and line sections derived from the stamps.
#pragma once

struct RiderRecord;

// Lap targets and line times not yet known.
enum { RACE_UNSET = 1000000 };

int bike_gates_passed(const RiderRecord *rider);
// Grows the stamps with -1 until index i exists; gates_passed is unchanged.
void bike_set_gate_step(RiderRecord *rider, int i, int step);
void bike_truncate_gates(RiderRecord *rider, int n);
int bike_laps_completed(const RiderRecord *rider);
int bike_gate_in_lap(const RiderRecord *rider);
// Seconds of lap k (negative: the last completed lap); 0 when unknown.
float bike_lap_time(const RiderRecord *rider, int k);

// 1 when the loaded track has timing.
int track_has_timing(void);
// The sequence entry of endless position p (switch flag included).
int unroll_position(int p);
// The position whose passing completes lap k (k >= 1).
int lap_end_position(int k);
// 1 when position q is a lap line.
int is_lap_line(int q);
int race_count_switch_points(int n);
// Line-table row of a section index.
int section_row(int section);

// The per-step progress of a rider: crossing detection, then the line
// phases of the autopilot.
void rider_update_progress(RiderRecord *rider);
