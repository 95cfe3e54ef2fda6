// Rabbithill's "flaggers": the starter walking off the line, the finish
// flagger by the lap line and marshals watching the jumps.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

void gen_flaggers(void) {
  static const struct {
    const char *name;
    unsigned char r, g, b;
  } images[] = {
      {"starter1", 200, 60, 60},  {"starter2", 200, 80, 60}, {"starter3", 200, 100, 60}, {"starter4", 200, 120, 60},
      {"starter5", 200, 140, 60}, {"finish", 240, 240, 240}, {"halfway", 60, 200, 60},   {"lastlap", 240, 240, 60},
      {"chequer", 30, 30, 30},    {"marshal", 230, 160, 40}, {"alert", 250, 230, 30},
  };
  for (const auto &image : images) {
    data_write(std::string("rabbithill/flagger-") + image.name + ".ppm",
               art_plain_ppm(16, 32, image.r, image.g, image.b));
  }
  std::string text;
  char line[512];
  float x = RABBITHILL_START.x, z = RABBITHILL_START.z;
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] [ %.1f 0 %.1f ] 6 0.4 2\n"
           "@rabbithill/flagger-starter1.ppm @rabbithill/flagger-starter2.ppm @rabbithill/flagger-starter3.ppm\n"
           "@rabbithill/flagger-starter4.ppm @rabbithill/flagger-starter5.ppm\n",
           x + 8, z, x + 8, z - 32);
  text += line;
  TrackPoint p;
  float d[2];
  art_point_at(rabbithill_gate_distance(0), &p, d);
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] 6 0.4\n"
           "@rabbithill/flagger-finish.ppm @rabbithill/flagger-halfway.ppm @rabbithill/flagger-lastlap.ppm "
           "@rabbithill/flagger-chequer.ppm\n",
           p.x + d[1] * 20, p.z - d[0] * 20);
  text += line;
  int gates = rabbithill_gate_count();
  for (int g = 3; g + 1 < gates; g += 4) {
    art_point_at(rabbithill_gate_distance(g), &p, d);
    snprintf(line, sizeof line,
             "[ %.1f 0 %.1f ] 6 0.4 %d %d -1 -1 @rabbithill/flagger-marshal.ppm @rabbithill/flagger-alert.ppm\n",
             p.x - d[1] * 22, p.z + d[0] * 22, g, g + 1);
    text += line;
  }
  data_write("rabbithill/flaggers", text);
}
