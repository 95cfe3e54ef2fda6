// Rabbithill's "billboards": trees and bushes scattered over the grass, tinted
// flags on the turns, sponsor banners along the start straight and tape along
// the course, with their images.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

namespace {

float distance_to_track(float x, float z) {
  float best = 1e9f;
  for (const TrackPoint &p : rabbithill_centre_line()) {
    float dx = p.x - x, dz = p.z - z;
    best = fminf(best, dx * dx + dz * dz);
  }
  return sqrtf(best);
}

}  // namespace

void gen_billboards(void) {
  art_write_billboard_images("rabbithill");

  std::string text;
  char line[256];
  // Trees on a jittered grid, kept well off the dirt.
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  unsigned trees = 0;
  for (float z = 60; z < 1000; z += 90) {
    for (float x = 60; x < 1000; x += 90) {
      float tx = x + (next() - 0.5f) * 60, tz = z + (next() - 0.5f) * 60;
      float size = 18 + next() * 14;
      if (distance_to_track(tx, tz) < 45) continue;
      const ArtTree &tree = art_tree_kind(trees++);
      snprintf(line, sizeof line, "[%.2f 0 %.2f] %.2f %.2f @rabbithill/%s\n", tx, tz, size * tree.scale, tree.ratio,
               tree.file);
      text += line;
    }
  }
  // Flags on the outside of every third gate's stretch, red and blue.
  float lap = art_lap_length();
  int k = 0;
  for (float s = 200; s < lap - 100; s += 240, k++) {
    TrackPoint p;
    float d[2];
    art_point_at(s, &p, d);
    float x = p.x + d[1] * 19, z = p.z - d[0] * 19;
    if (distance_to_track(x, z) < 16) continue;
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 5 0.6 %s\n", x, z,
             (k & 1) ? "#2040d0#@rabbithill/flag.png" : "#d02020#@rabbithill/flag.png");
    text += line;
  }
  // Banners facing the start straight, on its north side.
  for (int i = 0; i < 4; i++) {
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 3 %.1f @rabbithill/%s\n", 260.0f + 40.0f * (float)i,
             RABBITHILL_START.z + 34, kArtBannerRatio, art_banner_file(i).c_str());
    text += line;
  }
  // Tape along the edges, open where the start straight is wider than the
  // track.
  text += art_course_tape("rabbithill", rabbithill_centre_line(), rabbithill_centre_distance(), RABBITHILL_TRACK_WIDTH,
                          -30, 260);
  data_write("rabbithill/billboards", text);
}
