/*
 * Keeps a gradient's points and segment types in step by taking the shorter count as the length of
 * both. Insertion goes through the append, so a list that cannot grow is dealt with before any
 * entry has moved. Clearing resets the counts alone and leaves the lists' blocks in place.
 */
#include "editor/gradient_points.h"

#include <cmath>
#include <cstring>

int gradient_point_count(const Gradient *g) {
  return g->points.count < g->segment_types.count ? g->points.count : g->segment_types.count;
}

int gradient_append_point(Gradient *g, GradientPoint point, uint8_t type) {
  int n = gradient_point_count(g);
  // Trims the longer list first, so both pushes land at the same index.
  g->points.count = n;
  g->segment_types.count = n;
  if (!vorl_array_push(&g->points, &point)) return 0;
  if (!vorl_array_push(&g->segment_types, &type)) {
    g->points.count--;
    return 0;
  }
  return 1;
}

int gradient_insert_point(Gradient *g, int index, GradientPoint point, uint8_t type) {
  int n = gradient_point_count(g);
  if (index < 0 || index > n) return 0;
  if (!gradient_append_point(g, point, type)) return 0;
  GradientPoint *points = gradient_points(g);
  uint8_t *types = gradient_types(g);
  // n is the count before the append, so the shift overwrites the appended copy: with n = 4 and
  // index 1, entries 1 to 3 move to 2 to 4.
  memmove(points + index + 1, points + index, sizeof(GradientPoint) * (size_t)(n - index));
  memmove(types + index + 1, types + index, (size_t)(n - index));
  points[index] = point;
  types[index] = type;
  return 1;
}

void gradient_remove_point(Gradient *g, int index) {
  int n = gradient_point_count(g);
  if (index < 0 || index >= n) return;
  GradientPoint *points = gradient_points(g);
  uint8_t *types = gradient_types(g);
  memmove(points + index, points + index + 1, sizeof(GradientPoint) * (size_t)(n - index - 1));
  memmove(types + index, types + index + 1, (size_t)(n - index - 1));
  g->points.count = n - 1;
  g->segment_types.count = n - 1;
}

void gradient_clear_points(Gradient *g) {
  g->points.count = 0;
  g->segment_types.count = 0;
}

float gradient_length(const Gradient *g) {
  float dx = g->end_x - g->start_x, dz = g->end_z - g->start_z;
  return sqrtf(dx * dx + dz * dz);
}

void gradient_direction(const Gradient *g, float *ux, float *uz) {
  float length = gradient_length(g);
  // Zero, NaN and infinite lengths all end here, before the division.
  if (!(length > 0) || !std::isfinite(length)) {
    *ux = 0;
    *uz = 0;
    return;
  }
  *ux = (g->end_x - g->start_x) / length;
  *uz = (g->end_z - g->start_z) / length;
}
