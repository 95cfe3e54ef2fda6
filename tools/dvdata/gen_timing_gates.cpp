// Rabbithill's "timing_gates": twenty starting gates across the start
// straight, checkpoints along the centre line with the lap line just after
// the start, and the same list for the first and every later lap.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/vec.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

namespace {

const float LAP_LINE_DISTANCE = 40.0f;
const float GATE_SPACING = 130.0f;
const float GATE_RADIUS = 22.0f;

}  // namespace

int rabbithill_gate_count(void) { return (int)lroundf(art_lap_length() / GATE_SPACING); }

float rabbithill_gate_distance(int gate) {
  return LAP_LINE_DISTANCE + (float)gate * art_lap_length() / (float)rabbithill_gate_count();
}

void gen_timing_gates(void) {
  std::string text = "startinggate:\n";
  char line[160];
  // Facing +x: the yaw whose forward (-sin, -cos) is (1, 0).
  const float yaw = -(float)HALF_PI + RABBITHILL_START_HEADING;
  for (int i = 0; i < RABBITHILL_START_GATES; i++) {
    float across = rabbithill_start_gate_across(i);
    snprintf(line, sizeof line, "[%.3f 0 %.3f] %.7f\n", RABBITHILL_START.x, RABBITHILL_START.z + across, yaw);
    text += line;
  }
  int gates = rabbithill_gate_count();
  text += "checkpoints:\n";
  for (int g = 0; g < gates; g++) {
    TrackPoint p;
    float d[2];
    art_point_at(rabbithill_gate_distance(g), &p, d);
    snprintf(line, sizeof line, "%.1f [%.3f 0 %.3f] [%.5f 0 %.5f]\n", GATE_RADIUS, p.x, p.z, d[0], d[1]);
    text += line;
  }
  // Every lap runs gate 1 round to the lap line, gate 0; every other gate
  // is an autopilot switch point, the lap line always.
  std::string lap;
  for (int g = 1; g <= gates; g++) {
    int gate = g % gates;
    int entry = gate == 0 || gate % 2 == 0 ? gate : gate + 100000;
    lap += std::to_string(entry) + " ";
  }
  text += "firstlap:\n" + lap + "\nnormallap:\n" + lap + "\n";
  data_write("rabbithill/timing_gates", text);
}
