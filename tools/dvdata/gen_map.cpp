// A track's "map.png": the lap drawn over the field for the HUD.
#include <cmath>
#include <string>
#include <vector>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

// Stamps a 3 x 3 pixel square on a black image for each centre-line point, so the lap looks
// unbroken only where neighbouring squares touch.
void gen_map(const TrackDesc &desc) {
  const int size = 128;
  const float field = 1024.0f;
  std::vector<uint8_t> rgb((size_t)size * size * 3, 0);
  for (const TrackPoint &p : track_centre_line(desc)) {
    // One pixel covers 8 field units: x = 512 gives column 64, and z grows down the image.
    int cx = (int)(p.x / field * size), cy = (int)(p.z / field * size);
    for (int y = cy - 1; y <= cy + 1; y++) {
      for (int x = cx - 1; x <= cx + 1; x++) {
        if (x < 0 || y < 0 || x >= size || y >= size) continue;
        uint8_t *px = &rgb[((size_t)y * size + x) * 3];
        px[0] = 230, px[1] = 220, px[2] = 200;
      }
    }
  }
  data_write(std::string(desc.folder) + "/map.png", art_png_rgb(rgb, size, size));
}
