#include "bike/collide.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "bike/crash.h"
#include "bike/physics_world.h"
#include "bike/terrain_triangle.h"
#include "core/vec.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"

namespace {

constexpr int CONTACT_MODE = dContactApprox1 | dContactSoftERP | dContactSoftCFM;

bool finite3(const float *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

dContact contact_of(int mode, float mu, float mu2, const float *fdir, float k, float c, const float point[3],
                    const float normal[3], float depth) {
  dContact contact;
  memset(&contact, 0, sizeof contact);
  contact.surface.mode = mode;
  contact.surface.mu = mu;
  contact.surface.mu2 = mu2;
  if (fdir)
    for (int i = 0; i < 3; i++) contact.fdir1[i] = fdir[i];
  contact_softness(k, c, &contact.surface.soft_erp, &contact.surface.soft_cfm);
  for (int i = 0; i < 3; i++) {
    contact.geom.pos[i] = point[i];
    contact.geom.normal[i] = normal[i];
  }
  contact.geom.depth = depth;
  return contact;
}

dJointID attach_contact(const dContact &contact, dBodyID body1, dBodyID body2) {
  dJointID j = dJointCreateContact(physics_world, contact_group, &contact);
  dJointAttach(j, body1, body2);
  return j;
}

dJointID make_contact_fdir(int mode, float mu, float mu2, const float *fdir, float k, float c, const float point[3],
                           const float normal[3], float depth, dBodyID body1, dBodyID body2) {
  return attach_contact(contact_of(mode, mu, mu2, fdir, k, c, point, normal, depth), body1, body2);
}

dJointID make_contact(int mode, float mu, float k, float c, const float point[3], const float normal[3], float depth,
                      dBodyID body1, dBodyID body2) {
  return make_contact_fdir(mode, mu, 0, nullptr, k, c, point, normal, depth, body1, body2);
}

void point_velocity(dBodyID body, const float p[3], float out[3]) {
  if (!body) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  out[0] = (float)v[0];
  out[1] = (float)v[1];
  out[2] = (float)v[2];
}

// The ground never pushes downward: a normal pointing down is laid flat,
// or made straight up when it points almost straight down.
void fix_ground_normal(float n[3]) {
  if (n[1] < 0) {
    if (n[0] * n[0] + n[2] * n[2] >= 1.0f / 1024) {
      n[1] = 0;
    } else {
      n[0] = 0;
      n[1] = 1;
      n[2] = 0;
    }
  }
  float length = sqrtf(dot3(n, n));
  if (!(length > 0) || !std::isfinite(length)) {
    n[0] = 0;
    n[1] = 1;
    n[2] = 0;
    return;
  }
  n[0] /= length;
  n[1] /= length;
  n[2] /= length;
}

struct CellRange {
  int i0, i1, j0, j1;  // inclusive
};

bool cell_range(const Terrain *t, const float centre[3], float reach, CellRange *r) {
  if (!finite3(centre) || !(t->cell_size > 0)) return false;
  float inv = 1.0f / t->cell_size;
  float extent = (float)t->vertices_per_side + 2;
  // Far outside the field nothing can be under the sphere but the border
  // heights; clamping keeps the index arithmetic in range.
  auto cell = [&](float v) { return v < -extent ? -extent : (v > 2 * extent ? 2 * extent : v); };
  r->i0 = floor_int(cell((centre[0] - reach) * inv));
  r->i1 = ceil_int(cell((centre[0] + reach) * inv)) - 1;
  r->j0 = floor_int(cell((centre[2] - reach) * inv));
  r->j1 = ceil_int(cell((centre[2] + reach) * inv)) - 1;
  return true;
}

void vertex(const Terrain *t, int a, int b, float out[3]) {
  int n = t->vertices_per_side;
  int ca = a < 0 ? 0 : (a > n - 1 ? n - 1 : a), cb = b < 0 ? 0 : (b > n - 1 ? n - 1 : b);
  out[0] = (float)a * t->cell_size;
  out[1] = t->heights[cb * n + ca];
  out[2] = (float)b * t->cell_size;
}

// The two triangles of cell (i, j), split as the height query splits it.
void cell_triangles(const Terrain *t, int i, int j, float first[3][3], float second[3][3]) {
  int s = ((i ^ j) & 1) == 0 ? 1 : 0;
  int n = t->vertices_per_side;
  if (i >= 0 && j >= 0 && i + 1 < n && j + 1 < n) {
    // Inside the field no index needs clamping: the corners straight from
    // their rows, the same values vertex gives.
    const float *row = t->heights + (size_t)j * n, *next = row + n;
    float x0 = (float)i * t->cell_size, x1 = (float)(i + 1) * t->cell_size;
    float z0 = (float)j * t->cell_size, z1 = (float)(j + 1) * t->cell_size;
    const float h00 = row[i], h10 = row[i + 1], h01 = next[i], h11 = next[i + 1];
    const float first_corner[3][3] = {{x0, h00, z0}, {x0, h01, z1}, {x1, s ? h11 : h10, s ? z1 : z0}};
    const float second_corner[3][3] = {{x1, h11, z1}, {x1, h10, z0}, {x0, s ? h00 : h01, s ? z0 : z1}};
    memcpy(first, first_corner, sizeof first_corner);
    memcpy(second, second_corner, sizeof second_corner);
    return;
  }
  vertex(t, i, j, first[0]);
  vertex(t, i, j + 1, first[1]);
  vertex(t, i + 1, j + s, first[2]);
  vertex(t, i + 1, j + 1, second[0]);
  vertex(t, i + 1, j, second[1]);
  vertex(t, i, j + 1 - s, second[2]);
}

// The highest and lowest vertex of the cells; the cells past the field's
// edge take the border heights, as vertex does. None without heights.
struct CellHeights {
  bool any;
  float top, bottom;
};

CellHeights cell_heights(const Terrain *t, const CellRange &r) {
  int n = t->vertices_per_side;
  if (n <= 0 || !t->heights) return {false, 0, 0};
  int a0 = clampi(r.i0, 0, n - 1), a1 = clampi(r.i1 + 1, 0, n - 1);
  int b0 = clampi(r.j0, 0, n - 1), b1 = clampi(r.j1 + 1, 0, n - 1);
  float top = -INFINITY, bottom = INFINITY;
  for (int b = b0; b <= b1; b++) {
    const float *row = t->heights + (size_t)b * n;
    for (int a = a0; a <= a1; a++) {
      if (row[a] > top) top = row[a];
      if (row[a] < bottom) bottom = row[a];
    }
  }
  return {true, top, bottom};
}

// 1 when the sphere's lowest point is above top, the highest vertex of the
// cells, so that no triangle of them can reach it: every point a sphere
// test measures to lies on a triangle, no higher than its highest vertex.
// The margin of 2^-16 of the coordinates' size covers the tests' float
// roundings, as the triangle tests' own early rejections do; height is the
// size taken for the vertices' heights, |top| or more.
bool above_top(const CellRange &r, float cell_size, float top, float height, const float centre[3], float radius) {
  float size = radius + fabsf(centre[0]) + fabsf(centre[1]) + fabsf(centre[2]) + height +
               cell_size * (float)(r.i1 - r.i0 + r.j1 - r.j0 + 2);
  return centre[1] - radius - top > size * 0.0000152587890625f;
}

bool above_cells(const Terrain *t, const CellRange &r, const float centre[3], float radius) {
  CellHeights h = cell_heights(t, r);
  return h.any && above_top(r, t->cell_size, h.top, fabsf(h.top), centre, radius);
}

void wheel_centre(const WheelState *wheel, float centre[3]) {
  const dReal *w = dBodyGetPosition(wheel->body);
  for (int i = 0; i < 3; i++) centre[i] = (float)w[i];
}

void wheel_axis(const WheelState *wheel, float axis[3]) {
  const dReal *w = dBodyGetPosition(wheel->body);
  dVector3 a;
  dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], a);
  for (int i = 0; i < 3; i++) axis[i] = (float)(a[i] - w[i]);
}

