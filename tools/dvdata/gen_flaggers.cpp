// A track's "flaggers": the starter walking off the line, the finish flagger
// by the lap line and marshals watching every fourth checkpoint.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

void track_flagger_images(const std::string &folder) {
  static const struct {
    const char *name;
    unsigned char r, g, b;
  } images[] = {
      {"starter1", 200, 60, 60},  {"starter2", 200, 80, 60}, {"starter3", 200, 100, 60}, {"starter4", 200, 120, 60},
      {"starter5", 200, 140, 60}, {"finish", 240, 240, 240}, {"halfway", 60, 200, 60},   {"lastlap", 240, 240, 60},
      {"chequer", 30, 30, 30},    {"marshal", 230, 160, 40}, {"alert", 250, 230, 30},
  };
  for (const auto &image : images) {
    data_write(folder + "/flagger-" + image.name + ".ppm", art_plain_ppm(16, 32, image.r, image.g, image.b));
  }
}

void gen_flaggers(const TrackDesc &desc) {
  const char *f = desc.folder;
  track_flagger_images(f);
  std::string text;
  char line[1024];
  // The starter stands a little ahead of the line's centre and walks off to
  // its right.
  float hx = cosf(desc.start_heading), hz = sinf(desc.start_heading);
  float x = desc.start.x + hx * 8, z = desc.start.z + hz * 8;
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] [ %.1f 0 %.1f ] 6 0.4 2\n"
           "@%s/flagger-starter1.ppm @%s/flagger-starter2.ppm @%s/flagger-starter3.ppm\n"
           "@%s/flagger-starter4.ppm @%s/flagger-starter5.ppm\n",
           x, z, x + hz * 32, z - hx * 32, f, f, f, f, f);
  text += line;
  TrackPoint p;
  float d[2];
  track_point_at(desc, track_gate_distance(desc, 0), &p, d);
  snprintf(line, sizeof line,
           "[ %.1f 0 %.1f ] 6 0.4\n"
           "@%s/flagger-finish.ppm @%s/flagger-halfway.ppm @%s/flagger-lastlap.ppm "
           "@%s/flagger-chequer.ppm\n",
           p.x + d[1] * 20, p.z - d[0] * 20, f, f, f, f);
  text += line;
  int gates = track_gate_count(desc);
  for (int g = 3; g + 1 < gates; g += 4) {
    track_point_at(desc, track_gate_distance(desc, g), &p, d);
    float side = desc.marshal_offset;
    snprintf(line, sizeof line, "[ %.1f 0 %.1f ] 6 0.4 %d %d -1 -1 @%s/flagger-marshal.ppm @%s/flagger-alert.ppm\n",
             p.x - d[1] * side, p.z + d[0] * side, g, g + 1, f, f);
    text += line;
  }
  data_write(std::string(f) + "/flaggers", text);
}
