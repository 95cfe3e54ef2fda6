// The generator's paint box: an RGBA canvas that shapes are painted onto with
// smoothed edges, noise for grain, lettering from the system's DejaVu faces,
// and the image files the game reads. Everything is integer or plain float
// arithmetic in a fixed order, so a picture comes out the same every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct ArtColour {
  uint8_t r, g, b, a;
};

// Pixels top row first; a fresh canvas is clear.
struct ArtCanvas {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Where the font sheets and the painted lettering find their faces.
extern const char kArtFontFolder[];

ArtCanvas art_canvas(int width, int height);
// Lays a colour of the given coverage (0..1) over one pixel.
void art_blend(ArtCanvas *canvas, int x, int y, ArtColour colour, float coverage);

// Paints every pixel of the box (x0, y0)-(x1, y1) that the shape covers:
// inside(x, y) is asked at 4 x 4 points of each pixel and the covered share
// blends colour(x, y) of the pixel's centre over what is there, so edges
// come out smooth.
template <class Inside, class Colour>
void art_paint(ArtCanvas *canvas, float x0, float y0, float x1, float y1, Inside inside, Colour colour) {
  int left = (int)std::floor(x0) - 1, top = (int)std::floor(y0) - 1;
  int right = (int)std::ceil(x1) + 1, bottom = (int)std::ceil(y1) + 1;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > canvas->width) right = canvas->width;
  if (bottom > canvas->height) bottom = canvas->height;
  for (int y = top; y < bottom; y++) {
    for (int x = left; x < right; x++) {
      int hits = 0;
      for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 4; i++)
          hits += inside((float)x + 0.125f + 0.25f * (float)i, (float)y + 0.125f + 0.25f * (float)j);
      }
      if (hits > 0) art_blend(canvas, x, y, colour((float)x + 0.5f, (float)y + 0.5f), (float)hits / 16.0f);
    }
  }
}

// The plain shapes, each with a colour function of the pixel centre.
template <class Colour>
void art_ellipse(ArtCanvas *canvas, float cx, float cy, float rx, float ry, Colour colour) {
  art_paint(
      canvas, cx - rx, cy - ry, cx + rx, cy + ry,
      [=](float x, float y) {
        float u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0f;
      },
      colour);
}

template <class Colour>
void art_rect(ArtCanvas *canvas, float x0, float y0, float x1, float y1, Colour colour) {
  art_paint(
      canvas, x0, y0, x1, y1, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
}

// A stroke of round ends from a to b.
template <class Colour>
void art_stroke(ArtCanvas *canvas, float ax, float ay, float bx, float by, float radius, Colour colour) {
  float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
  art_paint(
      canvas, std::fmin(ax, bx) - radius, std::fmin(ay, by) - radius, std::fmax(ax, bx) + radius,
      std::fmax(ay, by) + radius,
      [=](float x, float y) {
        float t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        float ex = ax + dx * t - x, ey = ay + dy * t - y;
        return ex * ex + ey * ey <= radius * radius;
      },
      colour);
}

struct ArtPoint {
  float x, y;
};

bool art_inside_polygon(const std::vector<ArtPoint> &points, float x, float y);

template <class Colour>
void art_polygon(ArtCanvas *canvas, const std::vector<ArtPoint> &points, Colour colour) {
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const ArtPoint &p : points) {
    x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
  }
  art_paint(
      canvas, x0, y0, x1, y1, [&points](float x, float y) { return art_inside_polygon(points, x, y); }, colour);
}

// A colour function that gives one colour everywhere.
inline auto art_flat(ArtColour colour) {
  return [colour](float, float) { return colour; };
}

// A colour made lighter (factor above 1) or darker, alpha kept.
ArtColour art_shade(ArtColour colour, float factor);

// Hash noise in 0..1 of an integer lattice point.
float art_hash(int x, int y, int seed);
// Smooth value noise in 0..1, varying over about one cell of the given size.
float art_noise(float x, float y, float cell, int seed);

// Writes the text centred in the box, as large as fits its height and width,
// with the bold face when asked. The glyphs are anti-aliased by the font
// rasteriser; ink blends over what is painted.
void art_text(ArtCanvas *canvas, const std::string &text, float x0, float y0, float x1, float y1, ArtColour ink,
              bool bold);

std::string art_canvas_png(const ArtCanvas &canvas);
// A cut-out's PNG. Its clear pixels take the colour of the nearest painted
// one first, a few pixels deep: the filtered edge then blends towards the
// figure's own colour instead of a dark fringe.
std::string art_cut_out_png(ArtCanvas *canvas);
// The canvas as an opaque PPM, for statue skins.
std::string art_canvas_ppm(const ArtCanvas &canvas);
