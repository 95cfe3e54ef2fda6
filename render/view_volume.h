// What the frame being drawn can show: the view's frustum, from the eye,
// the camera's axes, the projection's half extents at distance 1 and its
// near and far planes. Models wholly outside it are left undrawn, which
// spares the software renderer their vertices without changing a pixel.
#pragma once

struct ViewVolume {
  int active;  // 0: everything counts as seen (drawing outside a frame)
  float eye[3];
  float right[3], up[3], back[3];
  float half_width, half_height;  // at distance 1
  float near_plane, far_plane;
  // The four side planes through the eye by their inward normals, which are
  // not of unit length: left, right, bottom, top.
  float sides[4][3];
  float side_lengths[4];
};

// The world renderer's frame; inactive between frames.
extern ViewVolume render_view_volume;

// rotation is row-major with the columns right, up and back.
void view_volume_set(ViewVolume *volume, const float eye[3], const float rotation[9], float half_width,
                     float half_height, float near_plane, float far_plane);
// render_view_volume for a frame seen from eye through the projection last
// set (render_set_projection).
void view_volume_set_frame(const float eye[3], const float rotation[9]);
// 0 only when the whole sphere lies outside the frustum.
int view_volume_sees(const ViewVolume *volume, const float centre[3], float radius);
