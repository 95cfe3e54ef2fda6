// Where the rider's feet are: on the pegs, dabbing on the ground, or loose
// after a crash. Pure geometry; drawing and the crash logic both use it.
#pragma once

struct RiderRecord;

// World foot targets and, when asked, how far each has left its peg (0..1).
void rider_foot_positions(const RiderRecord *rider, float left[3], float *left_weight, float right[3],
                          float *right_weight);
