#include "render/field_fence.h"

#include <GL/gl.h>

#include "terrain/terrain.h"

namespace {

// A post this often along each side, every one standing on the ground at
// its foot; the board and net between two posts follow the ground.
constexpr float kPostSpacing = 16;
constexpr float kPostWidth = 0.5f;
// The fence is as tall as a bike thrown off a berm near the edge flies:
// the wall behind it stands higher still, but a bike seen against it is
// seen against the fence.
constexpr float kFenceHeight = 16;
constexpr float kBoardHeight = 2;
constexpr float kRailHeight = 0.5f;

const float kPostColour[4] = {0.25f, 0.25f, 0.27f, 1};
const float kBoardColour[4] = {0.92f, 0.92f, 0.88f, 1};
const float kRailColour[4] = {0.8f, 0.2f, 0.1f, 1};
const float kNetColour[4] = {0.95f, 0.5f, 0.1f, 0.4f};

// A point of side s (0 to 3, round the field) at distance along it.
void side_point(int side, float along, float extent, float out[2]) {
  switch (side) {
    case 0: out[0] = along, out[1] = 0; break;
    case 1: out[0] = extent, out[1] = along; break;
    case 2: out[0] = extent - along, out[1] = extent; break;
    default: out[0] = 0, out[1] = extent - along; break;
  }
}

template <typename Span>
void each_span(const Terrain *t, Span &&span) {
  const int spans = (int)(t->extent / kPostSpacing + 0.5f);
  for (int side = 0; side < 4; side++) {
    for (int k = 0; k < spans; k++) {
      float a[2], b[2];
      side_point(side, t->extent * (float)k / (float)spans, t->extent, a);
      side_point(side, t->extent * (float)(k + 1) / (float)spans, t->extent, b);
      span(a, terrain_height_at(t, a[0], a[1]), b, terrain_height_at(t, b[0], b[1]));
    }
  }
}

// A band between two feet, from low to high over the ground.
void band(const float a[2], float ha, const float b[2], float hb, float low, float high) {
  glVertex3f(a[0], ha + low, a[1]);
  glVertex3f(b[0], hb + low, b[1]);
  glVertex3f(b[0], hb + high, b[1]);
  glVertex3f(a[0], ha + high, a[1]);
}

void post(const float a[2], float h) {
  const float w = kPostWidth / 2;
  const float corners[5][2] = {{-w, -w}, {w, -w}, {w, w}, {-w, w}, {-w, -w}};
  for (int i = 0; i < 4; i++) {
    glVertex3f(a[0] + corners[i][0], h - 1, a[1] + corners[i][1]);
    glVertex3f(a[0] + corners[i + 1][0], h - 1, a[1] + corners[i + 1][1]);
    glVertex3f(a[0] + corners[i + 1][0], h + kFenceHeight, a[1] + corners[i + 1][1]);
    glVertex3f(a[0] + corners[i][0], h + kFenceHeight, a[1] + corners[i][1]);
  }
}

}  // namespace

void render_draw_field_fence(void) {
  const Terrain *t = terrain;
  if (!t || !(t->extent > 0)) return;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glBegin(GL_QUADS);
  each_span(t, [](const float a[2], float ha, const float b[2], float hb) {
    glColor4fv(kPostColour);
    post(a, ha);
    glColor4fv(kBoardColour);
    band(a, ha, b, hb, -1, kBoardHeight);
    glColor4fv(kRailColour);
    band(a, ha, b, hb, kFenceHeight - kRailHeight, kFenceHeight);
  });
  glEnd();
  // The net last, seen through and writing no depth, so what stands behind
  // it shows.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBegin(GL_QUADS);
  glColor4fv(kNetColour);
  each_span(t, [](const float a[2], float ha, const float b[2], float hb) {
    band(a, ha, b, hb, kBoardHeight, kFenceHeight - kRailHeight);
  });
  glEnd();
  glPopAttrib();
}
