// One simulation step of a bike: suspension, rider coupling, steering and
// balance assists, drivetrain, crash and feet. Everything made here lives in
// contact_group for one world step.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

// simulate is 0 for bikes driven by state frames (network, demo, ghost).
void bike_physics_step(RiderRecord *rider, int simulate);

// The suspension and balance formulas of one step, from the joint and body
// readings the step takes.
// Fork slider force at position x (0 fully extended, -travel compressed) and
// rate v: air spring, coil spring and damping, faded in over the first 1/32
// of the travel.
float bike_fork_force(const RiderRecord *rider, float x, float v);
// Swingarm torque at hinge angle theta (0 fully extended) and rate omega,
// through the rising-rate linkage, faded in likewise.
float bike_shock_torque(const RiderRecord *rider, float theta, float omega);
// Arcade model: the roll rate (rad/s) that leans the bike toward
// -(pi/4) x steer.
float bike_arcade_lean_rate(const RiderRecord *rider, float lean);
// Normal model with the front wheel loaded and turning: the roll damping
// and leveling term at roll rate wz, lean and chassis speed; the landing
// damping falls toward 1 each call.
float bike_roll_control(RiderRecord *rider, float wz, float lean, float speed);
// The base steering torque blended with the roll steering that tracks the
// target lean when direct steering is below 1; unchanged at 1.
float bike_roll_steering(const RiderRecord *rider, float direct, float s2, float wz, float lean);
// The roll term while the roll-control hold counts down: capped while it is
// 1..192, reversed in part above.
float bike_roll_hold_scale(const RiderRecord *rider, float roll);

// A soft tie keeping two body points (each in its body's frame) within a
// distance.
void bike_soft_distance_limit(dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_length);
void bike_apply_steering_torque(RiderRecord *rider, float torque);
// Direction of travel of the front wheel relative to the steering body.
float bike_steering_angle(const RiderRecord *rider);
// Steering effort in -2/3..2/3 driving the steering hinge toward target.
float bike_steering_motor(const RiderRecord *rider, float target);
void bike_damp_cross_axis_rotation(dBodyID body, dBodyID other, float k);
void bike_cancel_internal_forces(RiderRecord *rider);
void bike_dab_assist(RiderRecord *rider);
// Where a stopped, leaning bike turns: its autopilot path at the cursor, the
// best learned line a few points on, or the next timing gate; depth counts
// the sections looked ahead.
void bike_line_target_point(const RiderRecord *rider, float out[3], int depth);
