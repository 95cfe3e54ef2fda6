#include "bike/terrain_triangle.h"

#include <cmath>

#include "core/vec.h"

namespace {

// 2^-20: below this a distance counts as touching.
const float TOUCH = 0.00000095367431640625f;
// 2^-30: a flatter quartic slope stops the Newton search.
const float FLAT_SLOPE = 9.313225746154785e-10f;

inline void set(float out[3], float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
inline void copy(float out[3], const float a[3]) { set(out, a[0], a[1], a[2]); }
inline void add_scaled(float out[3], const float a[3], const float b[3], float s) {
  set(out, a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s);
}

// Normalises in place; a zero vector becomes the fallback direction.
inline void normalise_or(float v[3], const float fallback[3]) {
  if (!normalise3(v)) copy(v, fallback);
}

// The triangle's corners, edges, face normal and outward edge normals.
struct TriangleFrame {
  const float *v[3];
  float e[3][3];
  float n[3];
  float edge_normal[3][3];
};

void frame_triangle(TriangleFrame *f, const float triangle[3][3]) {
  for (int i = 0; i < 3; i++) f->v[i] = triangle[i];
  for (int i = 0; i < 3; i++) sub3(f->e[i], triangle[(i + 1) % 3], triangle[i]);
  float e2[3];
  sub3(e2, triangle[2], triangle[0]);
  cross3(f->n, f->e[0], e2);
  for (int i = 0; i < 3; i++) cross3(f->edge_normal[i], f->e[i], f->n);
}

// -1 when inside the prism over the triangle, else the first edge outside.
int outside_edge(const TriangleFrame *f, const float p[3]) {
  for (int i = 0; i < 3; i++) {
    float d[3];
    sub3(d, p, f->v[i]);
    if (dot3(d, f->edge_normal[i]) > 0) return i;
  }
  return -1;
}
bool inside_prism(const TriangleFrame *f, const float p[3]) { return outside_edge(f, p) < 0; }

// The same prism seen from above (vertical walls).
bool inside_vertical_prism(const TriangleFrame *f, const float p[3]) {
  for (int i = 0; i < 3; i++) {
    const float wall[3] = {-f->e[i][2], 0, f->e[i][0]};  // e_i x (0, 1, 0)
    float d[3];
    sub3(d, p, f->v[i]);
    if (dot3(d, wall) > 0) return false;
  }
  return true;
}

const float UP[3] = {0, 1, 0};

// The stationarity condition of the squared distance between the point
// E0 + t e and the circle, squared to clear the root: a quartic in t.
struct EdgeQuartic {
  float r2, a1, a0, b1, b0, c2, c1, c0;
  float value(float t) const {
    float a = a1 * t + a0;
    float b = b1 * t + b0;
    float c = (c2 * t + c1) * t + c0;
    return r2 * a * a - b * b * c;
  }
  float slope(float t) const {
    float a = a1 * t + a0;
    float b = b1 * t + b0;
    float c = (c2 * t + c1) * t + c0;
    return 2 * r2 * a * a1 - (2 * b * b1 * c + b * b * (2 * c2 * t + c1));
  }
};

float newton_on_edge(const EdgeQuartic &q, float t) {
  for (int accepted = 0; accepted < 4; accepted++) {
    float fp = q.slope(t);
    if (!(fabsf(fp) >= FLAT_SLOPE)) break;
    float ft = q.value(t);
    float next = t - ft / fp;
    // Stops as soon as the value grows (or stops being a number).
    if (!(fabsf(q.value(next)) <= fabsf(ft))) break;
    t = next;
  }
  if (!(t > 0)) return 0;
  if (t > 1) return 1;
  return t;
}

float point_circle_distance(const float p[3], const float centre[3], const float axis[3], float radius) {
  float c[3], d[3];
  geom_closest_point_on_circle(c, centre, axis, radius, p);
  sub3(d, c, p);
  return length3(d);
}

float circle_triangle_distance(float point[3], float normal[3], const float centre[3], const float axis[3],
                               float ring_radius, float tube_radius, const float triangle[3][3],
                               const float triangle_normal[3], float deepest);

float wheel_triangle(float point[3], float normal[3], const float centre[3], const float axis[3], float ring_radius,
                     float tube_radius, const float triangle[3][3], bool fall_back, float deepest) {
  TriangleFrame f;
  frame_triangle(&f, triangle);
  float an[3], w[3];
  cross3(an, axis, f.n);
  cross3(w, an, axis);
  if (dot3(w, f.n) > 0) set(w, -w[0], -w[1], -w[2]);
  float wl = length3(w);
  float face[3];
  copy(face, f.n);
  normalise_or(face, UP);

  // A ring lying exactly parallel to the face has no deepest direction; the
  // circle distance measures it.
  if (wl > 0) {
    float low[3], high[3], d[3];
    add_scaled(low, centre, w, ring_radius / wl);
    add_scaled(high, centre, w, -ring_radius / wl);
    sub3(d, low, f.v[0]);
    float low_side = dot3(d, f.n);
    sub3(d, high, f.v[0]);
    float high_side = dot3(d, f.n);
    if (low_side > 0) {
      if (inside_prism(&f, low)) {
        float foot[3], c[3];
        sub3(d, low, f.v[0]);
        add_scaled(foot, low, face, -dot3(d, face));
        sub3(d, foot, low);
        float dist = length3(d);
        geom_closest_point_on_circle(c, centre, axis, ring_radius, foot);
        add_scaled(point, c, face, -tube_radius);
        copy(normal, face);
        return tube_radius - dist;
      }
    } else if (high_side > 0) {
      float k[3];
      geom_line_plane_intersect(k, centre, w, f.v[0], f.n);
      if (inside_prism(&f, k)) {
        float c[3];
        float dist = geom_point_plane_distance(f.v[0], f.n, low);
        geom_closest_point_on_circle(c, centre, axis, ring_radius, low);
        add_scaled(point, c, face, -tube_radius);
        copy(normal, face);
        return dist + tube_radius;
      }
      bool side[3];
      for (int i = 0; i < 3; i++) {
        sub3(d, f.v[i], centre);
        side[i] = dot3(d, axis) <= 0;
      }
      for (int i = 0; i < 3; i++) {
        sub3(d, k, f.v[i]);
        if (!(dot3(d, f.edge_normal[i]) > 0) || side[i] == side[(i + 1) % 3]) continue;
        float x[3], xw[3];
        geom_line_plane_intersect(x, f.v[i], f.e[i], centre, axis);
        sub3(xw, x, centre);
        if (!(dot3(xw, xw) < ring_radius * ring_radius)) continue;
        float m[3], c[3];
        cross3(m, xw, axis);
        if (dot3(m, f.n) < 0) set(m, -m[0], -m[1], -m[2]);
        cross3(normal, f.e[i], m);
        normalise_or(normal, face);
        geom_closest_point_on_circle(c, centre, axis, ring_radius, x);
        add_scaled(point, c, normal, -tube_radius);
        // The tube is taken as sunk to its axis.
        return tube_radius - TOUCH;
      }
    } else if (inside_vertical_prism(&f, centre)) {
      copy(point, low);
      copy(normal, UP);
      return 2 * ring_radius;
    }
  }
  if (!fall_back) return 0;
  return tube_radius -
         circle_triangle_distance(point, normal, centre, axis, ring_radius, tube_radius, triangle, f.n, deepest);
}

// The early rejections below compare a lower bound of the distance from a
// tyre or sphere to a triangle with its reach. Every point the full tests
// measure from lies on the triangle, and every point they measure to lies on
// the ring's disc or the sphere's centre, each within a few float roundings
// of the coordinates' size; a margin of 2^-16 of that size (128 roundings)
// covers them.
float reach_margin(const float centre[3], float size, const float triangle[3][3]) {
  float largest = 0;
  for (int k = 0; k < 3; k++) {
    float m = fabsf(centre[k]);
    for (int i = 0; i < 3; i++) {
      float v = fabsf(triangle[i][k]);
      if (v > m) m = v;
    }
    if (m > largest) largest = m;
  }
  return (size + largest) * 0.0000152587890625f;
}

// A point's height over the triangle's plane, up along its normal, kept as
// the dot product with the unnormalised normal and that normal's squared
// length: comparing squares spares a root and a division per triangle.
struct PlaneHeight {
  float along, normal2;
};

PlaneHeight plane_height(const float point[3], const float triangle[3][3]) {
  float e0[3], e2[3], n[3], d[3];
  sub3(e0, triangle[1], triangle[0]);
  sub3(e2, triangle[2], triangle[0]);
  cross3(n, e0, e2);
  sub3(d, point, triangle[0]);
  return {dot3(d, n), dot3(n, n)};
}

// The height exceeds distance, a distance of 0 or more.
bool higher_than(PlaneHeight h, float distance) {
  return h.along > 0 && h.along * h.along > distance * distance * h.normal2;
}

// Squared distance of point from the triangle's bounding box. Plain
// comparisons, not fminf and fmaxf, which are library calls here: the
// coordinates are finite, and a zero's sign does not change the square.
float box_gap2(const float point[3], const float triangle[3][3]) {
  float gap2 = 0;
  for (int k = 0; k < 3; k++) {
    float a = triangle[0][k], b = triangle[1][k], c = triangle[2][k];
    float lo = a < b ? a : b, hi = a < b ? b : a;
    if (c < lo) lo = c;
    if (c > hi) hi = c;
    float gap = lo - point[k] > 0 ? lo - point[k] : (point[k] - hi > 0 ? point[k] - hi : 0);
    gap2 += gap * gap;
  }
  return gap2;
}

// Squared distance of point from the nearest point of the triangle, found
// region by region: a corner, an edge or the face.
float triangle_distance2(const float point[3], const float triangle[3][3]) {
  const float *a = triangle[0], *b = triangle[1], *c = triangle[2];
  float ab[3], ac[3], ap[3], bp[3], cp[3], bc[3], nearest[3], d[3];
  sub3(ab, b, a);
  sub3(ac, c, a);
  sub3(ap, point, a);
  sub3(bp, point, b);
  sub3(cp, point, c);
  sub3(bc, c, b);
  float d1 = dot3(ab, ap), d2 = dot3(ac, ap);
  float d3 = dot3(ab, bp), d4 = dot3(ac, bp);
  float d5 = dot3(ab, cp), d6 = dot3(ac, cp);
  float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
  if (d1 <= 0 && d2 <= 0) {
    copy(nearest, a);
  } else if (d3 >= 0 && d4 <= d3) {
    copy(nearest, b);
  } else if (d6 >= 0 && d5 <= d6) {
    copy(nearest, c);
  } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    add_scaled(nearest, a, ab, d1 / (d1 - d3));
  } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    add_scaled(nearest, a, ac, d2 / (d2 - d6));
  } else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    add_scaled(nearest, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  } else {
    float sum = va + vb + vc;
    add_scaled(nearest, a, ab, vb / sum);
    add_scaled(nearest, nearest, ac, vc / sum);
  }
  sub3(d, point, nearest);
  return dot3(d, d);
}