void wheel_frame(const WheelState *wheel, float centre[3], float axis[3]) {
  wheel_centre(wheel, centre);
  wheel_axis(wheel, axis);
}

void bike_pose(const RiderRecord *bike, int body, float pos[3], float rot[9]) {
  body_pose_floats(bike->bodies[body], pos, rot);
}

float chassis_speed2(const RiderRecord *bike) {
  const dReal *v = dBodyGetLinearVel(bike->bodies[BODY_CHASSIS]);
  return (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

void contact_softness(float k, float c, dReal *erp, dReal *cfm) {
  double hk = SIM_DT * k;
  double sum = hk + c;
  if (!(sum > 0)) {  // no spring and no damper: as stiff as the library allows
    *erp = 1;
    *cfm = 0;
    return;
  }
  *erp = hk / sum;
  *cfm = 1 / sum;
}

void body_pose_floats(dBodyID body, float pos[3], float rot[9]) {
  const dReal *p = dBodyGetPosition(body);
  const dReal *r = dBodyGetRotation(body);
  for (int i = 0; i < 3; i++) {
    pos[i] = (float)p[i];
    for (int k = 0; k < 3; k++) rot[i * 3 + k] = (float)r[i * 4 + k];
  }
}

int collide_sphere_pair(const ShapeSphere *a, dBodyID body_a, const ShapeSphere *b, dBodyID body_b, int mode,
                        ContactRecord *out) {
  float d[3] = {b->centre[0] - a->centre[0], b->centre[1] - a->centre[1], b->centre[2] - a->centre[2]};
  float reach = a->radius + b->radius;
  float d2 = dot3(d, d);
  if (!(d2 < reach * reach)) return 0;
  if (!body_a && !body_b) return 1;
  float dist = sqrtf(d2);
  float n[3] = {0, 1, 0};  // concentric spheres: push straight up
  if (dist > 0) {
    n[0] = d[0] / dist;
    n[1] = d[1] / dist;
    n[2] = d[2] / dist;
  }
  float depth = reach - dist;
  float along = a->radius - depth / 2;
  float point[3] = {a->centre[0] + n[0] * along, a->centre[1] + n[1] * along, a->centre[2] + n[2] * along};
  if (out) {
    memcpy(out->point, point, sizeof point);
    point_velocity(body_a, point, out->velocity);
    memcpy(out->normal, n, sizeof n);
    out->depth = depth;
    memset(&out->feedback, 0, sizeof out->feedback);
  }
  if (mode == COLLIDE_TEST_ONLY) return 1;
  float mu = fminf(a->friction, b->friction);
  float k = fminf(a->stiffness, b->stiffness);
  float c = fminf(a->damping, b->damping);
  if (mode == COLLIDE_JOINT) {
    make_contact(CONTACT_MODE, mu, k, c, point, n, depth, body_b, body_a);
    return 1;
  }
  float va[3], vb[3];
  point_velocity(body_a, point, va);
  point_velocity(body_b, point, vb);
  float rel[3] = {va[0] - vb[0], va[1] - vb[1], va[2] - vb[2]};
  float f = depth * k + dot3(rel, n) * c;
  f = f < -1000 ? -1000 : (f > 1000 ? 1000 : f);
  if (body_b && dBodyIsEnabled(body_b))
    dBodyAddForceAtPos(body_b, f * n[0], f * n[1], f * n[2], point[0], point[1], point[2]);
  if (body_a && dBodyIsEnabled(body_a))
    dBodyAddForceAtPos(body_a, -f * n[0], -f * n[1], -f * n[2], point[0], point[1], point[2]);
  return 1;
}

namespace {

// The two shapes' bounds overlap.
inline bool shapes_in_reach(const CollisionShape *a, const float pos_a[3], const CollisionShape *b,
                            const float pos_b[3]) {
  float d[3] = {pos_b[0] - pos_a[0], pos_b[1] - pos_a[1], pos_b[2] - pos_a[2]};
  float reach = a->bounding_radius + b->bounding_radius;
  return dot3(d, d) < reach * reach;
}

// The spheres of two shapes whose bounds overlap, kept out of line: the
// part loops of the bike pairs call collide_shape_shape many times a step,
// mostly for bounds far apart, and it inlines there as its bound test.
__attribute__((noinline)) int posed_shapes_meet(CollisionShape *a, dBodyID body_a, const float pos_a[3],
                                                const float rot_a[9], CollisionShape *b, dBodyID body_b,
                                                const float pos_b[3], const float rot_b[9], int mode) {
  shape_pose(a, pos_a, rot_a);
  shape_pose(b, pos_b, rot_b);
  // Every sphere of a posed b lies within b's bound of its centre, so a
  // sphere of a farther from that centre than its own radius and the bound
  // meets none of them. The margin covers the rounding of the posed centres
  // and of the pair distances. A shape that keeps its own frame is not
  // posed about pos_b and has every pair measured.
  bool posed = b->master != nullptr;
  float margin = 0.001f + b->bounding_radius * 0.001f;
  int hit = 0;
  for (int i = 0; i < a->sphere_count; i++) {
    const ShapeSphere *s = &a->spheres[i];
    float e[3] = {s->centre[0] - pos_b[0], s->centre[1] - pos_b[1], s->centre[2] - pos_b[2]};
    float limit = s->radius + b->bounding_radius + margin;
    if (posed && dot3(e, e) > limit * limit) continue;
    for (int j = 0; j < b->sphere_count; j++)
      hit |= collide_sphere_pair(s, body_a, &b->spheres[j], body_b, mode, nullptr);
  }
  return hit;
}

}  // namespace

int collide_shape_shape(CollisionShape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9],
                        CollisionShape *b, dBodyID body_b, const float pos_b[3], const float rot_b[9], int mode) {
  if (!shapes_in_reach(a, pos_a, b, pos_b)) return 0;
  return posed_shapes_meet(a, body_a, pos_a, rot_a, b, body_b, pos_b, rot_b, mode);
}

int collide_shape_wheel(CollisionShape *shape, dBodyID body, const float pos[3], const float rot[9], WheelState *wheel,
                        int mode) {
  float w[3], axis[3];
  wheel_centre(wheel, w);
  float R = wheel->ring_radius, r = wheel->tube_radius;
  float d[3] = {w[0] - pos[0], w[1] - pos[1], w[2] - pos[2]};
  float reach = R + r + shape->bounding_radius;
  if (!(dot3(d, d) < reach * reach)) return 0;
  // Most shapes are out of reach; only the rest need the axle direction.
  wheel_axis(wheel, axis);
  float axis2 = dot3(axis, axis);
  if (!(axis2 > 0)) return 0;
  shape_pose(shape, pos, rot);
  ContactRecord kept, hit_record;
  kept.depth = 0;
  int hit = 0;
  for (int i = 0; i < shape->sphere_count; i++) {
    const ShapeSphere *s = &shape->spheres[i];
    float q[3] = {s->centre[0] - w[0], s->centre[1] - w[1], s->centre[2] - w[2]};
    float along = dot3(q, axis) / axis2;
    float p[3] = {q[0] - axis[0] * along, q[1] - axis[1] * along, q[2] - axis[2] * along};
    // A sphere on the axis line has no nearest tyre point; any will do, so
    // try fixed directions until one is not along the axis.
    for (int k = 1; dot3(p, p) < R * 0.000001f && k < 8; k++) {
      float t[3] = {(k & 1) ? R : 0, (k & 2) ? R : 0, (k & 4) ? R : 0};
      float ta = dot3(t, axis) / axis2;
      for (int m = 0; m < 3; m++) p[m] = t[m] - axis[m] * ta;
    }
    float pl = sqrtf(dot3(p, p));
    if (!(pl > 0)) continue;
    ShapeSphere tyre = {{w[0] + p[0] * R / pl, w[1] + p[1] * R / pl, w[2] + p[2] * R / pl}, r, 1.0f, 25000, 2500};
    if (collide_sphere_pair(&tyre, wheel->body, s, body, mode, &hit_record)) {
      hit = 1;
      if (hit_record.depth > kept.depth) kept = hit_record;
    }
  }
  if (kept.depth > 0 && wheel->contact.depth <= 0) wheel->contact = kept;
  return hit;
}

int collide_sphere_terrain(const Terrain *terrain, const float centre[3], float radius, float point[3], float normal[3],
                           float *depth) {
  CellRange range;
  if (!cell_range(terrain, centre, radius, &range)) return 0;
  if (above_cells(terrain, range, centre, radius)) return 0;
  float best = 0;
  float tri[2][3][3];
  for (int j = range.j0; j <= range.j1; j++)
    for (int i = range.i0; i <= range.i1; i++) {
      cell_triangles(terrain, i, j, tri[0], tri[1]);
      for (int t = 0; t < 2; t++) {
        if (collide_sphere_triangle_out_of_reach(centre, radius, tri[t])) continue;
        float p[3], n[3];
        float dd = collide_sphere_triangle(p, n, centre, radius, tri[t]);
        if (dd > best) {
          best = dd;
          memcpy(point, p, sizeof p);
          memcpy(normal, n, sizeof n);
        }
      }
    }
  if (!(best > 0)) return 0;
  fix_ground_normal(normal);
  *depth = best;
  return 1;
}

namespace {

// The sphere search of collide_shape_terrain from sphere first on: each
// sphere that reaches the ground goes to found(sphere, point, normal, depth)
// in sphere order, which returns false to end the search after it. Returns
// the sphere to go on from, sphere_count once every sphere was searched.
template <typename Found>
int shape_terrain_search(CollisionShape *shape, const float pos[3], const float rot[9], const Terrain *terrain,
                         int first, Found &&found) {
  // Most parts ride well clear of the ground: one test of the whole shape's
  // bound then stands for all its spheres. The bound is widened by a little
  // more than the rounding of the posed centres, so each sphere's cells lie
  // inside the bound's.
  float bound = shape->bounding_radius * 1.001f + 0.001f;
  CellRange range;
  if (!cell_range(terrain, pos, bound, &range)) return shape->sphere_count;
  CellHeights heights = cell_heights(terrain, range);
  if (heights.any && above_top(range, terrain->cell_size, heights.top, fabsf(heights.top), pos, bound))
    return shape->sphere_count;
  shape_pose(shape, pos, rot);
  // A sphere whose cells lie among the bound's has no higher vertex than
  // the bound's top, nor a larger size than the bound's cells and heights
  // give: over that top by that margin, its own test of its cells would
  // find it above them too.
  float height = fabsf(heights.top) > fabsf(heights.bottom) ? fabsf(heights.top) : fabsf(heights.bottom);
  float low[2] = {pos[0] - bound, pos[2] - bound}, high[2] = {pos[0] + bound, pos[2] + bound};
  for (int i = first; i < shape->sphere_count; i++) {
    const ShapeSphere *s = &shape->spheres[i];
    const float *c = s->centre;
    bool inside = c[0] - s->radius >= low[0] && c[0] + s->radius <= high[0] && c[2] - s->radius >= low[1] &&
                  c[2] + s->radius <= high[1];
    if (heights.any && inside && above_top(range, terrain->cell_size, heights.top, height, c, s->radius)) continue;
    float p[3], n[3], depth;
    if (!collide_sphere_terrain(terrain, c, s->radius, p, n, &depth)) continue;
    if (!found(*s, p, n, depth)) return i + 1;
  }
  return shape->sphere_count;
}

void make_part_ground_contact(float friction, const float point[3], const float normal[3], float depth, dBodyID body) {
  make_contact(CONTACT_MODE, friction, 2500, 250, point, normal, depth, body, nullptr);
}

}  // namespace

int collide_shape_terrain(CollisionShape *shape, dBodyID body, const float pos[3], const float rot[9],
                          const Terrain *terrain) {
  int hit = 0;
  shape_terrain_search(shape, pos, rot, terrain, 0,
                       [&](const ShapeSphere &s, const float p[3], const float n[3], float depth) {
                         hit = 1;
                         if (body) make_part_ground_contact(s.friction, p, n, depth, body);
                         return true;
                       });
  return hit;
}

int collide_sphere_contact(const Terrain *terrain, const float centre[3], float radius, float mu, dBodyID body) {
  float p[3], n[3], depth;
  if (!collide_sphere_terrain(terrain, centre, radius, p, n, &depth)) return 0;
  if (body) make_part_ground_contact(mu, p, n, depth, body);
  return 1;
}

int collide_sphere_contact_fdir(const Terrain *terrain, const float centre[3], float radius, float mu, float mu2,
                                const float direction[3], dBodyID body) {
  float p[3], n[3], depth;
  if (!collide_sphere_terrain(terrain, centre, radius, p, n, &depth)) return 0;
  if (!body) return 1;
  float f[3];
  cross3(f, n, direction);
  float f2 = dot3(f, f);
  if (f2 > 0 && std::isfinite(f2)) {
    float fl = sqrtf(f2);
    float fdir[3] = {f[0] / fl, f[1] / fl, f[2] / fl};
    make_contact_fdir(CONTACT_MODE | dContactFDir1 | dContactMu2, mu, mu2, fdir, 2500, 250, p, n, depth, body, nullptr);
  } else {
    make_contact(CONTACT_MODE, mu, 2500, 250, p, n, depth, body, nullptr);
  }
  return 1;
}

namespace {

// The float next below a positive one, as nextafterf toward 0 gives it,
// without the library call.
float float_below(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) - 1); }

