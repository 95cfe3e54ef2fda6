// The pieces of the editor's top view: markers drawn in the ground plane
// y = 0 of the current transform (world units, +x right, +z down the
// window), and the side panel.
#pragma once

#include <cstdint>

struct Billboard;
struct GradientPoint;

// The marker colours, RGBA.
extern const float editor_white[4];
extern const float editor_black[4];
extern const float editor_grey[4];

// A flat annulus from radius - width / 2 to radius + width / 2.
void editor_draw_ring(float x, float z, float radius, float width);
// A 64-segment line loop.
void editor_draw_circle(float x, float z, float radius);
// Two rings joined by a bar with an arrowhead, pointing along local -z.
void editor_draw_arrow_marker(float r, float length, float width);
// The marker rings of a point: width 0.375 m in under, then 0.25 m in over.
void editor_draw_point_rings(float x, float z, float radius, const float under[4], const float over[4]);

void editor_draw_brush_circles(float mouse_x, float mouse_z);
void editor_draw_snap_block(float mouse_x, float mouse_z);
// The part of the ground plane the top view shows.
struct EditorViewBox {
  float min_x, min_z, max_x, max_z;
};
// An edinfo may hold thousands of gradients, and one gradient thousands of
// points, while a gradient's four rings cost the software renderer about a
// fifth of a millisecond: a frame draws the marks of no more than these many
// of those in view, the first in list order, beside the selected one.
// Zooming in brings the others into a view of their own; picks reach every
// one.
enum { EDITOR_GRADIENTS_DRAWN = 32, EDITOR_PROFILE_POINTS_DRAWN = 64 };
// What a frame draws, in list order, into drawn (room for the cap + 1):
// the gradients whose marks reach into the view, or the selected gradient's
// profile points that do, up to the cap; and the selected one wherever it
// lies. The count.
int editor_gradients_drawn(const EditorViewBox *view, int drawn[EDITOR_GRADIENTS_DRAWN + 1]);
int editor_profile_points_drawn(const EditorViewBox *view, int drawn[EDITOR_PROFILE_POINTS_DRAWN + 1]);
void editor_draw_gradient(int index);
// The gradients editor_gradients_drawn lists, in its order.
void editor_draw_gradients(const EditorViewBox *view);
void editor_draw_profile(const EditorViewBox *view);
// The closed outline of the selected gradient's profile, n points with their
// segment types, handed to vertex as (t, h): (first t, 0), each point or the
// samples of its curve, (last t, 0). However many points and however far
// apart, all curves together get at most EDITOR_PROFILE_CURVE_PIECES samples
// beyond one per point, so one frame never stalls.
enum { EDITOR_PROFILE_CURVE_PIECES = 4096 };
void editor_profile_outline(const GradientPoint *p, const uint8_t *types, int n, void (*vertex)(float t, float h));
void editor_draw_timing_gates(void);
void editor_draw_billboard_marker(const Billboard *billboard, const float colour[4], const float second_colour[4]);
void editor_draw_billboard_markers(void);
void editor_draw_statue_markers(void);
void editor_draw_decal_markers(float mouse_x, float mouse_z);
void editor_draw_statue_outlines(void);

// The panel: widgets, readouts and the status line over the left of the
// window, in a frame of its own.
void editor_draw_panel(float mouse_x, float mouse_z);
// The ground-type texture as a unit quad at the panel origin.
void editor_draw_tile_preview(int texture);
