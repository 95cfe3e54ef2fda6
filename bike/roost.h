// Dirt and splash thrown by the wheels, from the emitters of the ground type
// under each wheel's contact.
#pragma once

struct RiderRecord;
struct WheelState;

// Hundredths of a particle per wheel per step ("--roostfrequency").
extern int roost_frequency;

// simulate is 0 for frame-driven riders, whose contacts the physics step did
// not compute.
void roost_emit(RiderRecord *rider, int simulate);
void roost_emit_wheel(WheelState *wheel, int simulate, int count_limit, float max_angle);
