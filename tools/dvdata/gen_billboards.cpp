// A track's "billboards": trees scattered over the natural ground, tinted
// flags on the turns and sponsor banners along the start straight, with
// their images.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

namespace {

// A tree: a dark trunk under a round green crown, as an RGBA PNG whose
// surroundings are clear, so the renderer's alpha test keeps them out. The
// clear pixels carry the crown's green rather than black, so the filtered
// edge of the crown shows no dark fringe.
std::string tree_image(void) {
  const int w = 32, h = 64;
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t *p = &rgba[((size_t)y * w + x) * 4];
      float cx = (float)x - 15.5f, cy = (float)y - 22.0f;
      if (cx * cx + cy * cy < 15.0f * 15.0f) {
        p[0] = 40, p[1] = (uint8_t)(110 + (x * 7 + y * 3) % 40), p[2] = 36, p[3] = 255;
      } else if (y > 36 && x >= 13 && x <= 18) {
        p[0] = 92, p[1] = 64, p[2] = 36, p[3] = 255;
      } else {
        p[0] = 40, p[1] = 120, p[2] = 36, p[3] = 0;
      }
    }
  }
  return art_png_rgba(rgba, w, h);
}

float distance_to_track(const TrackDesc &desc, float x, float z) {
  float best = 1e9f;
  for (const TrackPoint &p : track_centre_line(desc)) {
    float dx = p.x - x, dz = p.z - z;
    best = fminf(best, dx * dx + dz * dz);
  }
  return sqrtf(best);
}

}  // namespace

void track_billboard_images(const std::string &folder) {
  data_write(folder + "/tree.png", tree_image());
  // The smaller mip levels keep the largest alpha of each block: averaged,
  // the thin trunk and the crown's rim would fall under the alpha test and
  // distant trees would thin away.
  data_write(folder + "/tree.png.info", "[mip_max_alpha]\n");
  data_write(folder + "/flag.ppm", art_plain_ppm(16, 16, 255, 255, 255));
  data_write(folder + "/banner.ppm", art_plain_ppm(64, 16, 230, 230, 60));
}

void gen_billboards(const TrackDesc &desc) {
  const char *f = desc.folder;
  track_billboard_images(f);
  std::string text;
  char line[256];
  // Trees on a jittered grid, kept well off the dirt.
  unsigned seed = desc.tree_seed;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  const float spacing = desc.tree_spacing, jitter = spacing * 2 / 3;
  for (float z = 60; z < 1000; z += spacing) {
    for (float x = 60; x < 1000; x += spacing) {
      float tx = x + (next() - 0.5f) * jitter, tz = z + (next() - 0.5f) * jitter;
      float size = desc.tree_size_min + next() * desc.tree_size_range;
      if (distance_to_track(desc, tx, tz) < desc.tree_clearance) continue;
      snprintf(line, sizeof line, "[%.2f 0 %.2f] %.2f 0.5 @%s/tree.png\n", tx, tz, size, f);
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
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 5 0.6 %s%s/flag.ppm\n", x, z, (k & 1) ? "#2040d0#@" : "#d02020#@", f);
    text += line;
  }
  // Banners facing the start straight, on its left.
  float hx = cosf(desc.start_heading), hz = sinf(desc.start_heading);
  for (int i = 0; i < desc.banners; i++) {
    float along = desc.banner_first + desc.banner_spacing * (float)i;
    float x = desc.start.x + hx * along - hz * desc.banner_offset;
    float z = desc.start.z + hz * along + hx * desc.banner_offset;
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 3 4 @%s/banner.ppm\n", x, z, f);
    text += line;
  }
  data_write(std::string(f) + "/billboards", text);
}
