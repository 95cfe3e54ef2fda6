/*
 * Paints shapes and lettering into an RGBA byte canvas and turns it into PNG or PPM data. Shape
 * and glyph pixels alike reach the canvas through art_blend, which clips to the edges and keeps
 * colour separate from alpha. Lettering is laid out twice by the same routine, first to measure
 * and then to paint. The canvas is the only state carried between calls; a font failure ends the
 * program instead of returning an error.
 */
#include "tools/dvdata/art_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/dvdata/track_art.h"

const char kArtFontFolder[] = "/usr/share/fonts/truetype/dejavu/";

ArtCanvas art_canvas(int width, int height) {
  ArtCanvas canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.rgba.assign((size_t)width * height * 4, 0);
  return canvas;
}

// Source-over blending with colour stored unmultiplied, hence the division by the combined alpha.
// White at coverage 0.5 over a clear pixel stores 255, 255, 255 with alpha 128, not a half-dark
// grey.
void art_blend(ArtCanvas *canvas, int x, int y, ArtColour colour, float coverage) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return;
  uint8_t *p = &canvas->rgba[((size_t)y * canvas->width + x) * 4];
  float source = coverage * (float)colour.a / 255.0f, below = (float)p[3] / 255.0f * (1 - source);
  float alpha = source + below;
  // Nothing here and nothing added: leaving now avoids dividing by zero below.
  if (alpha <= 0) return;
  const uint8_t channels[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; c++) {
    p[c] = (uint8_t)std::lround(((float)channels[c] * source + (float)p[c] * below) / alpha);
  }
  p[3] = (uint8_t)std::lround(alpha * 255.0f);
}

// Even-odd test: each edge crossed to the right of the point flips the answer. An empty list gives
// false, since the loop ends before the wrapped j is used.
bool art_inside_polygon(const std::vector<ArtPoint> &points, float x, float y) {
  bool inside = false;
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const ArtPoint &a = points[i], &b = points[j];
    // Comparing with > on both ends counts a shared corner once and skips level edges, so b.y -
    // a.y is never zero in the division.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

ArtColour art_shade(ArtColour colour, float factor) {
  auto channel = [factor](uint8_t v) {
    float s = (float)v * factor;
    return (uint8_t)(s > 255 ? 255 : (s < 0 ? 0 : s));
  };
  return {channel(colour.r), channel(colour.g), channel(colour.b), colour.a};
}

float art_hash(int x, int y, int seed) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, also for negative coordinates.
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the result reaches both 0 and 1.
  return (float)(h & 0xFFFFFF) / 16777215.0f;
}

float art_noise(float x, float y, float cell, int seed) {
  float u = x / cell, v = y / cell;
  // floor, not a plain cast, keeps the cells even across zero: -0.5 belongs to cell -1.
  int i = (int)std::floor(u), j = (int)std::floor(v);
  float fu = u - (float)i, fv = v - (float)j;
  // Easing the fraction flattens the slope at lattice points, which hides the cell borders.
  fu = fu * fu * (3 - 2 * fu);
  fv = fv * fv * (3 - 2 * fv);
  float top = art_hash(i, j, seed) + (art_hash(i + 1, j, seed) - art_hash(i, j, seed)) * fu;
  float low = art_hash(i, j + 1, seed) + (art_hash(i + 1, j + 1, seed) - art_hash(i, j + 1, seed)) * fu;
  return top + (low - top) * fv;
}

namespace {

[[noreturn]] void fail(const std::string &what) {
  fprintf(stderr, "dvdata: %s\n", what.c_str());
  exit(1);
}

// The code points of UTF-8 text; the lettering only uses well-formed text.
std::vector<uint32_t> code_points(const std::string &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    uint8_t c = (uint8_t)text[i];
    // The lead byte tells how many bytes follow. For C2 BD extra is 1, the mask 0x1F leaves 2, and
    // 2 << 6 | 0x3D gives 0xBD, the half sign.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t point = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra && i + k < text.size(); k++) point = point << 6 | ((uint8_t)text[i + k] & 0x3F);
    out.push_back(point);
    i += 1 + extra;
  }
  return out;
}

struct InkBox {
  int left, top, right, bottom;  // pixels from the pen start and the baseline
};

