/*
 * Tests whether a bounding sphere can appear in the view, so that what lies wholly outside need
 * not be drawn. view_volume_set_frame takes the near and far planes of the current projection, so
 * that projection must be set first. It fills the shared render_view_volume, which
 * view_volume_sees then only reads.
 */
#include "render/view_volume.h"

#include <cmath>

#include "core/vec.h"
#include "gfx/widget.h"
#include "render/projection.h"

ViewVolume render_view_volume;

void view_volume_set(ViewVolume *volume, const float eye[3], const float rotation[9], float half_width,
                     float half_height, float near_plane, float far_plane) {
  for (int i = 0; i < 3; i++) {
    volume->eye[i] = eye[i];
    volume->right[i] = rotation[3 * i];
    volume->up[i] = rotation[3 * i + 1];
    volume->back[i] = rotation[3 * i + 2];
  }
  volume->half_width = half_width;
  volume->half_height = half_height;
  volume->near_plane = near_plane;
  volume->far_plane = far_plane;
  const float *across[4] = {volume->right, volume->right, volume->up, volume->up};
  const float sign[4] = {1, -1, 1, -1};
  const float extent[4] = {half_width, half_width, half_height, half_height};
  for (int k = 0; k < 4; k++) {
    // With extent 0.5 the left normal is right - 0.5 * back, so a point at depth 10 is inside
    // while it is at most 5 to the left.
    for (int i = 0; i < 3; i++) volume->sides[k][i] = sign[k] * across[k][i] - extent[k] * volume->back[i];
    volume->side_lengths[k] = sqrtf(1 + extent[k] * extent[k]);
  }
  volume->active = 1;
}

void view_volume_set_frame(const float eye[3], const float rotation[9]) {
  float near_plane, far_plane;
  render_view_planes(&near_plane, &far_plane);
  view_volume_set(&render_view_volume, eye, rotation, view_half_width, view_half_height, near_plane, far_plane);
}

int view_volume_sees(const ViewVolume *volume, const float centre[3], float radius) {
  if (!volume->active) return 1;
  float d[3];
  sub3(d, centre, volume->eye);
  float depth = -dot3(d, volume->back);
  if (depth < volume->near_plane - radius || depth > volume->far_plane + radius) return 0;
  for (int k = 0; k < 4; k++) {
    // The normals are longer than 1, so the radius is scaled by the same length.
    if (dot3(d, volume->sides[k]) < -radius * volume->side_lengths[k]) return 0;
  }
  return 1;
}
