// One simulation step of a bike: suspension, rider coupling, steering and
// balance assists, drivetrain, crash and feet. Everything made here lives in
// contact_group for one world step.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

// simulate is 0 for bikes driven by state frames (network, demo, ghost).
void bike_physics_step(RiderRecord *rider, int simulate);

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
