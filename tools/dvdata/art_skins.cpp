// The statue skins: straw for the hay bales, rubber for the tyre stacks.
#include <cmath>

#include "tools/dvdata/art_canvas.h"
#include "tools/dvdata/art_scenery.h"

std::string art_hay_bale_ppm(void) {
  ArtCanvas c = art_canvas(128, 64);
  art_rect(&c, 0, 0, 128, 64, [](float x, float y) {
    return art_shade({200, 166, 84, 255}, 0.85f + 0.2f * art_noise(x, y, 9, 80));
  });
  // Loose straws, mostly lying along the bale.
  for (int i = 0; i < 900; i++) {
    float x = 128 * art_hash(i, 0, 81), y = 64 * art_hash(i, 1, 81);
    float length = 5 + 9 * art_hash(i, 2, 81), angle = (art_hash(i, 3, 81) - 0.5f) * 0.6f;
    float tone = 0.7f + 0.55f * art_hash(i, 4, 81);
    ArtColour straw = art_shade({214, 184, 102, 255}, tone);
    art_stroke(&c, x, y, x + length * std::cos(angle), y + length * std::sin(angle), 0.55f, art_flat(straw));
  }
  // Two twines round the bale, and the shade where its faces turn.
  for (float x : {30.0f, 98.0f}) {
    art_rect(&c, x - 1.5f, 0, x + 1.5f, 64, [](float, float y) {
      return art_shade({226, 120, 40, 255}, 0.85f + 0.15f * std::sin(y * 0.8f));
    });
  }
  art_paint(
      &c, 0, 0, 128, 64, [](float x, float y) { return x < 3 || x > 125 || y < 3 || y > 61; },
      art_flat({60, 46, 20, 90}));
  return art_canvas_ppm(c);
}

std::string art_tyres_ppm(void) {
  ArtCanvas c = art_canvas(128, 64);
  art_rect(&c, 0, 0, 128, 64, [](float x, float y) {
    return art_shade({40, 40, 44, 255}, 0.9f + 0.2f * art_noise(x, y, 5, 90));
  });
  // The tread: staggered blocks over the outer face, which is the top and
  // bottom of the picture.
  for (int row = 0; row < 2; row++) {
    for (int i = 0; i < 24; i++) {
      float x = (float)i * 128 / 24 + (row ? 2.5f : 0), y0 = row ? 58.0f : 0.0f;
      art_rect(&c, x, y0, x + 3.5f, y0 + 6, art_flat({62, 62, 66, 255}));
    }
  }
  // A painted band round the top wall, so a stack reads as tyres from afar.
  art_rect(&c, 0, 12, 128, 19, [](float x, float y) {
    return art_shade({236, 236, 230, 255}, 0.85f + 0.15f * art_noise(x, y, 3, 91));
  });
  return art_canvas_ppm(c);
}
