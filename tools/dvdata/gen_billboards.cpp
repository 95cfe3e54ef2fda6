// Rabbithill's "billboards": trees scattered over the grass, tinted flags on
// the turns and sponsor banners along the start straight, with their images.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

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
  data_write("rabbithill/tree.png", tree_image());
  // The smaller mip levels keep the largest alpha of each block: averaged,
  // the thin trunk and the crown's rim would fall under the alpha test and
  // distant trees would thin away.
  data_write("rabbithill/tree.png.info", "[mip_max_alpha]\n");
  data_write("rabbithill/flag.ppm", art_plain_ppm(16, 16, 255, 255, 255));
  data_write("rabbithill/banner.ppm", art_plain_ppm(64, 16, 230, 230, 60));

  std::string text;
  char line[256];
  // Trees on a jittered grid, kept well off the dirt.
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  for (float z = 60; z < 1000; z += 90) {
    for (float x = 60; x < 1000; x += 90) {
      float tx = x + (next() - 0.5f) * 60, tz = z + (next() - 0.5f) * 60;
      float size = 18 + next() * 14;
      if (distance_to_track(tx, tz) < 45) continue;
      snprintf(line, sizeof line, "[%.2f 0 %.2f] %.2f 0.5 @rabbithill/tree.png\n", tx, tz, size);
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
             (k & 1) ? "#2040d0#@rabbithill/flag.ppm" : "#d02020#@rabbithill/flag.ppm");
    text += line;
  }
  // Banners facing the start straight, on its north side.
  for (int i = 0; i < 4; i++) {
    snprintf(line, sizeof line, "[%.2f 0 %.2f] 3 4 @rabbithill/banner.ppm\n", 260.0f + 40.0f * (float)i,
             RABBITHILL_START.z + 34);
    text += line;
  }
  data_write("rabbithill/billboards", text);
}
