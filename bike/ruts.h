// Ruts: where a wheel pushed on the ground, remembered in a ring per bike and
// dug into the terrain once the bike has moved on ("--erode").
#pragma once

struct RiderRecord;
struct WheelState;

// 0 = off; scales every dig.
extern float erosion_amount;

void rut_record_wheel(RiderRecord *rider, const WheelState *wheel);
void rut_apply(RiderRecord *rider);
