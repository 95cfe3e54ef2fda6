// A track's "billboards": trees and bushes scattered over the natural ground,
// tinted flags on the turns, sponsor banners along the start straight and
// tape along the course, with their images.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/dvdata/art.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

namespace {

float distance_to_track(const TrackDesc &desc, float x, float z) {
  float best = 1e9f;
  for (const TrackPoint &p : track_centre_line(desc)) {
    float dx = p.x - x, dz = p.z - z;
    best = fminf(best, dx * dx + dz * dz);
  }
  return sqrtf(best);
}

}  // namespace

void gen_billboards(const TrackDesc &desc) {
  const char *f = desc.folder;
  art_write_billboard_images(f);
  std::string text;
  char line[256];
  // Trees on a jittered grid, kept well off the dirt.
  unsigned seed = desc.tree_seed;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  const float spacing = desc.tree_spacing, jitter = spacing * 2 / 3;
  unsigned trees = 0;
  for (float z = 60; z < 1000; z += spacing) {
    for (float x = 60; x < 1000; x += spacing) {
      float tx = x + (next() - 0.5f) * jitter, tz = z + (next() - 0.5f) * jitter;
      float size = desc.tree_size_min + next() * desc.tree_size_range;
      if (distance_to_track(desc, tx, tz) < desc.tree_clearance) continue;
      const ArtTree &tree = art_tree_kind(trees++);
      snprintf(line, sizeof line, "[%.2f 0 %.2f] %.2f %.2f @%s/%s\n", tx, tz, size * tree.scale, tree.ratio, f,
               tree.file);
      text += line;
    }
  }
  // Flags on the outside of the track at even spacing, red and blue.
  float lap = track_lap_length(desc);
  int k = 0;
  for (float s = desc.flag_first; s < lap - 100; s += desc.flag_spacing, k++) {
    TrackPoint p;
    float d[2];
    track_point_at(desc, s, &p, d);
    float x = p.x + d[1] * desc.flag_offset, z = p.z - d[0] * desc.flag_offset;
    if (distance_to_track(desc, x, z) < 16) continue;
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 5 0.6 %s%s/flag.png\n", x, z, (k & 1) ? "#2040d0#@" : "#d02020#@", f);
    text += line;
  }
  // Banners facing the start straight, on its left.
  float hx = cosf(desc.start_heading), hz = sinf(desc.start_heading);
  for (int i = 0; i < desc.banners; i++) {
    float along = desc.banner_first + desc.banner_spacing * (float)i;
    float x = desc.start.x + hx * along - hz * desc.banner_offset;
    float z = desc.start.z + hz * along + hx * desc.banner_offset;
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 3 %.1f @%s/%s\n", x, z, kArtBannerRatio, f,
             art_banner_file(i % kArtBannerCount).c_str());
    text += line;
  }
  // Tape along the edges, open where the start straight is wider than the
  // track.
  text += art_course_tape(f, track_centre_line(desc), track_centre_distance(desc), desc.track_width, -desc.apron_behind,
                          desc.apron_end);
  data_write(std::string(f) + "/billboards", text);
}