// The cell under the ring's lowest point, and which of its two triangles
// lies under it: the tyre's deepest contact is most often there. Only an
// order to measure in; a poor guess costs time, never a contact.
struct FirstTriangle {
  int i, j, t;
};

FirstTriangle triangle_under_ring(const Terrain *t, const CellRange &r, const float centre[3], const float axis[3],
                                  float ring_radius) {
  // Straight down, less its part along the axis, points at the lowest point.
  float aa = dot3(axis, axis);
  float down[3] = {axis[1] * axis[0] / aa, axis[1] * axis[1] / aa - 1, axis[1] * axis[2] / aa};
  float dl = length3(down);
  float s = dl > 0 ? ring_radius / dl : 0;
  float u = (centre[0] + down[0] * s) / t->cell_size, v = (centre[2] + down[2] * s) / t->cell_size;
  float fi = floorf(clampf(u, (float)r.i0, (float)r.i1)), fj = floorf(clampf(v, (float)r.j0, (float)r.j1));
  FirstTriangle first = {(int)fi, (int)fj, 0};
  float du = u - fi, dv = v - fj;
  // As cell_triangles splits the cell.
  bool second = ((first.i ^ first.j) & 1) == 0 ? du > dv : du + dv > 1;
  first.t = second ? 1 : 0;
  return first;
}

}  // namespace

