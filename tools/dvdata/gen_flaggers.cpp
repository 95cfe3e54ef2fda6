// A track's "flaggers": the starter walking off the line, the finish flagger
// by the lap line and marshals watching every fourth checkpoint.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

void gen_flaggers(const TrackDesc &desc) {
  const char *f = desc.folder;
  art_write_flagger_images(f);
  std::string text;
  char line[1024];
  // The starter stands a little ahead of the line's centre and walks off to
  // its right.
  float hx = cosf(desc.start_heading), hz = sinf(desc.start_heading);
  float x = desc.start.x + hx * 8, z = desc.start.z + hz * 8;
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] [ %.1f 0 %.1f ] %.1f %.1f 2\n"
           "@%s/flagger-starter1.png @%s/flagger-starter2.png @%s/flagger-starter3.png\n"
           "@%s/flagger-starter4.png @%s/flagger-starter5.png\n",
           x, z, x + hz * 32, z - hx * 32, kArtFlaggerHeight, kArtFlaggerRatio, f, f, f, f, f);
  text += line;
  TrackPoint p;
  float d[2];
  track_point_at(desc, track_gate_distance(desc, 0), &p, d);
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] %.1f %.1f\n"
           "@%s/flagger-finish.png @%s/flagger-halfway.png @%s/flagger-lastlap.png "
           "@%s/flagger-chequer.png\n",
           p.x + d[1] * 20, p.z - d[0] * 20, kArtFlaggerHeight, kArtFlaggerRatio, f, f, f, f);
  text += line;
  int gates = track_gate_count(desc);
  for (int g = 3; g + 1 < gates; g += 4) {
    track_point_at(desc, track_gate_distance(desc, g), &p, d);
    float side = desc.marshal_offset;
    snprintf(line, sizeof line, "[ %.1f 0 %.1f ] %.1f %.1f %d %d -1 -1 @%s/flagger-marshal.png @%s/flagger-alert.png\n",
             p.x - d[1] * side, p.z + d[0] * side, kArtFlaggerHeight, kArtFlaggerRatio, g, g + 1, f, f);
    text += line;
  }
  data_write(std::string(f) + "/flaggers", text);
}
