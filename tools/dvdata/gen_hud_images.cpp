// The HUD's interface images, drawn procedurally: the tachometer dial, the
// shifter's 3 x 3 atlas of gear pictures and the pit board.
#include <cmath>
#include <vector>

#include "core/vec.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"

namespace {

struct Canvas {
  std::vector<uint8_t> rgba;
  int size;
  explicit Canvas(int side) : rgba((size_t)side * side * 4, 0), size(side) {}
  void put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t *p = &rgba[((size_t)y * size + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  void box(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) put(x, y, r, g, b, a);
    }
  }
};

// The instrument's angle of an engine speed, clockwise from straight up:
// 0 rpm at -135 degrees, 8000 straight up, 16000 at +135, as the needle turns.
float tach_angle(float rpm) { return (rpm * 0.000046875f - 0.375f) * (float)TWO_PI; }

std::string tachometer(void) {
  const int size = 256;
  const float half = size / 2.0f;
  Canvas c(size);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      float dx = (x + 0.5f - half) / half, dy = (half - y - 0.5f) / half;
      float r = sqrtf(dx * dx + dy * dy);
      if (r > 0.97f) continue;
      float a = atan2f(dx, dy);
      bool red_zone = r > 0.78f && r < 0.9f && a > tach_angle(13000) && a < tach_angle(16000);
      if (r > 0.92f) {
        c.put(x, y, 200, 200, 200, 255);
      } else if (red_zone) {
        c.put(x, y, 200, 20, 20, 255);
      } else {
        c.put(x, y, 25, 25, 30, 210);
      }
    }
  }
  // A tick each 1000 rpm, longer each 4000.
  for (int rpm = 0; rpm <= 16000; rpm += 1000) {
    float a = tach_angle((float)rpm), inner = rpm % 4000 == 0 ? 0.66f : 0.76f;
    for (float r = inner; r < 0.9f; r += 0.5f / half) {
      for (float w = -0.012f; w <= 0.012f; w += 0.5f / half) {
        float px = r * sinf(a) + w * cosf(a), py = r * cosf(a) - w * sinf(a);
        c.put((int)(half + px * half), (int)(half - py * half), 240, 240, 240, 255);
      }
    }
  }
  c.box((int)half - 6, (int)half - 6, (int)half + 6, (int)half + 6, 90, 90, 90, 255);
  return art_png_rgba(c.rgba, size, size);
}

// Seven-segment numerals: which of the segments a (top), b, c (right, top
// to bottom), d (bottom), e, f (left, bottom to top) and g (middle) are lit.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void numeral(Canvas *c, int digit, int x0, int y0, int w, int h, int t) {
  uint8_t s = kSegments[digit];
  int xm = x0 + w - t, ym = y0 + (h - t) / 2, yb = y0 + h - t;
  const int rects[7][4] = {{x0, y0, x0 + w, y0 + t}, {xm, y0, x0 + w, ym + t}, {xm, ym, x0 + w, y0 + h},
                           {x0, yb, x0 + w, y0 + h}, {x0, ym, x0 + t, y0 + h}, {x0, y0, x0 + t, ym + t},
                           {x0, ym, x0 + w, ym + t}};
  for (int i = 0; i < 7; i++) {
    if (s & (1 << i)) c->box(rects[i][0], rects[i][1], rects[i][2], rects[i][3], 255, 230, 40, 255);
  }
}

// Cell (column g mod 3, row g / 3) shows gear index g as its gear number
// g + 1 on a dark disc.
std::string shifter(void) {
  const int size = 256;
  Canvas c(size);
  const int step = 85;  // three cells across 256 pixels
  for (int g = 0; g < 9; g++) {
    int cx = (g % 3) * step, cy = (g / 3) * step;
    for (int y = 0; y < step; y++) {
      for (int x = 0; x < step; x++) {
        float dx = x + 0.5f - step / 2.0f, dy = y + 0.5f - step / 2.0f;
        if (dx * dx + dy * dy < (step / 2.0f - 3) * (step / 2.0f - 3)) c.put(cx + x, cy + y, 20, 20, 20, 200);
      }
    }
    numeral(&c, (g + 1) % 10, cx + 27, cy + 17, 31, 51, 7);
  }
  return art_png_rgba(c.rgba, size, size);
}

// The board fills the rows the HUD shows (0.1875 to 0.875 of the height):
// a light face the black text stands out on, in a dark frame.
std::string pit_board(void) {
  const int size = 256, top = 48, bottom = 224, frame = 6;
  Canvas c(size);
  c.box(0, top, size, bottom, 40, 40, 40, 255);
  c.box(frame, top + frame, size - frame, bottom - frame, 235, 235, 215, 255);
  return art_png_rgba(c.rgba, size, size);
}

}  // namespace

void gen_hud_images(void) {
  data_write("tach.png", tachometer());
  data_write("shifter.png", shifter());
  data_write("pitboard.png", pit_board());
}