namespace {

// Where a tyre's cells lie seen from above. A triangle the tyre reaches
// deeper than 0 has a point within the tyre's reach of the ring's centre,
// or lies straight under it (the whole ring sunk under the face): the
// point the full test measures from, a corner, an edge point or the
// crossing of the ring with the face, lies on the triangle, and the one it
// measures to lies on the ring's disc. A triangle whose shadow on the
// ground lies farther from the centre's than the reach, and a margin over
// the tests' roundings, is out of reach whatever the slope: no cell of it
// need be fetched or measured.
struct TyreShadow {
  float x, z, cell, limit, limit2;

  TyreShadow(const Terrain *t, const CellRange &r, const CellHeights &h, const float centre[3], float reach) {
    x = centre[0];
    z = centre[2];
    cell = t->cell_size;
    // The size of every coordinate a triangle of the cells has, and the
    // centre's: at least what the triangle tests' own margins take.
    float largest = fabsf(h.top) > fabsf(h.bottom) ? fabsf(h.top) : fabsf(h.bottom);
    const float sides[4] = {(float)r.i0 * cell, (float)(r.i1 + 1) * cell, (float)r.j0 * cell, (float)(r.j1 + 1) * cell};
    for (float v : sides)
      if (fabsf(v) > largest) largest = fabsf(v);
    for (int k = 0; k < 3; k++)
      if (fabsf(centre[k]) > largest) largest = fabsf(centre[k]);
    limit = reach + 2 * (reach + largest) * 0.0000152587890625f;
    limit2 = limit * limit;
  }

  // The cell's square, both its triangles' shadow, is out of reach.
  bool cell_apart(int i, int j) const {
    float u = x - (float)i * cell, v = z - (float)j * cell;
    float gu = u < 0 ? -u : (u > cell ? u - cell : 0), gv = v < 0 ? -v : (v > cell ? v - cell : 0);
    return gu * gu + gv * gv > limit2;
  }

  // The half of the square beyond the diagonal cell_triangles splits it
  // along is out of reach: the centre lies farther than the limit on the
  // other side of the diagonal's line.
  bool triangle_apart(int i, int j, int t) const {
    float u = x - (float)i * cell, v = z - (float)j * cell;
    bool rising = ((i ^ j) & 1) == 0;
    // How far past the diagonal, times the square root of 2.
    float past = rising ? (t == 0 ? u - v : v - u) : (t == 0 ? u + v - cell : cell - u - v);
    return past > 0 && past * past > 2 * limit2;
  }
};

}  // namespace

int collide_wheel_terrain_deepest(const Terrain *terrain, const WheelState *wheel, float point[3], float normal[3],
                                  float *depth) {
  float w[3], axis[3];
  wheel_frame(wheel, w, axis);
  if (!(dot3(axis, axis) > 0)) return 0;
  float reach = wheel->ring_radius + wheel->tube_radius;
  CellRange range;
  if (!cell_range(terrain, w, reach, &range)) return 0;
  // A wheel in the air: the tyre lies inside the sphere of its full reach,
  // and every point the tyre tests measure to lies on its disc, inside it.
  CellHeights heights = cell_heights(terrain, range);
  if (heights.any && above_top(range, terrain->cell_size, heights.top, fabsf(heights.top), w, reach)) return 0;
  // The shadow needs the heights' size; without heights every triangle is
  // measured.
  bool shadowed = heights.any;
  TyreShadow shadow(terrain, range, heights, w, reach);
  // The search keeps the first of the deepest triangles in row order. The
  // triangle under the ring is measured before the rest, so that its depth
  // rejects the others early; a triangle ahead of it in row order then wins
  // a tie, so for those the rejections and the circle distance are asked
  // to find depths of at least the deepest, not only over it.
  FirstTriangle first = triangle_under_ring(terrain, range, w, axis, wheel->ring_radius);
  int columns = range.i1 - range.i0 + 1;
  int first_index = ((first.j - range.j0) * columns + (first.i - range.i0)) * 2 + first.t;
  float best = 0;
  int best_index = -1;
  float tri[2][3][3];
  auto measure = [&](int index, const float triangle[3][3], bool first_measured) {
    bool wins_tie = best_index >= 0 && index < best_index;
    float beyond = wins_tie ? float_below(best) : best;
    // A triangle no deeper than the deepest so far changes nothing. The
    // first, most often in contact, is measured outright: the rejection
    // would only cost it time.
    if (!first_measured &&
        collide_wheel_triangle_out_of_reach(w, axis, wheel->ring_radius, wheel->tube_radius, beyond, triangle))
      return;
    float p[3], n[3];
    float dd = collide_wheel_triangle_beyond(p, n, w, axis, wheel->ring_radius, wheel->tube_radius, beyond, triangle);
    if (dd > best || (wins_tie && dd == best)) {
      best = dd;
      best_index = index;
      memcpy(point, p, sizeof p);
      memcpy(normal, n, sizeof n);
    }
  };
  auto apart = [&](int i, int j, int t) { return shadowed && shadow.triangle_apart(i, j, t); };
  if (!(shadowed && shadow.cell_apart(first.i, first.j)) && !apart(first.i, first.j, first.t)) {
    cell_triangles(terrain, first.i, first.j, tri[0], tri[1]);
    measure(first_index, tri[first.t], true);
  }
  for (int j = range.j0; j <= range.j1; j++)
    for (int i = range.i0; i <= range.i1; i++) {
      if (shadowed && shadow.cell_apart(i, j)) continue;
      int index = ((j - range.j0) * columns + (i - range.i0)) * 2;
      bool skip[2];
      for (int t = 0; t < 2; t++) skip[t] = index + t == first_index || apart(i, j, t);
      if (skip[0] && skip[1]) continue;
      cell_triangles(terrain, i, j, tri[0], tri[1]);
      for (int t = 0; t < 2; t++)
        if (!skip[t]) measure(index + t, tri[t], false);
    }
  if (!(best > 0)) return 0;
  fix_ground_normal(normal);
  *depth = best;
  return 1;
}

