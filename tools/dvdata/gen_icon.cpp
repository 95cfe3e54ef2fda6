// The desktop icon: a dirt bike in the air over a jump, on a rounded square
// of sky. Drawn from shapes measured in fractions of the icon's side, each
// pixel the mean of 4 x 4 samples, at the sizes a desktop asks for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"

namespace {

struct Colour {
  float r, g, b, a;
};

constexpr int kSamples = 4;
constexpr int kSizes[] = {48, 64, 128, 256};
constexpr float kCorner = 0.2f;  // of the square's side

float segment_distance(float x, float y, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

void over(Colour *c, const Colour &top) {
  c->r = c->r * (1 - top.a) + top.r * top.a;
  c->g = c->g * (1 - top.a) + top.g * top.a;
  c->b = c->b * (1 - top.a) + top.b * top.a;
  c->a = c->a * (1 - top.a) + top.a;
}

bool inside_rounded_square(float x, float y) {
  float qx = std::max(std::fabs(x - 0.5f) - (0.5f - kCorner), 0.0f);
  float qy = std::max(std::fabs(y - 0.5f) - (0.5f - kCorner), 0.0f);
  return qx * qx + qy * qy <= kCorner * kCorner;
}

// One sample at (x, y), y down: transparent outside the square.
Colour sample(float x, float y) {
  Colour c{0, 0, 0, 0};
  if (!inside_rounded_square(x, y)) return c;
  float t = y;  // the sky pales toward the ground
  c = {0.22f + 0.45f * t, 0.45f + 0.4f * t, 0.85f + 0.12f * t, 1};
  if (std::hypot(x - 0.22f, y - 0.2f) < 0.08f) over(&c, {1.0f, 0.96f, 0.7f, 1});
  // The jump: a mound of dirt with grass beyond it.
  float ground = 0.8f - 0.16f * std::exp(-std::pow((x - 0.35f) / 0.22f, 2.0f));
  if (y > 0.86f) over(&c, {0.3f, 0.6f, 0.25f, 1});
  if (y > ground && y <= 0.86f) over(&c, {0.55f, 0.36f, 0.2f, 1});
  if (y > ground && y <= ground + 0.025f) over(&c, {0.42f, 0.26f, 0.14f, 1});

  // The bike, nose up off the lip.
  const float rear[2] = {0.33f, 0.56f}, front[2] = {0.72f, 0.45f};
  const float seat[2] = {0.42f, 0.4f}, head[2] = {0.62f, 0.33f}, peg[2] = {0.5f, 0.52f};
  const float wheel = 0.115f, tyre = 0.04f;
  for (const float *w : {rear, front}) {
    float d = std::hypot(x - w[0], y - w[1]);
    if (d < wheel && d > wheel - tyre) over(&c, {0.08f, 0.08f, 0.08f, 1});
    if (d < 0.025f) over(&c, {0.75f, 0.75f, 0.78f, 1});
  }
  const Colour frame{0.95f, 0.45f, 0.08f, 1}, fork{0.8f, 0.8f, 0.82f, 1};
  if (segment_distance(x, y, rear[0], rear[1], peg[0], peg[1]) < 0.022f) over(&c, fork);
  if (segment_distance(x, y, head[0], head[1], front[0], front[1]) < 0.02f) over(&c, fork);
  if (segment_distance(x, y, seat[0], seat[1], head[0], head[1]) < 0.04f) over(&c, frame);
  if (segment_distance(x, y, peg[0], peg[1], head[0], head[1]) < 0.035f) over(&c, frame);
  if (segment_distance(x, y, seat[0], seat[1], rear[0] - 0.03f, rear[1] - 0.12f) < 0.03f) over(&c, frame);
  // The rider: legs to the pegs, arms to the bars, a white helmet.
  const Colour gear{0.15f, 0.2f, 0.45f, 1};
  const float hip[2] = {0.46f, 0.33f}, shoulder[2] = {0.55f, 0.2f}, bars[2] = {0.64f, 0.27f};
  if (segment_distance(x, y, hip[0], hip[1], peg[0], peg[1]) < 0.03f) over(&c, gear);
  if (segment_distance(x, y, hip[0], hip[1], shoulder[0], shoulder[1]) < 0.04f) over(&c, gear);
  if (segment_distance(x, y, shoulder[0], shoulder[1], bars[0], bars[1]) < 0.022f) over(&c, gear);
  if (std::hypot(x - 0.58f, y - 0.13f) < 0.055f) over(&c, {0.97f, 0.97f, 0.97f, 1});
  return c;
}

std::string icon_png(int size) {
  std::vector<uint8_t> rgba((size_t)size * size * 4);
  for (int py = 0; py < size; py++) {
    for (int px = 0; px < size; px++) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; sy++) {
        for (int sx = 0; sx < kSamples; sx++) {
          Colour c = sample((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
          // Premultiplied, so the square's edge does not darken.
          sum[0] += c.r * c.a;
          sum[1] += c.g * c.a;
          sum[2] += c.b * c.a;
          sum[3] += c.a;
        }
      }
      uint8_t *out = &rgba[((size_t)py * size + px) * 4];
      float alpha = sum[3] / (kSamples * kSamples);
      for (int i = 0; i < 3; i++) out[i] = (uint8_t)std::lround(sum[3] > 0 ? 255 * sum[i] / sum[3] : 0);
      out[3] = (uint8_t)std::lround(255 * alpha);
    }
  }
  return art_png_rgba(rgba, size, size);
}

}  // namespace

void gen_icon(const std::string &folder) {
  std::filesystem::create_directories(folder);
  for (int size : kSizes) {
    std::string path = folder + "/dorvane-" + std::to_string(size) + ".png";
    std::string bytes = icon_png(size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) {
      fprintf(stderr, "dvdata: can't write %s\n", path.c_str());
      std::exit(1);
    }
  }
}
