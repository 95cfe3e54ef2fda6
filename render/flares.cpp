/*
 * Tests every lens flare against the finished picture, then draws the visible ones as additive
 * quads. The tests read back colour and depth, so the scene must already be in the frame buffer,
 * and all of them run before the first quad so that no flare's glow can sway another's test. Each
 * LensFlare carries its screen position and visibility from the first loop to the second.
 */
#include "render/flares.h"

#include <GL/gl.h>

#include <cmath>

#include "core/vec.h"
#include "gfx/widget.h"
#include "render/projection.h"
#include "render/render_settings.h"
#include "track/track.h"

namespace {

// Only a nearly white pixel is the sun or light itself.
constexpr int kWhiteAbove = 223;
// A direction flare (the sun) shows only over the far part of the picture.
constexpr float kDirectionMinDepth = 0.4f;
// The share of the view's smaller half extent over which flares fade out.
constexpr float kEdgeFade = 0.03125f;

void read_frame_pixel(int x, int y, FlarePixel *pixel) {
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel->rgb);
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &pixel->depth);
}

float edge(float s, float half, float e) {
  if (s < e - half) return clampf((s + half) / e, 0, 1);
  if (s > half - e) return clampf((half - s) / e, 0, 1);
  return 1;
}

}  // namespace

// Undoes the perspective depth curve: 0 stays 0 and 1 stays 1, but with planes at 1 and 100 a
// stored 0.99 is only about 0.50 of the way.
float render_linear_depth(float depth, float n, float f) {
  if (!(f != n)) return 0;
  return (n * -f / ((f - n) * depth - f) - n) / (f - n);
}

float render_flare_visibility(LensFlare *flare, const FlareView *view, FlarePixelReader read) {
  // Cleared first, so each early return leaves the flare undrawn.
  flare->visibility = 0;
  float p[3];
  if (flare->is_direction) {
    // A direction has no place, so the eye's position is not subtracted and moving does not shift
    // it.
    for (int i = 0; i < 3; i++) p[i] = flare->position[i];
  } else {
    sub3(p, flare->position, view->eye);
  }
  const float *r = view->rotation;
  float c[3];
  for (int axis = 0; axis < 3; axis++) c[axis] = p[0] * r[axis] + p[1] * r[3 + axis] + p[2] * r[6 + axis];
  float w = view->half_width, h = view->half_height;
  // c[2] is negative ahead of the eye, so this bounds the view's sides and also rejects points
  // behind. The zero test guards the division below.
  if (!(fabsf(c[0]) <= -w * c[2] && fabsf(c[1]) <= -h * c[2]) || c[2] == 0) return 0;
  float sx = -c[0] / c[2], sy = -c[1] / c[2];
  flare->screen[0] = sx;
  flare->screen[1] = sy;
  int px = (int)(clampf((sx + w) / (2 * w), 0, 1) * (float)view->width);
  int py = (int)(clampf((sy + h) / (2 * h), 0, 1) * (float)view->height);
  // A flare exactly on the right or top border maps to width or height, one past the last pixel.
  if (px < 0 || py < 0 || px >= view->width || py >= view->height) return 0;
  FlarePixel pixel;
  read(px, py, &pixel);
  for (unsigned char channel : pixel.rgb) {
    if (channel <= kWhiteAbove) return 0;
  }
  float n = view->near_plane, f = view->far_plane;
  float depth = render_linear_depth(pixel.depth, n, f);
  // A placed flare must have nothing nearer than itself: with planes at 1 and 101 and c[2] = -51
  // it needs 0.5, so a surface at 0.3 hides it.
  float needed = flare->is_direction ? kDirectionMinDepth : (f != n ? clampf((-c[2] - n) / (f - n), 0, 1) : 0);
  if (depth < needed) return 0;
  float e = fminf(w, h) * kEdgeFade;
  flare->visibility = fminf(edge(sx, w, e), edge(sy, h, e));
  return flare->visibility;
}

void render_draw_flares(const float eye[3], const float rotation[9]) {
  if (!render_settings.lens_flare || lens_flares.count <= 0) return;
  FlareView view = {};
  for (int i = 0; i < 3; i++) view.eye[i] = eye[i];
  for (int i = 0; i < 9; i++) view.rotation[i] = rotation[i];
  view.half_width = view_half_width;
  view.half_height = view_half_height;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  view.width = viewport[2];
  view.height = viewport[3];
  view.near_plane = track_lighting.near_plane;
  view.far_plane = track_lighting.far_plane;
  LensFlare *flares = vorl_array_items<LensFlare>(&lens_flares);
  for (int i = 0; i < lens_flares.count; i++) render_flare_visibility(&flares[i], &view, read_frame_pixel);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (int i = 0; i < lens_flares.count; i++) {
    const LensFlare *flare = &flares[i];
    float v = flare->visibility;
    if (v == 0) continue;
    float sx = flare->screen[0], sy = flare->screen[1];
    int count = clampi(flare->count, 0, LENS_FLARE_ELEMENTS);
    for (int k = 0; k < count; k++) {
      float a = flare->elements[k][0], b = flare->elements[k][1], s = flare->scales[k];
      // b slides the element along the line through the picture's centre and a moves it at right
      // angles to that line. With a = 0, b = 1 is on the flare and b = -1 mirrored across the
      // centre.
      float cx = a * sy + b * sx, cy = -a * sx + b * sy;
      glBindTexture(GL_TEXTURE_2D, (GLuint)flare->textures[k]);
      // Since blending adds, darkening the colour by v is what fades the flare.
      glColor3f(v * flare->colors[k][0], v * flare->colors[k][1], v * flare->colors[k][2]);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      // z = -1 is the plane sx and sy were projected onto, so they serve as coordinates unchanged.
      glVertex3f(cx - s, cy + s, -1);
      glTexCoord2f(0, 0);
      glVertex3f(cx - s, cy - s, -1);
      glTexCoord2f(1, 0);
      glVertex3f(cx + s, cy - s, -1);
      glTexCoord2f(1, 1);
      glVertex3f(cx + s, cy + s, -1);
      glEnd();
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}
