#include "gfx/texture_extras.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/texture_registry.h"

const char *texture_text(int texture) {
  TextureEntry *e = texture > 0 ? texture_find_entry((unsigned)texture) : nullptr;
  return e ? e->text : nullptr;
}

namespace {

const uint8_t kClearWhite[4] = {255, 255, 255, 0};

// Clears a level's outer ring, so the plate's edge never smears into the
// model around it when the level is sampled.
void clear_edges(uint8_t *level, int width, int height) {
  for (int x = 0; x < width; x++) {
    memcpy(level + (size_t)x * 4, kClearWhite, 4);
    memcpy(level + ((size_t)(height - 1) * width + x) * 4, kClearWhite, 4);
  }
  for (int y = 0; y < height; y++) {
    memcpy(level + (size_t)y * width * 4, kClearWhite, 4);
    memcpy(level + ((size_t)y * width + width - 1) * 4, kClearWhite, 4);
  }
}

}  // namespace

void texture_number_plate_pixels(const char *text, uint8_t *chain, int width, int height,
                                 const unsigned char plate_colour[3], const unsigned char number_colour[3]) {
  for (size_t i = 0; i < (size_t)width * height; i++) memcpy(chain + i * 4, kClearWhite, 4);
  // The digits keep the colours of the digit font: dark on the light plate.
  // 255 (no glyph) then maps to the plate colour, 0 to the number colour.
  text_blit_rgba(chain, width, height, 1, 1, 1, 1, text);
  for (size_t i = 0; i < (size_t)width * height; i++) {
    uint8_t *p = chain + i * 4;
    for (int c = 0; c < 3; c++) {
      p[c] = (uint8_t)((float)number_colour[c] + (float)(plate_colour[c] - number_colour[c]) * (float)p[c] / 255);
    }
  }
  image_build_mips(chain, width, height, 4, 0);
  // Levels are cleared while plain halving still leaves both sides.
  uint8_t *level = chain;
  for (int w = width, h = height, pw = width, ph = height; pw >= 1 && ph >= 1; pw /= 2, ph /= 2) {
    clear_edges(level, w, h);
    if (w == 1 && h == 1) break;
    level += (size_t)w * h * 4;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

int texture_number_plate(const char *text, int width, int height, const unsigned char plate_colour[3],
                         const unsigned char number_colour[3]) {
  if (width <= 0 || height <= 0 || !texture_gl_ready()) return 0;
  uint8_t *chain = image_chain_alloc(width, height, 4);
  texture_number_plate_pixels(text, chain, width, height, plate_colour, number_colour);
  int texture = texture_upload(chain, width, height, 4, 0);
  free(chain);
  return texture;
}