// The ring over the plane (its centre more than a ring radius up) reaches
// into the triangle by the tube radius less the distance from the ring's
// disc, which the full tests measure to, and never deeper than the lowest
// point's height leaves. To reach deeper than deepest the disc must come
// within reach = tube radius - deepest of the face: a disc point higher
// over the plane than that cannot, and the lower ones lie in the segment
// under the chord at that height, no farther from the lowest point than the
// chord's ends. So a triangle farther from the lowest point than reach plus
// that chord is out of reach, and every triangle is when the lowest point
// itself rides higher than reach. A leaning ring or a sloping face lifts the
// lowest point, and once the cell a ring stands on has given its depth the
// chord is short: most neighbours are rejected here.
int ring_low_point_out_of_reach(const float centre[3], const float axis[3], float axis_length, float ring_radius,
                                float reach, float margin, PlaneHeight height, const float triangle[3][3]) {
  float e0[3], e2[3], n[3], an[3], w[3];
  sub3(e0, triangle[1], triangle[0]);
  sub3(e2, triangle[2], triangle[0]);
  cross3(n, e0, e2);
  cross3(an, axis, n);
  // In the ring's plane, away from the face (w . n = |a x n|^2).
  cross3(w, an, axis);
  float normal_length = sqrtf(height.normal2);
  float sine = length3(an) / (axis_length * normal_length);
  // Nearly parallel to the face the chord grows without bound.
  if (!(sine > 0.03125f)) return 0;
  float low_height = height.along / normal_length - ring_radius * sine;
  float sag = reach + 2 * margin - low_height;
  if (!(sag > 0)) return 1;
  float wl = length3(w);
  if (!(wl > 0)) return 0;
  float low[3];
  add_scaled(low, centre, w, -ring_radius / wl);
  float chord = sqrtf(2 * ring_radius * sag / sine);
  float limit = reach + chord + 2 * margin;
  return triangle_distance2(low, triangle) > limit * limit;
}

}  // namespace

