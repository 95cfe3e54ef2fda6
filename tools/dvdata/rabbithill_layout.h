// The layout of the sample track "rabbithill": its centre line and the
// features along it, shared by every generator that places things on the
// track (terrain, timing gates, start gates, autopilot lines).
//
// The field is 1024 x 1024 ft (levels 8, cell 2 ft). One lap, in riding
// order from the start gate:
//   - start straight: from the gate at (200, 200) heading +x, about 360 ft of
//     flat hard-pack, as wide as the whole gate at first, so the field can
//     spread before the first turn;
//   - first turn: a wide right-hand berm at the east end, swinging north;
//   - rhythm section: a row of low rollers heading west across the middle;
//   - a left-hand berm at the west end climbing north;
//   - tabletop jump heading east along the north side, then a double jump
//     with a flat gap further on;
//   - a berm at the north-east corner turning south;
//   - step-up jump on the east side heading south;
//   - the long back straight west along the south edge and a hairpin berm
//     at the south-west corner back onto the start straight.
// Rabbit Hill itself, the grassy hump that gives the track its name, sits in
// the infield between the rhythm section and the jumps.
#pragma once

#include <vector>

struct TrackPoint {
  float x;
  float z;
};

// Points every 4 ft along the middle of the track, in riding order, starting
// at the start gate; the line is closed (the last point leads back to the
// first).
const std::vector<TrackPoint> &rabbithill_centre_line(void);
// Distance along the centre line (ft) of each of its points.
const std::vector<float> &rabbithill_centre_distance(void);

// Riding width of the prepared dirt.
const float RABBITHILL_TRACK_WIDTH = 26.0f;
// Start gate: position and heading (radians, 0 = +x).
const TrackPoint RABBITHILL_START = {200.0f, 200.0f};
const float RABBITHILL_START_HEADING = 0.0f;
// Start gates side by side across the start line: far enough apart that
// neighbours' bars clear each other off the line.
const int RABBITHILL_START_GATES = 20;
const float RABBITHILL_START_GATE_SPACING = 3.3f;
// Offset (ft) of a start gate from the centre of the start line.
inline float rabbithill_start_gate_across(int gate) {
  return ((float)gate - (RABBITHILL_START_GATES - 1) / 2.0f) * RABBITHILL_START_GATE_SPACING;
}

// The light the shading was baked with; the track's lighting file must say
// the same.
const float RABBITHILL_SUN_VECTOR[3] = {0.62f, 0.40f, 0.50f};  // late afternoon; normalised when used
const float RABBITHILL_SUN_COLOR[3] = {0.95f, 0.92f, 0.85f};
const float RABBITHILL_AMBIENT[3] = {0.42f, 0.44f, 0.48f};
