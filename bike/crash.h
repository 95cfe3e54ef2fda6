// Throwing the rider off, the loose rider and feet while the crash timer
// runs, and the pull back onto the seat.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

// The speed-jump and jolt tests, run first in every simulated step.
void bike_check_crash(RiderRecord *rider);
void bike_eject_rider(RiderRecord *rider);
// The crash-time part of the physics step: checks, arms, count-down,
// remount pull and re-seating.
void bike_crash_step(RiderRecord *rider);
void bike_remount_pull(RiderRecord *rider);
// Dab pose decay and, while crashed, the loose feet.
void rider_step_feet(RiderRecord *rider);
void rider_constrain_point_distance(dBodyID body, const float anchor[3], float max_length, float point[3],
                                    float velocity[3]);
void rider_constrain_point_plane(dBodyID body, const float plane_point[3], const float normal[3], float point[3],
                                 float velocity[3]);
