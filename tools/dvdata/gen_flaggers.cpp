// Rabbithill's "flaggers": the starter walking off the line, the finish
// flagger by the lap line and marshals watching the jumps.
#include <cstdio>
#include <string>

#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

void gen_flaggers(void) {
  art_write_flagger_images("rabbithill");
  std::string text;
  char line[512];
  float x = RABBITHILL_START.x, z = RABBITHILL_START.z;
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] [ %.1f 0 %.1f ] %.1f %.1f 2\n"
           "@rabbithill/flagger-starter1.png @rabbithill/flagger-starter2.png @rabbithill/flagger-starter3.png\n"
           "@rabbithill/flagger-starter4.png @rabbithill/flagger-starter5.png\n",
           x + 8, z, x + 8, z - 32, kArtFlaggerHeight, kArtFlaggerRatio);
  text += line;
  TrackPoint p;
  float d[2];
  art_point_at(rabbithill_gate_distance(0), &p, d);
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] %.1f %.1f\n"
           "@rabbithill/flagger-finish.png @rabbithill/flagger-halfway.png @rabbithill/flagger-lastlap.png "
           "@rabbithill/flagger-chequer.png\n",
           p.x + d[1] * 20, p.z - d[0] * 20, kArtFlaggerHeight, kArtFlaggerRatio);
  text += line;
  int gates = rabbithill_gate_count();
  for (int g = 3; g + 1 < gates; g += 4) {
    art_point_at(rabbithill_gate_distance(g), &p, d);
    snprintf(line, sizeof line,
             "[ %.1f 0 %.1f ] %.1f %.1f %d %d -1 -1 @rabbithill/flagger-marshal.png @rabbithill/flagger-alert.png\n",
             p.x - d[1] * 22, p.z + d[0] * 22, kArtFlaggerHeight, kArtFlaggerRatio, g, g + 1);
    text += line;
  }
  data_write("rabbithill/flaggers", text);
}