// Lays out the text at one pixel size, painting it at (x, y) for the pen
// start on the baseline when a canvas is given; returns its ink box.
InkBox lay_out(FT_Face face, const std::vector<uint32_t> &points, ArtCanvas *canvas, int x, int y, ArtColour ink) {
  // Starts inside out so the first inked glyph sets all four sides. Text of blanks alone stays
  // that way: its negative size passes any fit test and its centre is 0.
  InkBox box = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  int pen = 0;
  for (uint32_t point : points) {
    if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0) fail("no glyph for lettering");
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap &bitmap = glyph->bitmap;
    int left = pen + glyph->bitmap_left, top = -glyph->bitmap_top;
    if (bitmap.width > 0 && bitmap.rows > 0) {
      box.left = std::min(box.left, left);
      box.top = std::min(box.top, top);
      box.right = std::max(box.right, left + (int)bitmap.width);
      box.bottom = std::max(box.bottom, top + (int)bitmap.rows);
    }
    if (canvas) {
      for (unsigned row = 0; row < bitmap.rows; row++) {
        for (unsigned col = 0; col < bitmap.width; col++) {
          uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
          if (coverage) art_blend(canvas, x + left + (int)col, y + top + (int)row, ink, (float)coverage / 255.0f);
        }
      }
    }
    // Advances are in 1/64 pixel; adding 32 rounds to whole pixels, so measuring and painting
    // place glyphs alike.
    pen += (int)((glyph->advance.x + 32) >> 6);
  }
  return box;
}

}  // namespace

void art_text(ArtCanvas *canvas, const std::string &text, float x0, float y0, float x1, float y1, ArtColour ink,
              bool bold) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) fail("can't start FreeType");
  std::string path = std::string(kArtFontFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
  FT_Face face;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) fail("can't read the font " + path);
  std::vector<uint32_t> points = code_points(text);
  // Shrink from the box's height until the ink fits both ways.
  int size = (int)(y1 - y0);
  InkBox box{};
  // The face keeps the last size set here, and the painting call below relies on it.
  for (; size > 4; size--) {
    if (FT_Set_Pixel_Sizes(face, 0, size) != 0) fail("can't size the font " + path);
    box = lay_out(face, points, nullptr, 0, 0, ink);
    if (box.right - box.left <= (int)(x1 - x0) && box.bottom - box.top <= (int)(y1 - y0)) break;
  }
  // Centres the ink rather than the advance width. With a box from 0 to 100 and ink from 2 to 42,
  // the pen starts at 28 and the ink covers 30 to 70.
  int x = (int)std::lround((x0 + x1) / 2 - (float)(box.left + box.right) / 2);
  int y = (int)std::lround((y0 + y1) / 2 - (float)(box.top + box.bottom) / 2);
  lay_out(face, points, canvas, x, y, ink);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

namespace {

// Grows the painted colours outwards by one pixel ring a pass, four in all. Alpha stays 0, so the
// outline itself doesn't change.
void bleed(ArtCanvas *canvas) {
  const int w = canvas->width, h = canvas->height;
  std::vector<uint8_t> painted(canvas->rgba.size() / 4);
  for (size_t i = 0; i < painted.size(); i++) painted[i] = canvas->rgba[i * 4 + 3] > 0;
  for (int pass = 0; pass < 4; pass++) {
    // Filled pixels are marked in a copy, so they count as neighbours only from the next pass and
    // the scan order can't smear colour along a row.
    std::vector<uint8_t> next = painted;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        size_t i = (size_t)y * w + x;
        if (painted[i]) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !painted[(size_t)ny * w + nx]) continue;
            const uint8_t *q = &canvas->rgba[((size_t)ny * w + nx) * 4];
            for (int c = 0; c < 3; c++) sum[c] += q[c];
            n++;
          }
        }
        if (n == 0) continue;
        for (int c = 0; c < 3; c++) canvas->rgba[i * 4 + c] = (uint8_t)(sum[c] / n);
        next[i] = 1;
      }
    }
    painted = next;
  }
}

}  // namespace

std::string art_canvas_png(const ArtCanvas &canvas) { return art_png_rgba(canvas.rgba, canvas.width, canvas.height); }

std::string art_cut_out_png(ArtCanvas *canvas) {
  bleed(canvas);
  return art_canvas_png(*canvas);
}

// Alpha is dropped without blending, so a pixel never painted comes out black.
std::string art_canvas_ppm(const ArtCanvas &canvas) {
  std::vector<uint8_t> rgb((size_t)canvas.width * canvas.height * 3);
  for (size_t i = 0; i < rgb.size() / 3; i++) {
    for (int c = 0; c < 3; c++) rgb[i * 3 + c] = canvas.rgba[i * 4 + c];
  }
  return art_ppm(rgb, canvas.width, canvas.height);
}