int collide_wheel_terrain_first(const Terrain *terrain, const WheelState *wheel, float point[3], float normal[3],
                                float *depth) {
  float w[3], axis[3];
  wheel_frame(wheel, w, axis);
  if (!(dot3(axis, axis) > 0)) return 0;
  CellRange range;
  if (!cell_range(terrain, w, wheel->ring_radius + wheel->tube_radius, &range)) return 0;
  int rows = range.j1 - range.j0 + 1, columns = range.i1 - range.i0 + 1;
  // Middle outward: m, m + 1, m - 1, m + 2, ...
  auto middle_out = [](int k, int n) {
    int m = (n - 1) / 2;
    return (k & 1) ? m + 1 + k / 2 : m - k / 2;
  };
  float tri[2][3][3];
  for (int kr = 0; kr < rows; kr++) {
    int j = range.j0 + middle_out(kr, rows);
    for (int kc = 0; kc < columns; kc++) {
      int i = range.i0 + middle_out(kc, columns);
      cell_triangles(terrain, i, j, tri[0], tri[1]);
      for (int t = 0; t < 2; t++) {
        float dd = collide_wheel_triangle_simple(point, normal, w, axis, wheel->ring_radius, wheel->tube_radius,
                                                 tri[t]);
        if (dd > 0) {
          fix_ground_normal(normal);
          *depth = dd;
          return 1;
        }
      }
    }
  }
  return 0;
}

void collide_tyre_softness(float depth, float tube_radius, float *k, float *c) {
  // A shallow tyre is soft and stiffens with the cube of its compression.
  float m = depth / tube_radius;
  if (!(m < 1)) m = 1;
  if (!(m > 0)) m = 0;
  float m3 = m * m * m;
  *k = 1000 + 24000 * m3;
  *c = 200 + 2300 * m3;
}

int collide_tyre_friction_direction(const float normal[3], const float velocity[3], const float axle[3], float out[3]) {
  float f[3];
  cross3(f, normal, velocity);
  // A contact point that hardly moves takes the rolling direction.
  if (dot3(f, f) < 1.0f / 1024) cross3(f, normal, axle);
  float f2 = dot3(f, f);
  if (!(f2 > 0) || !std::isfinite(f2)) return 0;
  float fl = sqrtf(f2);
  for (int i = 0; i < 3; i++) out[i] = f[i] / fl;
  return 1;
}

void collide_wheel_ground_find(const Terrain *terrain, const WheelState *wheel, float friction_scale,
                               WheelGroundHit *out) {
  out->hit = collide_wheel_terrain_deepest(terrain, wheel, out->point, out->normal, &out->depth);
  if (!out->hit) return;
  const float *point = out->point, *n = out->normal;
  float depth = out->depth;
  point_velocity(wheel->body, point, out->velocity);
  int g = terrain_ground_type_at(terrain, point[0], point[2]);
  out->mu = terrain_friction(terrain, g, out->velocity) * friction_scale;

  collide_tyre_softness(depth, wheel->tube_radius, &out->k, &out->damping);
  float m = depth / wheel->tube_radius;
  if (m > 1) m = 1;
  dVector3 a;
  dBodyVectorToWorld(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], a);
  float axle[3] = {(float)a[0], (float)a[1], (float)a[2]};
  out->mode = CONTACT_MODE;
  if (collide_tyre_friction_direction(n, out->velocity, axle, out->fdir)) out->mode |= dContactFDir1;

  // Rolling resistance fades linearly below 1 ft/s of sliding.
  const dReal *v = dBodyGetLinearVel(wheel->body);
  float vf[3] = {(float)v[0], (float)v[1], (float)v[2]};
  float vn = dot3(vf, n);
  float u[3] = {vf[0] - vn * n[0], vf[1] - vn * n[1], vf[2] - vn * n[2]};
  float s = sqrtf(dot3(u, u));
  RollResist rr = terrain_roll_resist(terrain, g, s);
  float magnitude = rr.a + (rr.b - rr.a) * m;
  float scale = s > 1 ? magnitude / s : magnitude;
  out->rolls = std::isfinite(scale);
  for (int i = 0; i < 3; i++) out->roll[i] = -u[i] * scale;
}

int collide_wheel_ground(const Terrain *terrain, WheelState *wheel, float friction_scale) {
  WheelGroundHit found;
  collide_wheel_ground_find(terrain, wheel, friction_scale, &found);
  return collide_wheel_ground_found(wheel, &found);
}

int collide_wheel_ground_found(WheelState *wheel, const WheelGroundHit *found) {
  ContactRecord *c = &wheel->contact;
  if (!found->hit) {
    c->depth = 0;
    return 0;
  }
  memcpy(c->point, found->point, sizeof c->point);
  memcpy(c->velocity, found->velocity, sizeof c->velocity);
  memcpy(c->normal, found->normal, sizeof c->normal);
  c->depth = found->depth;
  const float *fdir = (found->mode & dContactFDir1) ? found->fdir : nullptr;
  dJointID joint = make_contact_fdir(found->mode, found->mu, 0, fdir, found->k, found->damping, found->point,
                                     found->normal, found->depth, wheel->body, nullptr);
  dJointSetFeedback(joint, &c->feedback);
  if (found->rolls) dBodyAddForce(wheel->body, found->roll[0], found->roll[1], found->roll[2]);
  return 1;
}

void bike_find_wheel_ground(const RiderRecord *bike, WheelGroundHit out[2]) {
  float scale = 1;
  if (bike->options & OPTION_ARCADE) {
    float lean = fabsf(bike_lean_angle(bike->bodies[BODY_CHASSIS]));
    float t = 4 * lean / (float)PI;
    scale = 1 - 0.375f * (t < 0 ? 0 : (t > 1 ? 1 : t));
  }
  collide_wheel_ground_find(terrain, &bike->front, scale, &out[0]);
  collide_wheel_ground_find(terrain, &bike->rear, scale, &out[1]);
}

