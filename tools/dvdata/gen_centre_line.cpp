// A track's "centreline": the start lanes and the centre line the
// line-learning tool rides, with every number written so that it reads back
// as the very float the generator shaped the track from.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

void gen_centre_line(const TrackDesc &desc) {
  std::string text;
  char line[96];
  snprintf(line, sizeof line, "lanes %d\n", desc.start_gates);
  text += line;
  for (int gate = 0; gate < desc.start_gates; gate++) {
    snprintf(line, sizeof line, "%.9g\n", track_start_gate_across(desc, gate));
    text += line;
  }
  const std::vector<TrackPoint> &points = track_centre_line(desc);
  snprintf(line, sizeof line, "points %d\n", (int)points.size());
  text += line;
  for (const TrackPoint &p : points) {
    snprintf(line, sizeof line, "%.9g %.9g\n", p.x, p.z);
    text += line;
  }
  data_write(std::string(desc.folder) + "/centreline", text);
}
