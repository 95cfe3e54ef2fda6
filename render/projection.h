// The frame's projection: a frustum from the window size and the field of
// view, whose half extents at distance 1 every 2-D layout works in.
#pragma once

// Viewport, projection and an identity model-view; stores view_half_width
// and view_half_height (gfx/widget.h).
void render_set_projection(float width, float height, float fov_degrees);
// The half extents the projection gives, without touching OpenGL.
void render_view_half_extents(float width, float height, float fov_degrees, float *half_width, float *half_height);
// The near and far planes the projection uses: the track's, or defaults
// that hold the 2-D layouts when no track is loaded.
void render_view_planes(float *near_plane, float *far_plane);
