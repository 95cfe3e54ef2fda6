// A track's "statues": hay bales along the sides of the track and tyre
// stacks among them, with their collision shapes and skins.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/vec.h"
#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

namespace {

struct Ball {
  float x, y, z, radius;
};

std::string shape_file(const Ball *balls, int count, float friction, float stiffness, float damping) {
  std::string text = std::to_string(count) + "\n";
  char line[128];
  for (int i = 0; i < count; i++) {
    snprintf(line, sizeof line, "%.3f %.3f %.3f  %.3f %.2f %.0f %.0f\n", balls[i].x, balls[i].y, balls[i].z,
             balls[i].radius, friction, stiffness, damping);
    text += line;
  }
  return text;
}

// Nothing may stand on the riding line of another stretch of the lap.
bool clear_of_track(const TrackDesc &desc, float x, float z) {
  for (const TrackPoint &p : track_centre_line(desc)) {
    float dx = p.x - x, dz = p.z - z;
    if (dx * dx + dz * dz < 20.0f * 20.0f) return false;
  }
  return true;
}

}  // namespace

// The starting gate of one rider: a flap hinged on the gate's x axis, lying
// flat toward the rider (+z) when down; the race raises it by 33.75 degrees
// about that axis, which stands it up in front of the front wheel. Down, its
// balls sit in the ground with only a low cap showing: every later lap rides
// over the dropped gates, which must be no more of a bump than the flap is.
void gen_start_gate(void) {
  Ball flap[9];
  int n = 0;
  for (float x : {-0.9f, 0.0f, 0.9f}) {
    for (float z : {0.4f, 1.4f, 2.3f}) flap[n++] = {x, -0.2f, z, 0.35f};
  }
  base_archive_add("startgate.shp", shape_file(flap, n, 0.5f, 5000, 500));
  base_archive_add("startgate.ppm", art_plain_ppm(16, 16, 200, 200, 210));
}

void gen_statues(const TrackDesc &desc) {
  const std::string f = desc.folder;
  // A bale 4 ft long, 2 ft high and deep, lying along its x axis.
  const Ball bale[] = {{-1.5f, 1, 0, 1}, {0, 1, 0, 1}, {1.5f, 1, 0, 1}};
  const Ball tyres[] = {{0, 0.7f, 0, 1.3f}, {0, 2.0f, 0, 1.3f}};
  data_write(f + "/haybale.shp", shape_file(bale, 3, 0.6f, 4000, 400));
  data_write(f + "/tyres.shp", shape_file(tyres, 2, 0.9f, 6000, 600));
  art_write_statue_skins(f);
  track_statue_models(f);

  std::string text;
  char line[256];
  float lap = track_lap_length(desc);
  int n = 0;
  // Clear of the start straight, where the gate and the pack are.
  for (float s = desc.statue_first; s < lap - 80; s += desc.statue_spacing, n++) {
    TrackPoint p;
    float d[2];
    track_point_at(desc, s, &p, d);
    float side = (n & 1) ? 1.0f : -1.0f;
    float x = p.x - d[1] * desc.statue_offset * side, z = p.z + d[0] * desc.statue_offset * side;
    if (!clear_of_track(desc, x, z)) continue;
    bool tyre = n % desc.tyre_every == desc.tyre_every - 1;
    float angle = tyre ? 0.0f : atan2f(d[0], d[1]) - (float)HALF_PI;
    const char *kind = tyre ? "tyres" : "haybale";
    snprintf(line, sizeof line, "[%.3f 0 %.3f] %.5f @%s/%s.zm @%s/%s.ppm @%s/%s.shp\n", x, z, angle, f.c_str(), kind,
             f.c_str(), kind, f.c_str(), kind);
    text += line;
  }
  data_write(f + "/statues", text);
}
