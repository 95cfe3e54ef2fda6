// Rabbithill's "statues": hay bales along the outside of the track and tyre
// stacks on the infield corners, with their collision shapes and skins.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/vec.h"
#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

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
bool clear_of_track(float x, float z) {
  for (const TrackPoint &p : rabbithill_centre_line()) {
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
void start_gate(void) {
  Ball flap[9];
  int n = 0;
  for (float x : {-0.9f, 0.0f, 0.9f}) {
    for (float z : {0.4f, 1.4f, 2.3f}) flap[n++] = {x, -0.2f, z, 0.35f};
  }
  base_archive_add("startgate.shp", shape_file(flap, n, 0.5f, 5000, 500));
  base_archive_add("startgate.ppm", art_plain_ppm(16, 16, 200, 200, 210));
}

void gen_statues(void) {
  start_gate();
  // A bale 4 ft long, 2 ft high and deep, lying along its x axis.
  const Ball bale[] = {{-1.5f, 1, 0, 1}, {0, 1, 0, 1}, {1.5f, 1, 0, 1}};
  const Ball tyres[] = {{0, 0.7f, 0, 1.3f}, {0, 2.0f, 0, 1.3f}};
  data_write("rabbithill/haybale.shp", shape_file(bale, 3, 0.6f, 4000, 400));
  data_write("rabbithill/tyres.shp", shape_file(tyres, 2, 0.9f, 6000, 600));
  art_write_statue_skins("rabbithill");

  std::string text;
  char line[256];
  float lap = art_lap_length();
  int n = 0;
  // Clear of the start straight, where the gate and the pack are.
  for (float s = 160; s < lap - 80; s += 110, n++) {
    TrackPoint p;
    float d[2];
    art_point_at(s, &p, d);
    float side = (n & 1) ? 1.0f : -1.0f;
    float x = p.x - d[1] * 24 * side, z = p.z + d[0] * 24 * side;
    if (!clear_of_track(x, z)) continue;
    bool tyre = n % 3 == 2;
    float angle = tyre ? 0.0f : atan2f(d[0], d[1]) - (float)HALF_PI;
    snprintf(line, sizeof line, "[%.3f 0 %.3f] %.5f %s %s %s\n", x, z, angle,
             tyre ? "@rabbithill/tyres.zm" : "@rabbithill/haybale.zm",
             tyre ? "@rabbithill/tyres.ppm" : "@rabbithill/haybale.ppm",
             tyre ? "@rabbithill/tyres.shp" : "@rabbithill/haybale.shp");
    text += line;
  }
  data_write("rabbithill/statues", text);
}
