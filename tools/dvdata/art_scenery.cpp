// The painted billboards that stand around a course: trees and bushes, the
// turn flags, the sponsor banners and the course tape. All are cut-outs
// whose surroundings are clear, lit from the east like the terrain.
#include <cmath>

#include "tools/dvdata/art.h"
#include "tools/dvdata/art_canvas.h"
#include "tools/dvdata/art_scenery.h"

namespace {

const ArtColour kBark = {92, 66, 44, 255};
const ArtColour kPost = {70, 70, 74, 255};

// Leafy colour at a point of a crown: light where the crown faces the sun
// (up and east of its middle), dark in the gaps between leaf clumps.
ArtColour leaves(ArtColour base, float x, float y, float cx, float cy, float radius, int seed) {
  float facing = ((x - cx) * 0.6f - (y - cy) * 0.8f) / radius;
  float clumps = art_noise(x, y, 7, seed), speckle = art_hash((int)x, (int)y, seed + 1);
  float light = 0.85f + 0.24f * facing + 0.32f * (clumps - 0.5f) + 0.1f * (speckle - 0.5f);
  return art_shade(base, light);
}

// A crown of overlapping clumps, ragged at its rim.
void crown(ArtCanvas *canvas, const std::vector<ArtPoint> &clumps, float radius, ArtColour base, float cx, float cy,
           float extent, int seed) {
  for (size_t i = 0; i < clumps.size(); i++) {
    ArtPoint c = clumps[i];
    art_paint(
        canvas, c.x - radius * 1.2f, c.y - radius * 1.2f, c.x + radius * 1.2f, c.y + radius * 1.2f,
        [=](float x, float y) {
          float dx = x - c.x, dy = y - c.y;
          float rim = radius * (0.85f + 0.3f * art_noise(x, y, 4, seed + (int)i));
          return dx * dx + dy * dy <= rim * rim;
        },
        [=](float x, float y) { return leaves(base, x, y, cx, cy, extent, seed); });
  }
}

void trunk(ArtCanvas *canvas, float x, float top, float bottom, float half, ArtColour bark, int seed) {
  art_polygon(canvas, {{x - half * 0.6f, top}, {x + half * 0.6f, top}, {x + half, bottom}, {x - half, bottom}},
              [=](float px, float py) {
                float streak = art_noise(px * 3, py * 0.3f, 3, seed);
                return art_shade(bark, 0.7f + 0.5f * streak + 0.25f * (px - x) / half);
              });
}

std::string broadleaf(void) {
  ArtCanvas c = art_canvas(128, 256);
  trunk(&c, 64, 130, 256, 9, kBark, 11);
  art_stroke(&c, 64, 170, 40, 130, 3, art_flat(kBark));
  art_stroke(&c, 64, 160, 90, 120, 3, art_flat(kBark));
  std::vector<ArtPoint> clumps;
  for (int i = 0; i < 14; i++) {
    float a = (float)i * 2.39996f, r = 40 * std::sqrt((float)(i + 1) / 14.0f);
    clumps.push_back({64 + r * std::cos(a), 100 + r * 0.95f * std::sin(a)});
  }
  crown(&c, clumps, 26, {50, 118, 36, 255}, 64, 100, 64, 21);
  return art_cut_out_png(&c);
}

std::string pine(void) {
  ArtCanvas c = art_canvas(128, 256);
  trunk(&c, 64, 150, 256, 6, {74, 52, 38, 255}, 12);
  // Tiers of drooping boughs, widest at the bottom.
  for (int tier = 0; tier < 6; tier++) {
    float top = 8 + (float)tier * 32, bottom = top + 62, half = 14 + (float)tier * 9.5f;
    int seed = 30 + tier;
    art_paint(
        &c, 64 - half, top, 64 + half, bottom,
        [=](float x, float y) {
          float t = (y - top) / (bottom - top);
          float edge = half * t * (0.8f + 0.35f * art_noise(x, y, 3, seed));
          float droop = 6 * ((x - 64) / half) * ((x - 64) / half);
          return std::fabs(x - 64) <= edge && y <= bottom - 8 + droop * 0.8f;
        },
        [=](float x, float y) {
          float t = (y - top) / (bottom - top);
          ArtColour base = {32, 78, 52, 255};
          float light = 0.72f + 0.35f * (x - 64) / half * 0.6f - 0.25f * t;
          return art_shade(base, light + 0.35f * (art_noise(x, y, 4, seed) - 0.5f));
        });
  }
  return art_cut_out_png(&c);
}

std::string poplar(void) {
  ArtCanvas c = art_canvas(128, 256);
  // A pale trunk with dark marks under a tall narrow crown.
  trunk(&c, 64, 150, 256, 6, {214, 210, 196, 255}, 13);
  for (int i = 0; i < 9; i++) {
    float y = 180 + (float)i * 8.5f, x = 60 + 8 * art_hash(i, 0, 14);
    art_rect(&c, x, y, x + 5, y + 2, art_flat({50, 46, 44, 255}));
  }
  std::vector<ArtPoint> clumps;
  for (int i = 0; i < 16; i++) {
    float t = (float)i / 15.0f;
    clumps.push_back({64 + 12 * std::sin((float)i * 2.1f) * std::sin(t * 3.14159f), 28 + t * 150});
  }
  crown(&c, clumps, 22, {112, 150, 52, 255}, 64, 100, 90, 41);
  return art_cut_out_png(&c);
}

std::string bush(void) {
  // A low mound: a row of clumps along the ground under a domed row.
  ArtCanvas c = art_canvas(128, 64);
  std::vector<ArtPoint> clumps;
  for (int i = 0; i < 7; i++) clumps.push_back({22 + (float)i * 14, 46 + 3 * art_hash(i, 1, 51)});
  for (int i = 0; i < 5; i++) {
    float t = (float)i / 4.0f;
    clumps.push_back({34 + t * 60, 30 - 8 * std::sin(t * 3.14159f) + 4 * art_hash(i, 2, 51)});
  }
  crown(&c, clumps, 17, {70, 112, 46, 255}, 64, 36, 60, 52);
  return art_cut_out_png(&c);
}

}  // namespace