namespace {

struct ShapedPart {
  CollisionShape *shape;
  int body;
};

// The parts tested against another shape, wheels aside, in test order; the
// order their ground contacts are made in too.
void shaped_parts(const RiderRecord *bike, ShapedPart out[BIKE_GROUND_PARTS]) {
  out[0] = {bike->frame_shape, BODY_CHASSIS};
  out[1] = {bike->fork_upper_shape, BODY_STEERING};
  out[2] = {bike->fork_lower_shape, BODY_FORK_LOWER};
  out[3] = {bike->swingarm_shape, BODY_SWINGARM};
  out[4] = {bike->rider_shape, BODY_RIDER};
}

const int kFramePart = 0, kRiderPart = 4;

// The parts' ground search from a part's sphere on, until every part is
// searched or the hits are full; notes where it stopped.
void find_part_ground(const RiderRecord *bike, BikeGround *ground, int part, int sphere) {
  ShapedPart parts[BIKE_GROUND_PARTS];
  shaped_parts(bike, parts);
  for (; part < BIKE_GROUND_PARTS; part++, sphere = 0) {
    CollisionShape *shape = parts[part].shape;
    if (!shape) continue;
    if (ground->hit_count == BIKE_GROUND_HITS) break;
    float pos[3], rot[9];
    bike_pose(bike, parts[part].body, pos, rot);
    sphere = shape_terrain_search(shape, pos, rot, terrain, sphere,
                                  [&](const ShapeSphere &s, const float p[3], const float n[3], float depth) {
                                    PartGroundHit *hit = &ground->hits[ground->hit_count++];
                                    memcpy(hit->point, p, sizeof hit->point);
                                    memcpy(hit->normal, n, sizeof hit->normal);
                                    hit->depth = depth;
                                    hit->friction = s.friction;
                                    hit->part = part;
                                    return ground->hit_count < BIKE_GROUND_HITS;
                                  });
    if (sphere < shape->sphere_count) break;
  }
  ground->next_part = part;
  ground->next_sphere = sphere;
}

// The field ends in four walls standing on its sides, as high as the sky:
// no bank or gravel stops a bike at 140 ft/s, and past the edge there is
// nothing to ride on. Every body of a bike, the rider's (thrown off or not)
// and both wheels meet them. A body closing on a wall meets it a step
// early: its contact lets it come only as far as the wall in the step, so
// no speed carries a part through between two steps.
const float kWallFriction = 0;
// Stiff against the rider's weight: a wall is not a tyre.
const float kWallStiffness = 2.56e6f, kWallDamping = 8e4f;
// A part this near a wall it is not closing on keeps its contact too, so
// one resting against it doesn't chatter on and off.
const float kWallMargin = 0.05f;
const float kWallMostDepth = 0.25f;

// The side of the field a wall stands on: the axis across it (0 x, 2 z) and
// whether the field lies below (+1) or above (-1) it on that axis.
struct FieldWall {
  int axis;
  float outward;
};
const FieldWall kFieldWalls[4] = {{0, -1}, {0, 1}, {2, -1}, {2, 1}};

// How far past the wall a point lies (negative inside the field).
float past_wall(const FieldWall &wall, float extent, const float p[3]) {
  return wall.outward > 0 ? p[wall.axis] - extent : -p[wall.axis];
}

// The point of a body's collision geometry farthest out toward a wall.
struct WallReach {
  float point[3];
  float past;
};

// A tyre's farthest point: the ring's toward the wall, then the tube's.
WallReach wheel_wall_reach(const WheelState *wheel, const FieldWall &wall, float extent) {
  float centre[3], axis[3];
  wheel_frame(wheel, centre, axis);
  float length = length3(axis);
  float toward[3] = {0, 0, 0};
  toward[wall.axis] = wall.outward;
  if (length > 0) {
    // The wall's direction laid into the wheel's plane.
    float along = axis[wall.axis] * wall.outward / (length * length);
    for (int r = 0; r < 3; r++) toward[r] -= along * axis[r];
    float in_plane = length3(toward);
    if (in_plane > 1e-6f) {
      for (int r = 0; r < 3; r++) centre[r] += wheel->ring_radius * toward[r] / in_plane;
    }
  }
  centre[wall.axis] += wall.outward * wheel->tube_radius;
  return {{centre[0], centre[1], centre[2]}, past_wall(wall, extent, centre)};
}

// Meets one body with the wall when its reach is at the wall or will be
// by the end of the step; 1 when it does.
int meet_field_wall(dBodyID body, const WallReach &reach, const FieldWall &wall) {
  float v[3];
  point_velocity(body, reach.point, v);
  float closing = v[wall.axis] * wall.outward;
  float gap = -reach.past;
  if (!(gap < fmaxf(closing, 0) * (float)SIM_DT + kWallMargin)) return 0;
  float normal[3] = {0, 0, 0};
  normal[wall.axis] = -wall.outward;
  // A part found deep past a wall (set down there, not driven) is led
  // back in at a walking pace rather than thrown.
  dContact contact = contact_of(CONTACT_MODE, kWallFriction, 0, nullptr, kWallStiffness, kWallDamping, reach.point,
                                normal, fminf(reach.past, kWallMostDepth));
  if (gap > 0) {
    // Still short of the wall: it may close the gap in this step, no more.
    contact.surface.mode |= dContactMotionN;
    contact.surface.motionN = -gap / SIM_DT;
  }
  attach_contact(contact, body, nullptr);
  return 1;
}

// How far a body's geometry reaches from its position, and how far any of
// it can move in a step: nearer a wall than that it is measured.
float body_step_reach(dBodyID body, float radius) {
  const dReal *v = dBodyGetLinearVel(body), *w = dBodyGetAngularVel(body);
  double speed = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) + radius * sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  return radius + (float)(speed * SIM_DT) + kWallMargin;
}

// Every sphere of a part meets the wall on its own: held at its farthest
// one alone, a tumbling rider turned the rest through.
int part_meets_field_walls(dBodyID body, const CollisionShape *shape, float extent) {
  float pos[3], rot[9];
  body_pose_floats(body, pos, rot);
  const float reach_out = body_step_reach(body, shape->bounding_radius);
  const CollisionShape *master = shape->master ? shape->master : shape;
  int met = 0;
  for (const FieldWall &wall : kFieldWalls) {
    if (past_wall(wall, extent, pos) < -reach_out) continue;
    for (int i = 0; i < master->sphere_count; i++) {
      const ShapeSphere *s = &master->spheres[i];
      WallReach reach;
      for (int r = 0; r < 3; r++)
        reach.point[r] = rot[r * 3] * s->centre[0] + rot[r * 3 + 1] * s->centre[1] + rot[r * 3 + 2] * s->centre[2] +
                         pos[r];
      reach.point[wall.axis] += wall.outward * s->radius;
      reach.past = past_wall(wall, extent, reach.point);
      met |= meet_field_wall(body, reach, wall);
    }
  }
  return met;
}

int wheel_meets_field_walls(const WheelState *wheel, float extent) {
  float pos[3];
  wheel_centre(wheel, pos);
  const float reach_out = body_step_reach(wheel->body, wheel->ring_radius + wheel->tube_radius);
  int met = 0;
  for (const FieldWall &wall : kFieldWalls) {
    if (past_wall(wall, extent, pos) >= -reach_out)
      met |= meet_field_wall(wheel->body, wheel_wall_reach(wheel, wall, extent), wall);
  }
  return met;
}

void collide_field_walls(RiderRecord *bike, const Terrain *t) {
  bike->at_field_wall = 0;
  const float extent = t->extent;
  if (!(extent > 0)) return;  // no field loaded
  const WheelState *wheels[2] = {&bike->front, &bike->rear};
  for (const WheelState *wheel : wheels)
    if (wheel->body) bike->at_field_wall |= wheel_meets_field_walls(wheel, extent);
  ShapedPart parts[BIKE_GROUND_PARTS];
  shaped_parts(bike, parts);
  for (const ShapedPart &part : parts) {
    if (part.shape && part.shape->sphere_count > 0)
      bike->at_field_wall |= part_meets_field_walls(bike->bodies[part.body], part.shape, extent);
  }
}

}  // namespace

void bike_find_ground(const RiderRecord *bike, BikeGround *out) {
  bike_find_wheel_ground(bike, out->wheels);
  out->hit_count = 0;
  find_part_ground(bike, out, 0, 0);
}

int bike_collide_terrain(RiderRecord *bike) {
  BikeGround ground;
  bike_find_ground(bike, &ground);
  return bike_collide_terrain_found(bike, &ground);
}

