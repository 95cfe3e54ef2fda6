// A rider with no mind of its own, for the recorded sample demo and the
// races the tests ride: feet down and brakes on until the gate drops, then
// straight ahead.
#pragma once

struct RiderRecord;

// This step's controls: before the drop no throttle, both brakes and the
// feet down; after it the throttle given and no brakes. Always clutch in,
// bars straight and automatic shifting.
void scripted_rider_controls(RiderRecord *bike, float throttle);
