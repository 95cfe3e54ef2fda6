// A track's "flaggers": the starter walking off the line, the finish flagger
// by the lap line and marshals watching every fourth checkpoint.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

namespace {

// A flagger is a picture no bike collides with: one standing in a gate's
// lane or on the racing line has the riders ride through him. Every flagger
// stands this far beyond the edge of the track (of the start's apron, where
// it is wider) wherever the lap passes, and the starter and the finish
// flagger this far beyond the outermost gate's lane too.
const float kClearance = 8;
// How far a flagger moves out at a time from a spot the lap passes too near
// (the other leg of a hairpin).
const float kStepOut = 4;
// The starter's pace walking off the line (ft/s). He sets off a second after
// the riders are called to the gate (5 s in) and stands clear of the lanes
// before the earliest drop (13 s in).
const float kStarterPace = 10;

// 1 when (x, z) is clear of the whole lap by the clearance.
bool clear_of_the_lap(const TrackDesc &desc, float x, float z) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  const std::vector<float> &along = track_centre_distance(desc);
  for (size_t i = 0; i < line.size(); i++) {
    float dx = line[i].x - x, dz = line[i].z - z;
    float reach = track_half_width_at(desc, along[i]) + kClearance;
    if (dx * dx + dz * dz < reach * reach) return false;
  }
  return true;
}

// The outermost gate's lane: its offset from the middle of the row.
float outer_lane(const TrackDesc &desc) {
  float widest = 0;
  for (int gate = 0; gate < desc.start_gates; gate++)
    widest = fmaxf(widest, fabsf(track_start_gate_across(desc, gate)));
  return widest;
}

// A spot beside the lap at (x, z) on the centre line, at least `offset` to
// one side (across = the unit vector to that side), moved out until clear.
TrackPoint beside(const TrackDesc &desc, float x, float z, const float across[2], float offset) {
  while (!clear_of_the_lap(desc, x + across[0] * offset, z + across[1] * offset)) offset += kStepOut;
  return {x + across[0] * offset, z + across[1] * offset};
}

}  // namespace

void gen_flaggers(const TrackDesc &desc) {
  const char *f = desc.folder;
  art_write_flagger_images(f);
  std::string text;
  char line[1024];
  const float lanes = outer_lane(desc) + kClearance;
  // The starter stands ahead of the middle of the row of gates, where every
  // rider sees him, and walks off to its right, clear of the lanes.
  float hx = cosf(desc.start_heading), hz = sinf(desc.start_heading);
  float x = desc.start.x + hx * 8, z = desc.start.z + hz * 8;
  const float right[2] = {hz, -hx};
  TrackPoint to = beside(desc, x, z, right, fmaxf(lanes, track_half_width_at(desc, 8) + kClearance));
  float walk = hypotf(to.x - x, to.z - z) / kStarterPace;
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] [ %.1f 0 %.1f ] %.1f %.1f %.1f\n"
           "@%s/flagger-starter1.png @%s/flagger-starter2.png @%s/flagger-starter3.png\n"
           "@%s/flagger-starter4.png @%s/flagger-starter5.png\n",
           x, z, to.x, to.z, kArtFlaggerHeight, kArtFlaggerRatio, walk, f, f, f, f, f);
  text += line;
  // The finish flagger by the lap line, on the same side.
  TrackPoint p;
  float d[2];
  float lap_line = track_gate_distance(desc, 0);
  track_point_at(desc, lap_line, &p, d);
  const float finish_side[2] = {d[1], -d[0]};
  TrackPoint finish = beside(desc, p.x, p.z, finish_side,
                             fmaxf(lanes, track_half_width_at(desc, lap_line) + kClearance));
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] %.1f %.1f\n"
           "@%s/flagger-finish.png @%s/flagger-halfway.png @%s/flagger-lastlap.png "
           "@%s/flagger-chequer.png\n",
           finish.x, finish.z, kArtFlaggerHeight, kArtFlaggerRatio, f, f, f, f);
  text += line;
  int gates = track_gate_count(desc);
  for (int g = 3; g + 1 < gates; g += 4) {
    float s = track_gate_distance(desc, g);
    track_point_at(desc, s, &p, d);
    const float left[2] = {-d[1], d[0]};
    TrackPoint m = beside(desc, p.x, p.z, left, fmaxf(desc.marshal_offset, track_half_width_at(desc, s) + kClearance));
    snprintf(line, sizeof line, "[ %.1f 0 %.1f ] %.1f %.1f %d %d -1 -1 @%s/flagger-marshal.png @%s/flagger-alert.png\n",
             m.x, m.z, kArtFlaggerHeight, kArtFlaggerRatio, g, g + 1, f, f);
    text += line;
  }
  data_write(std::string(f) + "/flaggers", text);
}