int bike_collide_terrain_found(RiderRecord *bike, BikeGround *ground) {
  int contact = collide_wheel_ground_found(&bike->front, &ground->wheels[0]);
  contact |= collide_wheel_ground_found(&bike->rear, &ground->wheels[1]);
  ShapedPart parts[BIKE_GROUND_PARTS];
  shaped_parts(bike, parts);
  int touched = 0;
  for (;;) {
    for (int k = 0; k < ground->hit_count; k++) {
      const PartGroundHit *hit = &ground->hits[k];
      make_part_ground_contact(hit->friction, hit->point, hit->normal, hit->depth, bike->bodies[parts[hit->part].body]);
      touched |= 1 << hit->part;
    }
    if (ground->next_part == BIKE_GROUND_PARTS) break;
    // A search that filled its hits goes on where it stopped: no contact
    // made since moved a body.
    ground->hit_count = 0;
    find_part_ground(bike, ground, ground->next_part, ground->next_sphere);
  }
  if (touched & (1 << kFramePart)) contact = 1;
  int part_contact = (touched & ~(1 << kFramePart)) != 0;
  if (touched & (1 << kRiderPart)) {
    dBodyID body = bike->bodies[BODY_RIDER];
    float pos[3], rot[9];
    bike_pose(bike, BODY_RIDER, pos, rot);
    const dReal *v = dBodyGetLinearVel(body);
    double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // rot[4] is the y component of the rider's up axis.
    if (rot[4] < 0 && v2 > 25 && bike->crash_timer < 1 && !(bike->roll_hold < 0)) bike_eject_rider(bike);
  }
  if (part_contact && bike->mishap == 0) bike->mishap = 1;
  // The walls hold the bike but are not ground: the callers that lift a
  // bike until nothing touches it lift it clear of the ground alone.
  collide_field_walls(bike, terrain);
  return contact | part_contact;
}

int bike_collide_skip(RiderRecord *) { return 0; }

namespace {

void pose_parts(RiderRecord *bike, BikePartPoses *poses) {
  ShapedPart parts[5];
  shaped_parts(bike, parts);
  for (const auto &part : parts)
    if (part.shape) bike_pose(bike, part.body, poses->pos[part.body], poses->rot[part.body]);
}

int parts_with_shape(RiderRecord *bike, const BikePartPoses *poses, CollisionShape *shape, dBodyID body,
                     const float pos[3], const float rot[9], int mode, int soft) {
  int soft_mode = soft ? COLLIDE_TEST_ONLY : mode;
  int bits = 0;
  if (bike->front_wheel_shape && collide_shape_wheel(shape, body, pos, rot, &bike->front, soft_mode))
    bits |= PART_FRONT_WHEEL;
  if (bike->rear_wheel_shape && collide_shape_wheel(shape, body, pos, rot, &bike->rear, mode)) bits |= PART_REAR_WHEEL;
  ShapedPart parts[5];
  shaped_parts(bike, parts);
  const int modes[5] = {mode, soft_mode, soft_mode, mode, mode};
  const int part_bits[5] = {PART_FRAME, PART_FORK_UPPER, PART_FORK_LOWER, PART_SWINGARM, PART_RIDER};
  for (int i = 0; i < 5; i++) {
    if (!parts[i].shape) continue;
    int b = parts[i].body;
    if (collide_shape_shape(parts[i].shape, bike->bodies[b], poses->pos[b], poses->rot[b], shape, body, pos, rot,
                            modes[i]))
      bits |= part_bits[i];
  }
  return bits;
}

}  // namespace

int bike_collide_parts_with_shape(RiderRecord *bike, CollisionShape *shape, dBodyID body, const float pos[3],
                                  const float rot[9], int mode, int soft) {
  BikePartPoses poses;
  pose_parts(bike, &poses);
  return parts_with_shape(bike, &poses, shape, body, pos, rot, mode, soft);
}

namespace {

// The poses of every part of the bike, wheels too, taken once per reach.
const BikePartPoses *reach_poses(RiderRecord *bike, BikeReach *reach) {
  if (!reach->posed) {
    ShapedPart parts[7];
    shaped_parts(bike, parts);
    parts[5] = {bike->front_wheel_shape, BODY_FRONT_WHEEL};
    parts[6] = {bike->rear_wheel_shape, BODY_REAR_WHEEL};
    for (const auto &part : parts)
      if (part.shape) bike_pose(bike, part.body, reach->poses.pos[part.body], reach->poses.rot[part.body]);
    reach->posed = 1;
  }
  return &reach->poses;
}

}  // namespace

int bike_collide_object(RiderRecord *bike, BikeReach *reach, CollisionShape *shape, dBodyID body, const float pos[3],
                        const float rot[9]) {
  int bits = parts_with_shape(bike, reach_poses(bike, reach), shape, body, pos, rot, COLLIDE_JOINT, 0);
  if ((bits & PART_RIDER) && bike->crash_timer == 0) {
    const dReal *rv = dBodyGetLinearVel(bike->bodies[BODY_RIDER]);
    double v[3] = {rv[0], rv[1], rv[2]};
    if (body) {
      const dReal *ov = dBodyGetLinearVel(body);
      for (int i = 0; i < 3; i++) v[i] -= ov[i];
    }
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 400 && !(bike->roll_hold < 0)) bike_eject_rider(bike);
  }
  return bits;
}

// A sphere round the chassis holding every part a pair test could touch: the
// wheels' tori and every body's shape. Most pairs on a track, and most
// statues near a bike, are far apart, and one distance then stands for all
// the part tests, none of which could have hit.
void bike_reach(const RiderRecord *bike, BikeReach *out) {
  const dReal *c = dBodyGetPosition(bike->bodies[BODY_CHASSIS]);
  for (int i = 0; i < 3; i++) out->centre[i] = c[i];
  out->posed = 0;
  const struct {
    const CollisionShape *shape;
    int body;
    const WheelState *wheel;
  } parts[7] = {{bike->front_wheel_shape, BODY_FRONT_WHEEL, &bike->front},
                {bike->rear_wheel_shape, BODY_REAR_WHEEL, &bike->rear},
                {bike->frame_shape, BODY_CHASSIS, nullptr},
                {bike->fork_upper_shape, BODY_STEERING, nullptr},
                {bike->fork_lower_shape, BODY_FORK_LOWER, nullptr},
                {bike->swingarm_shape, BODY_SWINGARM, nullptr},
                {bike->rider_shape, BODY_RIDER, nullptr}};
  double reach = 0;
  for (const auto &part : parts) {
    double bound = part.shape ? part.shape->bounding_radius : 0;
    if (part.wheel && part.wheel->ring_radius + part.wheel->tube_radius > bound)
      bound = part.wheel->ring_radius + part.wheel->tube_radius;
    const dReal *p = dBodyGetPosition(bike->bodies[part.body]);
    double d[3] = {p[0] - out->centre[0], p[1] - out->centre[1], p[2] - out->centre[2]};
    double r = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + bound;
    if (r > reach) reach = r;
  }
  out->radius = (float)reach;
}

namespace {

// The streak of steps a bike has touched one other bike on: a touch of a
// third bike in the same step leaves it running, a step without the
// partner ends it.
void note_contact_partner(RiderRecord *bike, const RiderRecord *other) {
  if (bike->contact_partner == other->slot && bike->contact_seen >= sim_tick - 1) {
    bike->contact_seen = sim_tick;
    return;
  }
  if (bike->contact_partner >= 0 && bike->contact_seen == sim_tick) return;
  bike->contact_partner = other->slot;
  bike->contact_since = bike->contact_seen = sim_tick;
}

bool bikes_out_of_reach(const BikeReach *a, const BikeReach *b) {
  // The foot of margin covers the rounding of the part tests' own bounds.
  double reach = (double)a->radius + b->radius + 1.0;
  double d[3] = {a->centre[0] - b->centre[0], a->centre[1] - b->centre[1], a->centre[2] - b->centre[2]};
  double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return std::isfinite(d2) && d2 > reach * reach;
}

// Fields up to this size are swept; a larger one has every pair measured.
const int BIKE_PAIR_FIELD = 256;

}  // namespace