void geom_closest_point_on_circle(float out[3], const float centre[3], const float axis[3], float radius,
                                  const float point[3]) {
  float aa = dot3(axis, axis);
  float q[3];
  sub3(q, point, centre);
  add_scaled(q, q, axis, -dot3(q, axis) / aa);
  // On the axis line every circle point is as near; take a fixed one.
  for (int k = 1; dot3(q, q) < radius * 0.000001f && k < 8; k++) {
    set(q, (k & 1) ? radius : 0, (k & 2) ? radius : 0, (k & 4) ? radius : 0);
    add_scaled(q, q, axis, -dot3(q, axis) / aa);
  }
  float l = length3(q);
  if (!(l > 0)) {
    copy(out, centre);
    return;
  }
  add_scaled(out, centre, q, radius / l);
}

float geom_point_plane_distance(const float plane_point[3], const float plane_normal[3], const float point[3]) {
  float d[3];
  sub3(d, point, plane_point);
  float s = dot3(d, plane_normal) / dot3(plane_normal, plane_normal);
  float v[3];
  set(v, s * plane_normal[0], s * plane_normal[1], s * plane_normal[2]);
  return length3(v);
}

int geom_line_plane_intersect(float out[3], const float line_point[3], const float line_direction[3],
                              const float plane_point[3], const float plane_normal[3]) {
  float dm = dot3(line_direction, plane_normal);
  if (dm == 0) {
    copy(out, line_point);
    return 0;
  }
  float d[3];
  sub3(d, plane_point, line_point);
  add_scaled(out, line_point, line_direction, dot3(d, plane_normal) / dm);
  return 1;
}

