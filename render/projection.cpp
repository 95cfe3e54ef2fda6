#include "render/projection.h"

#include <GL/gl.h>

#include <cmath>

#include "core/vec.h"
#include "gfx/widget.h"
#include "terrain/track_lighting.h"

namespace {

// Planes for frames with no track loaded (the title view); the 2-D layouts
// at distance 1 must lie between them.
const float kDefaultNear = 0.25f;
const float kDefaultFar = 4096;

}  // namespace

void render_view_half_extents(float width, float height, float fov_degrees, float *half_width, float *half_height) {
  float t = tanf(fov_degrees * (float)PI / 360);
  if (height > 0 && width / height > 4.0f / 3) {
    // Wide screens keep the vertical extent of a 4:3 screen.
    *half_height = 0.75f * t;
    *half_width = *half_height * width / height;
  } else {
    *half_width = t;
    *half_height = width > 0 ? t * height / width : 0.75f * t;
  }
}

void render_view_planes(float *near_plane, float *far_plane) {
  float n = track_lighting.near_plane, f = track_lighting.far_plane;
  if (!(n > 0 && f > n)) n = kDefaultNear, f = kDefaultFar;
  *near_plane = n;
  *far_plane = f;
}

void render_set_projection(float width, float height, float fov_degrees) {
  render_view_half_extents(width, height, fov_degrees, &view_half_width, &view_half_height);
  float n, f;
  render_view_planes(&n, &f);
  glViewport(0, 0, (GLsizei)width, (GLsizei)height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-view_half_width * n, view_half_width * n, -view_half_height * n, view_half_height * n, n, f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
