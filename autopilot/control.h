// The driver's small controllers and geometry: holding a speed on the ground
// and the attitude in the air, where the bike is along its path, the turn
// toward a point, probe boxes, slowing for traffic and the gate launch. Each
// writes the rider's inputs directly and keeps no state of its own.
#pragma once

struct RiderRecord;

// A frame is three rows: row 0 lateral (x), row 2 longitudinal, pointing
// backward (z).
typedef float AutopilotFrame[3][3];

// Throttle, brakes and clutch toward target speed (ft/s) from speed s.
void autopilot_speed_control(RiderRecord *rider, float s, float target);
// Fractional index along autopilot_path; truncated it names the path point
// just ahead of the chassis. 0 for an empty path.
float autopilot_path_progress(const RiderRecord *rider);
// Signed radius (ft) of the circle through the bike, tangent to its heading,
// through the aim point derived from the target and the lateral offset.
float autopilot_pursuit_radius(const RiderRecord *rider, const float target[3], float offset,
                               const AutopilotFrame frame);
void autopilot_box_corners(float out[4][3], const float centre[3], const AutopilotFrame frame, float a, float b,
                           float c, float d);
// The speed limit another rider imposes: probe at distance a along row 0,
// own speed b, current limit c.
float autopilot_traffic_speed_limit(RiderRecord *rider, float a, const AutopilotFrame frame, float b, float c,
                                    const RiderRecord *other);
// The same limit on a straight, where the turn's centre lies out of reach:
// taken from the other rider's distance and its speed along row 2.
float autopilot_traffic_speed_limit_ahead(RiderRecord *rider, const AutopilotFrame frame, float b, float c,
                                          const RiderRecord *other);
// How far ahead of its chassis a bike's traffic box reaches at a speed
// (ft, ft/s): a second of its travel and a bike length.
float autopilot_traffic_reach(float speed);
// The limit from the bike the traffic box ran into, for the turn of signed
// radius r (ft) the lean makes at own speed b under limit c: measured from
// the turn's centre while that lies within the box's reach (|r| <= 4 + b),
// from the bike itself on a gentler turn.
float autopilot_traffic_limit_for_turn(RiderRecord *rider, float r, const AutopilotFrame frame, float b, float c,
                                       const RiderRecord *other);
// Inputs of the launch t seconds after the gate dropped; the clutch value.
float autopilot_launch(RiderRecord *rider, float t);

// Seconds since the gate dropped.
float autopilot_seconds_since_drop(void);