void geom_circle_point_offset(float point[3], const float direction[3], const float centre[3], const float axis[3],
                              float radius, float amount) {
  float c[3];
  geom_closest_point_on_circle(c, centre, axis, radius, point);
  add_scaled(point, c, direction, -amount);
}

namespace {

// A lower bound of the distance from any point of the edge from e0 to e1 to
// the circle, less margin: no nearer than its nearest reach along the axis,
// nor than its distance from the centre allows either side of the radius.
float edge_circle_gap(const float e0[3], const float e1[3], const float centre[3], const float axis[3],
                      float axis_length, float ring_radius, float margin) {
  float w0[3], w1[3], e[3], nearest[3];
  sub3(w0, e0, centre);
  sub3(w1, e1, centre);
  sub3(e, e1, e0);
  float h0 = dot3(w0, axis) / axis_length, h1 = dot3(w1, axis) / axis_length;
  float along = 0;
  if (h0 > 0 && h1 > 0) along = h0 < h1 ? h0 : h1;
  if (h0 < 0 && h1 < 0) along = h0 > h1 ? -h0 : -h1;
  float t = -dot3(w0, e) / dot3(e, e);
  t = t > 0 ? (t < 1 ? t : 1) : 0;
  add_scaled(nearest, w0, e, t);
  float least = length3(nearest), l0 = length3(w0), l1 = length3(w1);
  float most = l0 > l1 ? l0 : l1;
  float across = least - ring_radius > ring_radius - most ? least - ring_radius : ring_radius - most;
  return (along > across ? along : across) - margin;
}

// The circle distance; an edge whose gap leaves it farther than a candidate
// already measured, or too far for a tyre depth over deepest, is not
// measured: it cannot be the nearest, or its nearness would change nothing
// for a search that keeps only depths over deepest.
float circle_triangle_distance(float point[3], float normal[3], const float centre[3], const float axis[3],
                               float ring_radius, float tube_radius, const float triangle[3][3],
                               const float triangle_normal[3], float deepest) {
  float best_point[6][3];
  float distance[6];
  float k = 1 / dot3(axis, axis);
  float nearest = INFINITY;
  for (int i = 0; i < 3; i++) {
    // Distance to the filled disc of the circle.
    float q[3], d[3];
    sub3(q, triangle[i], centre);
    add_scaled(q, q, axis, -dot3(q, axis) * k);
    float q2 = dot3(q, q);
    if (q2 > ring_radius * ring_radius) {
      float scale = ring_radius / sqrtf(q2);
      set(q, q[0] * scale, q[1] * scale, q[2] * scale);
    }
    add_scaled(d, centre, q, 1);
    sub3(d, d, triangle[i]);
    copy(best_point[3 + i], triangle[i]);
    distance[3 + i] = length3(d);
    if (distance[3 + i] < nearest) nearest = distance[3 + i];
  }
  float axis_length = length3(axis);
  float margin = reach_margin(centre, ring_radius + tube_radius, triangle);
  for (int i = 0; i < 3; i++) {
    const float *e0 = triangle[i];
    float gap = edge_circle_gap(e0, triangle[(i + 1) % 3], centre, axis, axis_length, ring_radius, margin);
    if (gap > nearest || tube_radius - gap <= deepest) {
      // Never chosen while any candidate is finite; a point all the same.
      copy(best_point[i], e0);
      distance[i] = INFINITY;
      continue;
    }
    float e[3], w[3];
    sub3(e, triangle[(i + 1) % 3], e0);
    sub3(w, centre, e0);
    float E = dot3(e, e), G = dot3(e, w), F = dot3(e, axis), H = dot3(w, axis), Q = dot3(w, w);
    EdgeQuartic q;
    q.r2 = ring_radius * ring_radius;
    q.a1 = E - k * F * F;
    q.a0 = k * F * H - G;
    q.b1 = E;
    q.b0 = -G;
    q.c2 = E - k * F * F;
    q.c1 = -2 * G + 2 * k * H * F;
    q.c0 = Q - k * H * H;

    float ex[3], in_plane[3];
    cross3(ex, e, axis);
    cross3(in_plane, axis, ex);
    float ip2 = dot3(in_plane, in_plane);
    float s;
    if (ip2 < ring_radius * 0.000001f) {
      s = ring_radius * 0.001f;  // the edge runs along the axis
    } else {
      float u[3];
      float scale = ring_radius / sqrtf(ip2);
      set(u, in_plane[0] * scale, in_plane[1] * scale, in_plane[2] * scale);
      s = fabsf(dot3(u, e)) / E;
    }
    float tc = G / E;
    float t0 = newton_on_edge(q, tc - s);
    float t1 = newton_on_edge(q, tc + s);
    float p0[3], p1[3];
    add_scaled(p0, e0, e, t0);
    add_scaled(p1, e0, e, t1);
    float d0 = point_circle_distance(p0, centre, axis, ring_radius);
    float d1 = point_circle_distance(p1, centre, axis, ring_radius);
    if (d1 < d0) {
      copy(best_point[i], p1);
      distance[i] = d1;
    } else {
      copy(best_point[i], p0);
      distance[i] = d0;
    }
    if (distance[i] < nearest) nearest = distance[i];
  }
  int best = 0;
  for (int i = 1; i < 6; i++) {
    if (distance[i] < distance[best]) best = i;
  }
  float dist = distance[best];
  if (best >= 3) {
    const float *v = triangle[best - 3];
    float d[3];
    copy(point, v);
    sub3(d, v, centre);
    if (dot3(d, axis) > 0) {
      set(normal, -axis[0], -axis[1], -axis[2]);
    } else {
      copy(normal, axis);
    }
    return dist;
  }
  const float *p = best_point[best];
  float pc[3];
  geom_closest_point_on_circle(pc, centre, axis, ring_radius, p);
  if (dist > TOUCH) {
    copy(point, p);
    sub3(normal, pc, p);
    return dist;
  }
  // The circle passes through the edge.
  float e[3], m[3], pw[3];
  sub3(e, triangle[(best + 1) % 3], triangle[best]);
  sub3(pw, pc, centre);
  cross3(m, pw, axis);
  if (dot3(m, triangle_normal) < 0) set(m, -m[0], -m[1], -m[2]);
  cross3(normal, e, m);
  if (dot3(normal, normal) < TOUCH) copy(normal, triangle_normal);
  float face[3];
  copy(face, triangle_normal);
  normalise_or(face, UP);
  normalise_or(normal, face);
  add_scaled(point, pc, normal, -tube_radius);
  return dist;
}

}  // namespace

