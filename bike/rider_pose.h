// Where the rider's feet are: on the pegs, dabbing on the ground, or loose
// after a crash. Pure geometry; drawing and the crash logic both use it.
#pragma once

struct RiderRecord;

// World foot targets and, when asked, how far each has left its peg (0..1).
void rider_foot_positions(const RiderRecord *rider, float left[3], float *left_weight, float right[3],
                          float *right_weight);
// The same from the hips given in world points: the drawing turns the
// rider's body back against the bars, and the dabbing feet follow the hips
// of the body as drawn.
void rider_foot_positions_from_hips(const RiderRecord *rider, const float left_hip[3], const float right_hip[3],
                                    float left[3], float *left_weight, float right[3], float *right_weight);
