// A gradient's two parallel lists (profile points and segment types) and its
// line on the ground, for the operations that build and edit profiles.
#pragma once

#include <cstdint>

#include "editor/editor.h"

// Points that have a segment type; the lists never differ when every
// change goes through these helpers.
int gradient_point_count(const Gradient *gradient);
inline GradientPoint *gradient_points(const Gradient *gradient) {
  return vorl_array_items<GradientPoint>(&gradient->points);
}
inline uint8_t *gradient_types(const Gradient *gradient) { return vorl_array_items<uint8_t>(&gradient->segment_types); }

// Appends, or inserts at index, a point with its segment type. When either
// list cannot grow the point is dropped and both lists stay as they were;
// 1 when the point is in.
int gradient_append_point(Gradient *gradient, GradientPoint point, uint8_t type);
int gradient_insert_point(Gradient *gradient, int index, GradientPoint point, uint8_t type);
void gradient_remove_point(Gradient *gradient, int index);
void gradient_clear_points(Gradient *gradient);

// Distance from start to end.
float gradient_length(const Gradient *gradient);
// Unit direction from start to end; (0, 0) for a gradient of no length,
// which then reads as its first height all along.
void gradient_direction(const Gradient *gradient, float *ux, float *uz);