const ArtTree kArtTreeKinds[kArtTreeKindCount] = {
    {"tree-broadleaf.png", 0.5f, 1.0f},
    {"tree-pine.png", 0.5f, 1.1f},
    {"tree-poplar.png", 0.5f, 1.2f},
    {"tree-bush.png", 2.0f, 0.3f},
};

const ArtTree &art_tree_kind(unsigned n) {
  // Broadleaves and pines make most of a wood; poplars and bushes stand
  // between them.
  static const int mix[10] = {0, 1, 0, 2, 1, 0, 3, 1, 0, 3};
  return kArtTreeKinds[mix[(n * 7u + n / 10u) % 10u]];
}

std::string art_tree_png(int kind) {
  switch (kind) {
    case 0: return broadleaf();
    case 1: return pine();
    case 2: return poplar();
    default: return bush();
  }
}

std::string art_turn_flag_png(void) {
  // White, so that each flag's tint gives its colour.
  ArtCanvas c = art_canvas(64, 128);
  art_stroke(&c, 12, 4, 12, 127, 2.2f, art_flat({236, 236, 236, 255}));
  art_paint(
      &c, 12, 4, 62, 56,
      [](float x, float y) {
        float u = (x - 13) / 48;
        float wave = 3 * std::sin(u * 5);
        return u >= 0 && u <= 1 && y >= 6 + wave + u * 18 && y <= 52 + wave - u * 18;
      },
      [](float x, float) {
        float u = (x - 13) / 48;
        return art_shade({255, 255, 255, 255}, 0.8f + 0.2f * std::cos(u * 5));
      });
  return art_cut_out_png(&c);
}

std::string art_banner_png(int n) {
  static const struct {
    const char *text;
    ArtColour cloth, ink, stripe;
  } designs[kArtBannerCount] = {
      {"DORVANE", {200, 30, 36, 255}, {255, 255, 255, 255}, {255, 210, 40, 255}},
      {"QUARROW TYRES", {250, 206, 30, 255}, {20, 20, 24, 255}, {20, 20, 24, 255}},
      {"VELMOTH OIL", {24, 70, 170, 255}, {255, 255, 255, 255}, {240, 240, 240, 255}},
      {"BRENNICK GEAR", {26, 26, 30, 255}, {250, 140, 20, 255}, {250, 140, 20, 255}},
  };
  const auto &d = designs[n % kArtBannerCount];
  ArtCanvas c = art_canvas(256, 64);
  art_rect(&c, 5, 0, 11, 64, art_flat(kPost));
  art_rect(&c, 245, 0, 251, 64, art_flat(kPost));
  // The cloth hangs from the posts' tops, creased a little between its ties.
  art_rect(&c, 11, 3, 245, 50, [&](float x, float y) {
    float crease = 0.92f + 0.08f * std::cos(x * 0.11f) + 0.04f * (art_noise(x, y, 6, 70 + n) - 0.5f);
    ArtColour base = (y < 7 || y > 46) ? d.stripe : d.cloth;
    return art_shade(base, crease);
  });
  art_text(&c, d.text, 20, 11, 236, 43, d.ink, true);
  for (float x : {16.0f, 240.0f}) {
    for (float y : {8.0f, 45.0f}) art_ellipse(&c, x, y, 2, 2, art_flat({190, 190, 196, 255}));
  }
  return art_cut_out_png(&c);
}

std::string art_tape_png(void) {
  // A stake in the middle and the tape sagging to the halfway points
  // between it and its neighbours, where the next picture's tape joins on.
  ArtCanvas c = art_canvas(128, 64);
  art_polygon(&c, {{61, 8}, {67, 8}, {66, 62}, {63, 64}}, [](float x, float) {
    return art_shade({150, 112, 70, 255}, 0.8f + 0.06f * (x - 61));
  });
  auto sag = [](float x) {
    float u = (x - 64) / 64;
    return 14 + 5 * u * u;
  };
  art_paint(
      &c, 0, 10, 128, 26, [&](float x, float y) { return y >= sag(x) && y <= sag(x) + 6; },
      [&](float x, float y) {
        bool red = ((int)std::floor((x + (y - sag(x)) * 1.5f) / 10)) & 1;
        ArtColour stripe = red ? ArtColour{214, 30, 30, 255} : ArtColour{245, 245, 245, 255};
        // The plastic twists a little between the stakes.
        float twist = 0.88f + 0.12f * art_noise(x, 0, 9, 60);
        return art_shade(stripe, y - sag(x) > 4.5f ? 0.75f * twist : twist);
      });
  return art_cut_out_png(&c);
}
