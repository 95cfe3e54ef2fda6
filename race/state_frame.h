// Packed bike states: the frames demos, the rider history and the network
// share, and the frame-driven motion between two received states.
#pragma once

#include <cstdint>

struct RiderRecord;

enum { STATE_FRAME_BYTES = 39, STATE_FRAME_V4_BYTES = 26, RIDER_HISTORY_SIZE = 128 };

// Per rider slot, the last 128 frames received, newest at the head; a step
// of -1 marks an empty entry.
extern int history_head[160];
extern int history_steps[160][RIDER_HISTORY_SIZE];
extern uint8_t history_frames[160][RIDER_HISTORY_SIZE][STATE_FRAME_BYTES];

// 4 -> 26, 5 -> 39, anything else -> 0.
int frame_size_for_version(int version);
// Positions are quantised over the loaded terrain, so a frame only means
// something on the track that wrote it.
void frame_pack(const RiderRecord *rider, uint8_t out[STATE_FRAME_BYTES]);
// Poses all seven bodies and sets the rider's inputs and crash state; with
// steps > 0 (and past step 0) also the velocities from the last placed poses.
void frame_apply(RiderRecord *rider, const uint8_t *frame, int version, int steps);
// A version-5 frame between a and b; t = 0 copies a.
void frame_interpolate(uint8_t out[STATE_FRAME_BYTES], const uint8_t a[STATE_FRAME_BYTES],
                       const uint8_t b[STATE_FRAME_BYTES], float t);

void rider_history_frame_at(int slot, int step, uint8_t out[STATE_FRAME_BYTES]);
void rider_history_push(int slot, int step, const uint8_t frame[STATE_FRAME_BYTES]);
void rider_history_reset(void);

// Moves a frame-driven bike along its chassis velocity for steps (1..64)
// from its last received pose, kept above the ground.
void bike_dead_reckon(RiderRecord *rider, int steps);
void bike_save_velocities(RiderRecord *rider);
void bike_restore_velocities(RiderRecord *rider);

// Row-major rotation of a unit quaternion (w, x, y, z).
void quat_to_matrix(float out[9], float w, float x, float y, float z);
// Angular velocity (rad/s) turning old_q into new_q in one step.
void angular_velocity_between(float out[3], const float old_q[4], const float new_q[4]);
// Signed angle from u to v about the axis, both taken in the plane normal to
// it; 0 when either has no part in that plane.
float angle_about_axis(const float axis[3], const float u[3], const float v[3]);
