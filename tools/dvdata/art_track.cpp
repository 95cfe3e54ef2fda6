// A track folder's painted image set, and the course tape along its edges.
#include <cmath>
#include <cstdio>

#include "tools/dvdata/art.h"
#include "tools/dvdata/art_scenery.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

namespace {

// The smaller mip levels of a cut-out keep the largest alpha of each block:
// averaged, thin poles, tape and a crown's rim would fade out with distance.
void write_cut_out(const std::string &path, const std::string &png) {
  data_write(path, png);
  data_write(path + ".info", "[mip_max_alpha]\n");
}

const float kTapeHeight = 4, kTapeWidth = 8;  // ft; the picture is twice as wide as tall
const float kTapeOutside = 4;                 // ft beyond the riding edge

}  // namespace

std::string art_banner_file(int n) { return "banner-" + std::to_string(n) + ".png"; }

void art_write_flagger_images(const std::string &folder) {
  for (int f = 0; f < ART_FLAGGER_COUNT; f++) {
    write_cut_out(folder + "/" + art_flagger_file((ArtFlagger)f), art_flagger_png((ArtFlagger)f));
  }
}

void art_write_billboard_images(const std::string &folder) {
  const std::string dir = folder + "/";
  for (int kind = 0; kind < kArtTreeKindCount; kind++)
    write_cut_out(dir + kArtTreeKinds[kind].file, art_tree_png(kind));
  for (int n = 0; n < kArtBannerCount; n++) write_cut_out(dir + art_banner_file(n), art_banner_png(n));
  write_cut_out(dir + "flag.png", art_turn_flag_png());
  write_cut_out(dir + "tape.png", art_tape_png());
}

void art_write_statue_skins(const std::string &folder) {
  data_write(folder + "/haybale.ppm", art_hay_bale_ppm());
  data_write(folder + "/tyres.ppm", art_tyres_ppm());
}

std::string art_course_tape(const std::string &folder, const std::vector<TrackPoint> &centre_line,
                            const std::vector<float> &centre_distance, float track_width, float open_from,
                            float open_to) {
  const float offset = track_width / 2 + kTapeOutside;
  // Nearer than this to any point of the centre line, a stake would stand
  // on the dirt of a stretch that comes close.
  const float keep_off = track_width / 2 + kTapeOutside / 2;
  const size_t n = centre_line.size();
  const int every = (int)std::lround(kTapeWidth / (centre_distance[1] - centre_distance[0]));
  const TrackPoint &first = centre_line.front(), &last = centre_line.back();
  const float lap = centre_distance.back() + std::hypot(first.x - last.x, first.z - last.z);
  std::string text;
  char line[256];
  for (size_t i = 0; i < n; i += (size_t)(every > 0 ? every : 1)) {
    float s = centre_distance[i];
    // The open stretch may start before the lap line.
    if ((s >= open_from && s <= open_to) || (s - lap >= open_from && s - lap <= open_to)) continue;
    const TrackPoint &a = centre_line[(i + n - 1) % n], &b = centre_line[(i + 1) % n];
    float dx = b.x - a.x, dz = b.z - a.z, l = std::sqrt(dx * dx + dz * dz);
    if (l <= 0) continue;
    for (float side : {-1.0f, 1.0f}) {
      float x = centre_line[i].x - dz / l * offset * side, z = centre_line[i].z + dx / l * offset * side;
      bool clear = true;
      for (const TrackPoint &p : centre_line) {
        if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < keep_off * keep_off) clear = false;
      }
      if (!clear) continue;
      snprintf(line, sizeof line, "[%.2f 0 %.2f] %.1f %.1f @%s/tape.png\n", x, z, kTapeHeight, kTapeWidth / kTapeHeight,
               folder.c_str());
      text += line;
    }
  }
  return text;
}