int bike_pairs_in_reach(const BikeReach *const *reach, int count, BikePair *pairs) {
  int n = 0;
  // Half the foot of margin on each side, and a little more for the
  // rounding of the distances: a pair apart along one axis by more than both
  // reaches and the foot is out of reach however it lies along the others.
  double lo[BIKE_PAIR_FIELD], hi[BIKE_PAIR_FIELD];
  short order[BIKE_PAIR_FIELD];
  bool sweep = count <= BIKE_PAIR_FIELD;
  // Along whichever of x and z the field spreads farther: a gate row lies
  // across the track, a strung-out field along it.
  int axis = 0;
  if (sweep && count > 1) {
    double extent[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
      double least = reach[0]->centre[2 * k], most = least;
      for (int i = 1; i < count; i++) {
        least = fmin(least, reach[i]->centre[2 * k]);
        most = fmax(most, reach[i]->centre[2 * k]);
      }
      extent[k] = most - least;
    }
    axis = extent[1] > extent[0] ? 2 : 0;
  }
  for (int i = 0; i < count && sweep; i++) {
    double x = reach[i]->centre[axis], r = reach[i]->radius;
    double margin = 0.5 + (fabs(x) + r) * 0x1p-20;
    lo[i] = x - r - margin;
    hi[i] = x + r + margin;
    sweep = std::isfinite(lo[i]) && std::isfinite(hi[i]);
    order[i] = (short)i;
  }
  if (!sweep) {
    // A reach that is not a number meets every other.
    for (int i = 0; i < count; i++)
      for (int j = i + 1; j < count; j++) pairs[n++] = {(short)i, (short)j};
    return n;
  }
  for (int i = 1; i < count; i++) {
    short k = order[i];
    int m = i;
    for (; m > 0 && lo[order[m - 1]] > lo[k]; m--) order[m] = order[m - 1];
    order[m] = k;
  }
  // The overlaps found are marked per first bike, so the pairs come out in
  // loop order without sorting them.
  uint64_t later[BIKE_PAIR_FIELD][BIKE_PAIR_FIELD / 64];
  int words = (count + 63) / 64;
  for (int i = 0; i < count; i++)
    for (int w = 0; w < words; w++) later[i][w] = 0;
  for (int i = 0; i < count; i++) {
    short a = order[i];
    for (int m = i + 1; m < count && lo[order[m]] <= hi[a]; m++) {
      short b = order[m];
      short first = a < b ? a : b, second = a < b ? b : a;
      later[first][second / 64] |= (uint64_t)1 << (second % 64);
    }
  }
  for (int i = 0; i < count; i++)
    for (int w = 0; w < words; w++)
      for (uint64_t bits = later[i][w]; bits; bits &= bits - 1)
        pairs[n++] = {(short)i, (short)(w * 64 + __builtin_ctzll(bits))};
  return n;
}

int bike_shape_out_of_reach(const BikeReach *reach, const CollisionShape *shape, const float pos[3]) {
  // Every part test against the shape first asks for a part's own bound and
  // the shape's to overlap, and the reach holds each part's bound; the foot
  // of margin covers the rounding, as between bikes.
  double limit = (double)reach->radius + shape->bounding_radius + 1.0;
  double d[3] = {reach->centre[0] - pos[0], reach->centre[1] - pos[1], reach->centre[2] - pos[2]};
  double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return std::isfinite(d2) && d2 > limit * limit;
}

RiderRecord *bike_interlocked_with(const RiderRecord *rider) {
  int slot = rider->contact_partner;
  if (slot < 0 || slot >= MAX_RIDERS || rider->contact_seen < sim_tick - 1) return nullptr;
  if (sim_tick - rider->contact_since <= BIKE_CRASH_STEPS) return nullptr;
  RiderRecord *other = riders[slot];
  if (!other || other->contact_partner != rider->slot || other->contact_seen < sim_tick - 1) return nullptr;
  return other;
}

int bike_collide_bikes(RiderRecord *a, RiderRecord *b, int soft) {
  BikeReach reach_a, reach_b;
  bike_reach(a, &reach_a);
  bike_reach(b, &reach_b);
  return bike_collide_bikes_reached(a, &reach_a, b, &reach_b, soft);
}

int bike_collide_bikes_reached(RiderRecord *a, BikeReach *reach_a, RiderRecord *b, BikeReach *reach_b, int soft) {
  if (bikes_out_of_reach(reach_a, reach_b)) return 0;
  int mode = (a->last_bike_contact_step == sim_tick || b->last_bike_contact_step == sim_tick) ? COLLIDE_PENALTY
                                                                                              : COLLIDE_JOINT;
  struct {
    CollisionShape *shape;
    int body;
    int soft;
  } parts[7] = {{a->front_wheel_shape, BODY_FRONT_WHEEL, 0}, {a->rear_wheel_shape, BODY_REAR_WHEEL, soft},
                {a->frame_shape, BODY_CHASSIS, soft},        {a->fork_upper_shape, BODY_STEERING, 0},
                {a->fork_lower_shape, BODY_FORK_LOWER, 0},   {a->swingarm_shape, BODY_SWINGARM, soft},
                {a->rider_shape, BODY_RIDER, soft}};
  const BikePartPoses *a_poses = reach_poses(a, reach_a), *b_poses = reach_poses(b, reach_b);
  int bits = 0, front = 0;
  for (auto &part : parts) {
    if (!part.shape) continue;
    const float *pos = a_poses->pos[part.body], *rot = a_poses->rot[part.body];
    // A part out of the other bike's reach meets none of its parts.
    if (bike_shape_out_of_reach(reach_b, part.shape, pos)) continue;
    int touched = parts_with_shape(b, b_poses, part.shape, a->bodies[part.body], pos, rot, mode, part.soft);
    bits |= touched;
    if (touched && part.body == BODY_FRONT_WHEEL) front |= PART_FRONT_WHEEL;
    if (touched && part.body == BODY_FORK_LOWER) front |= PART_FORK_LOWER;
  }
  if (!bits) return 0;
  const int front_parts = PART_FRONT_WHEEL | PART_FORK_LOWER;
  float a2 = chassis_speed2(a), b2 = chassis_speed2(b);
  bool a_fast = a2 >= 100, b_fast = b2 >= 100, a_moving = a2 >= 25, b_moving = b2 >= 25;
  if (front & bits & front_parts) {
    if (a_fast && a->roll_hold < 192) a->roll_hold = 192;
    if (b_fast && b->roll_hold < 192) b->roll_hold = 192;
  } else if (front) {
    if (b->crash_timer < 1 && b_moving) {
      if (a_fast && a->roll_hold < 256) a->roll_hold = 256;
      if (b->roll_hold < 0 && b->roll_hold > -640) b->roll_hold = -640;
    }
  } else if (bits & front_parts) {
    if (a->crash_timer < 1 && a_moving) {
      if (b_fast && b->roll_hold < 256) b->roll_hold = 256;
      if (a->roll_hold < 0 && a->roll_hold > -640) a->roll_hold = -640;
    }
  }
  note_contact_partner(a, b);
  note_contact_partner(b, a);
  a->last_bike_contact_step = sim_tick;
  b->last_bike_contact_step = sim_tick;
  memset(a->picked_line_ids, 0, sizeof a->picked_line_ids);
  memset(b->picked_line_ids, 0, sizeof b->picked_line_ids);
  return bits;
}