float collide_circle_triangle_distance(float point[3], float normal[3], const float centre[3], const float axis[3],
                                       float ring_radius, float tube_radius, const float triangle[3][3],
                                       const float triangle_normal[3]) {
  return circle_triangle_distance(point, normal, centre, axis, ring_radius, tube_radius, triangle, triangle_normal,
                                  -INFINITY);
}

float collide_wheel_triangle(float point[3], float normal[3], const float centre[3], const float axis[3],
                             float ring_radius, float tube_radius, const float triangle[3][3]) {
  return wheel_triangle(point, normal, centre, axis, ring_radius, tube_radius, triangle, true, -INFINITY);
}

float collide_wheel_triangle_beyond(float point[3], float normal[3], const float centre[3], const float axis[3],
                                    float ring_radius, float tube_radius, float deepest, const float triangle[3][3]) {
  return wheel_triangle(point, normal, centre, axis, ring_radius, tube_radius, triangle, true, deepest);
}

float collide_wheel_triangle_simple(float point[3], float normal[3], const float centre[3], const float axis[3],
                                    float ring_radius, float tube_radius, const float triangle[3][3]) {
  return wheel_triangle(point, normal, centre, axis, ring_radius, tube_radius, triangle, false, -INFINITY);
}

int collide_wheel_triangle_out_of_reach(const float centre[3], const float axis[3], float ring_radius,
                                        float tube_radius, float deepest, const float triangle[3][3]) {
  float margin = reach_margin(centre, ring_radius + tube_radius, triangle);
  float reach = ring_radius + tube_radius + margin;
  // Only a centre more than a ring radius over the plane keeps the ring's
  // lowest point above it, which leaves the test the lowest point's drop
  // onto the face and the circle distance, both at least the triangle's
  // distance from the ring's disc. (A centre under the plane is met even far
  // from the triangle.)
  PlaneHeight height = plane_height(centre, triangle);
  if (!higher_than(height, ring_radius + margin)) return 0;
  if (higher_than(height, reach)) return 1;
  // The triangle lies farther from the centre than the tyre reaches: its box
  // first, which is cheap, then its nearest point.
  if (box_gap2(centre, triangle) > reach * reach) return 1;
  if (triangle_distance2(centre, triangle) > reach * reach) return 1;

  // The whole triangle lies beside the ring's plane, farther than the tube.
  float axis_length = length3(axis);
  int above = 0, below = 0;
  for (int i = 0; i < 3; i++) {
    float d[3];
    sub3(d, triangle[i], centre);
    float side = dot3(d, axis) / axis_length;
    above += side > tube_radius + margin;
    below += side < -(tube_radius + margin);
  }
  if (above == 3 || below == 3) return 1;
  return ring_low_point_out_of_reach(centre, axis, axis_length, ring_radius, tube_radius - deepest, margin, height,
                                     triangle);
}

