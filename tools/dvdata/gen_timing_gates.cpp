// A track's "timing_gates": its starting gates across the start straight,
// checkpoints along the centre line with the lap line just after the start,
// and the same list for the first and every later lap.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/vec.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

void gen_timing_gates(const TrackDesc &desc) {
  std::string text = "startinggate:\n";
  char line[160];
  // The yaw whose forward (-sin, -cos) is the start heading; the gates stand
  // side by side across it.
  const float yaw = -(float)HALF_PI + desc.start_heading;
  const float across_x = -sinf(desc.start_heading), across_z = cosf(desc.start_heading);
  const float ahead_x = cosf(desc.start_heading), ahead_z = sinf(desc.start_heading);
  for (int i = 0; i < desc.start_gates; i++) {
    float across = track_start_gate_across(desc, i), behind = track_start_gate_behind(desc, i);
    snprintf(line, sizeof line, "[%.3f 0 %.3f] %.7f\n", desc.start.x + across_x * across - ahead_x * behind,
             desc.start.z + across_z * across - ahead_z * behind, yaw);
    text += line;
  }
  int gates = track_gate_count(desc);
  text += "checkpoints:\n";
  for (int g = 0; g < gates; g++) {
    TrackPoint p;
    float d[2];
    track_point_at(desc, track_gate_distance(desc, g), &p, d);
    // The first checkpoint of a lap reaches across the start's apron and
    // its shoulder. The lanes of the outer gates have not closed in by then:
    // a robot from one passed it 38 ft off the centre line, outside a
    // checkpoint's reach, counted no checkpoint passed, and was set down
    // behind the gates after every fall for the rest of the race.
    float radius = g == 1 ? fmaxf(desc.gate_radius, track_start_half_width(desc) + desc.shoulder) : desc.gate_radius;
    snprintf(line, sizeof line, "%.1f [%.3f 0 %.3f] [%.5f 0 %.5f]\n", radius, p.x, p.z, d[0], d[1]);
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
  data_write(std::string(desc.folder) + "/timing_gates", text);
}
