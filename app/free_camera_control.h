// The free camera flown by the controls while another rider (or none) is
// watched: turned by hand, or tracking the watched bike while sit/dab is
// held, moved along its view with a speed that coasts down.
#pragma once

struct ControlVector;
struct RiderRecord;

// One step; bike is the watched one or null.
void free_camera_control(const ControlVector *controls, const RiderRecord *bike, int paused);