int collide_sphere_triangle_out_of_reach(const float centre[3], float radius, const float triangle[3][3]) {
  float margin = reach_margin(centre, radius, triangle);
  float reach = radius + margin;
  // A centre over the plane meets the face only within a radius of it, and
  // the edges and corners only where they are that near; under the plane
  // the deep case pushes back from any distance.
  PlaneHeight height = plane_height(centre, triangle);
  if (!higher_than(height, margin)) return 0;
  return higher_than(height, reach) || box_gap2(centre, triangle) > reach * reach;
}

float collide_sphere_triangle(float point[3], float normal[3], const float centre[3], float radius,
                              const float triangle[3][3]) {
  TriangleFrame f;
  frame_triangle(&f, triangle);
  float face[3];
  copy(face, f.n);
  normalise_or(face, UP);
  float d[3];
  if (outside_edge(&f, centre) >= 0) {
    for (int j = 0; j < 3; j++) {
      sub3(d, centre, f.v[j]);
      float t = dot3(d, f.e[j]) / dot3(f.e[j], f.e[j]);
      if (!(t >= 0 && t <= 1)) continue;
      add_scaled(d, d, f.e[j], -t);
      float dist = length3(d);
      copy(normal, d);
      normalise_or(normal, face);
      add_scaled(point, centre, normal, -radius);
      return radius - dist;
    }
    int nearest = 0;
    float nearest2 = 0;
    for (int k = 0; k < 3; k++) {
      sub3(d, centre, f.v[k]);
      float d2 = dot3(d, d);
      if (k == 0 || d2 < nearest2) {
        nearest = k;
        nearest2 = d2;
      }
    }
    sub3(d, centre, f.v[nearest]);
    float dist = length3(d);
    copy(normal, d);
    normalise_or(normal, face);
    add_scaled(point, centre, normal, -radius);
    return radius - dist;
  }
  sub3(d, centre, f.v[0]);
  float depth = radius - dot3(d, face);
  if (depth > 2 * radius && !inside_vertical_prism(&f, centre)) return 0;
  // The deep case (centre more than a radius under the face) pushes along
  // the face normal as well, so the body comes back out the way it went in.
  copy(normal, face);
  add_scaled(point, centre, face, -radius);
  return depth;
}
