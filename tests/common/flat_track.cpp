/*
 * Writes a complete small track from generated bytes, with heights and shading both sized from
 * FLAT_TRACK_VERTICES so that their grids match.
 */
#include "tests/common/flat_track.h"

#include "tests/common/temp_home.h"

std::string flat_track_heights(void) {
  const size_t n = (size_t)FLAT_TRACK_VERTICES * FLAT_TRACK_VERTICES;
  // Two zero bytes per sample follow the colon: 129 x 129 x 2 = 33282.
  return "6 2.0 -10.0 30.0 :" + std::string(n * 2, '\0');
}

void write_flat_track(const std::string &data_dir) {
  const size_t n = (size_t)FLAT_TRACK_VERTICES * FLAT_TRACK_VERTICES;
  const std::string side = std::to_string(FLAT_TRACK_VERTICES);
  std::string dir = data_dir + "t/";
  write_file(dir + "terrain.hf", flat_track_heights());
  write_file(dir + "shadingx2.ppm", "P6\n" + side + " " + side + "\n255\n" + std::string(n * 3, '\x40'));
  write_file(dir + "tilemap", std::string(64 * 64, '\0'));
  write_file(dir + "tileinfo", "texture @t/a.png\naddtile\n");
}
