/*
 * Builds simple solids as indexed triangles and prints the result as text. Each shape appends its
 * vertices through vertex() and joins them with triangle(), counting indices from the vertices
 * already there, so shapes can follow one another into the same MeshBuilder. Triangles run
 * counter-clockwise seen from outside, in agreement with the outward normals stored in the
 * vertices. The builder's bone has to be set before a part is added, since vertex() copies it at
 * that moment; mesh_zm_text() then reads the finished lists.
 */
#include "tools/dvdata/mesh_builder.h"

#include <cmath>
#include <cstdio>

#include "core/vec.h"

namespace {

constexpr float kTwoPi = (float)TWO_PI;

Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero-length vector comes back as straight up instead of being divided by zero, so a tube whose
// ends coincide still gets a usable axis.
Vec3 unit(Vec3 a) {
  float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? scale(a, 1 / l) : Vec3{0, 1, 0};
}

// Flips t, which counts down from the image's top row, into a coordinate that counts up: t = 0 is
// stored as 1. Returns the index that triangle() takes.
int vertex(MeshBuilder *m, Vec3 p, Vec3 n, float u, float t) {
  MeshBuilder::Vertex v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, 1 - t}, m->bone};
  m->vertices.push_back(v);
  return (int)m->vertices.size() - 1;
}

void triangle(MeshBuilder *m, int a, int b, int c) { m->triangles.insert(m->triangles.end(), {a, b, c}); }

// Two axes across a direction, (e1, e2, axis) right-handed.
void across(Vec3 axis, Vec3 *e1, Vec3 *e2) {
  // The axis must have unit length, or this test misjudges it and e2 comes out the wrong length. A
  // nearly vertical axis takes x as helper, because its cross product with y would shrink towards
  // zero: (0, 1, 0) gives e1 = (0, 0, 1) and e2 = (1, 0, 0).
  Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  *e1 = unit(cross(helper, axis));
  *e2 = cross(axis, *e1);
}

enum BoxSkin { BOX_SPOT, BOX_SIDES, BOX_ALL };

void box(MeshBuilder *m, Vec3 c, Vec3 size, Spot spot, BoxSkin skin) {
  const Vec3 h = scale(size, 0.5f);
  // Each face: its normal and two axes whose cross product is the normal,
  // so the corners run counter-clockwise seen from outside.
  const struct {
    Vec3 n, u, v;
    // Half the box's size along n, u and v in turn.
    float hn, hu, hv;
    bool textured;
  } faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y, true},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y, true},
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, h.x, h.z, h.y, true},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, h.x, h.z, h.y, true},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, h.y, h.x, h.z, false},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, h.y, h.x, h.z, false},
  };
  for (const auto &f : faces) {
    Vec3 centre = add(c, scale(f.n, f.hn));
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Faces share no corners, so each keeps its own flat normal: a box adds 24 vertices and 12
    // triangles.
    int index[4];
    for (int k = 0; k < 4; k++) {
      Vec3 p = add(centre, add(scale(f.u, corner[k][0] * f.hu), scale(f.v, corner[k][1] * f.hv)));
      bool whole = skin == BOX_ALL || (skin == BOX_SIDES && f.textured);
      float u = whole ? (corner[k][0] + 1) * 0.5f : spot.u;
      // The upper corners, at +1 along v, get t = 0 and so show the image's top row.
      float t = whole ? (1 - corner[k][1]) * 0.5f : spot.t;
      index[k] = vertex(m, p, f.n, u, t);
    }
    triangle(m, index[0], index[1], index[2]);
    triangle(m, index[0], index[2], index[3]);
  }
}

}  // namespace

void mesh_box(MeshBuilder *m, Vec3 c, Vec3 size, Spot spot, bool whole_face) {
  box(m, c, size, spot, whole_face ? BOX_SIDES : BOX_SPOT);
}

void mesh_box_wrapped(MeshBuilder *m, Vec3 c, Vec3 size) { box(m, c, size, {0, 0}, BOX_ALL); }

void mesh_tube(MeshBuilder *m, Vec3 a, Vec3 b, float radius, int sides, Spot spot, bool caps) {
  Vec3 axis = unit(sub(b, a)), e1, e2;
  across(axis, &e1, &e2);
  int first = (int)m->vertices.size();
  // The ring's first pair of vertices is repeated at the end, so the last side needs no
  // wrap-around index: 8 sides make 18 vertices.
  for (int i = 0; i <= sides; i++) {
    float angle = kTwoPi * (float)i / (float)sides;
    Vec3 d = add(scale(e1, std::cos(angle)), scale(e2, std::sin(angle)));
    vertex(m, add(a, scale(d, radius)), d, spot.u, spot.t);
    vertex(m, add(b, scale(d, radius)), d, spot.u, spot.t);
  }
  for (int i = 0; i < sides; i++) {
    // Vertices alternate between end a and end b, so the next pair around starts two further on.
    int a0 = first + 2 * i, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
    triangle(m, a0, a1, b1);
    triangle(m, a0, b1, b0);
  }
  if (!caps) return;
  for (int end = 0; end < 2; end++) {
    Vec3 centre = end ? b : a, n = end ? axis : scale(axis, -1);
    // The caps get vertices of their own because their normals lie along the axis, not outward.
    // The ring's start must be read after the middle vertex is pushed.
    int middle = vertex(m, centre, n, spot.u, spot.t), ring = (int)m->vertices.size();
    for (int i = 0; i <= sides; i++) {
      float angle = kTwoPi * (float)i / (float)sides;
      Vec3 d = add(scale(e1, std::cos(angle)), scale(e2, std::sin(angle)));
      vertex(m, add(centre, scale(d, radius)), n, spot.u, spot.t);
    }
    for (int i = 0; i < sides; i++) {
      // The angle runs counter-clockwise seen from beyond b, so the cap at a takes its corners in
      // reverse to face outward.
      if (end) {
        triangle(m, middle, ring + i, ring + i + 1);
      } else {
        triangle(m, middle, ring + i + 1, ring + i);
      }
    }
  }
}

void mesh_ball(MeshBuilder *m, Vec3 c, Vec3 r, int slices, int stacks, Spot spot) {
  int first = (int)m->vertices.size();
  for (int j = 0; j <= stacks; j++) {
    float theta = (float)PI * (float)j / (float)stacks;
    for (int i = 0; i <= slices; i++) {
      float phi = kTwoPi * (float)i / (float)slices;
      Vec3 d = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      // Dividing by the radii keeps the normal square to the surface when they differ; the
      // direction from the centre would be right for a sphere alone. No radius may be zero.
      Vec3 n = unit({d.x / r.x, d.y / r.y, d.z / r.z});
      vertex(m, {c.x + d.x * r.x, c.y + d.y * r.y, c.z + d.z * r.z}, n, spot.u, spot.t);
    }
  }
  int row = slices + 1;
  for (int j = 0; j < stacks; j++) {
    for (int i = 0; i < slices; i++) {
      // j runs from the top pole down, and each row holds slices + 1 vertices. A pole's row meets
      // in one point, so one triangle of each quad there has no area.
      int p00 = first + j * row + i, p10 = p00 + 1, p01 = p00 + row, p11 = p01 + 1;
      triangle(m, p00, p10, p11);
      triangle(m, p00, p11, p01);
    }
  }
}

void mesh_ring(MeshBuilder *m, Vec3 c, Vec3 axis, float ring_radius, float tube_radius, int around, int sides,
               Spot spot, bool wrapped) {
  axis = unit(axis);
  Vec3 e1, e2;
  across(axis, &e1, &e2);
  int first = (int)m->vertices.size();
  for (int i = 0; i <= around; i++) {
    float phi = kTwoPi * (float)i / (float)around;
    Vec3 d = add(scale(e1, std::cos(phi)), scale(e2, std::sin(phi)));
    // Both loops repeat their first position at the end, so a wrapped texture reaches 1 at the
    // seam instead of running back to 0 within one quad. At psi = 0 the tube's normal points away
    // from the axis.
    for (int k = 0; k <= sides; k++) {
      float psi = kTwoPi * (float)k / (float)sides;
      Vec3 t = add(scale(d, std::cos(psi)), scale(axis, std::sin(psi)));
      float u = wrapped ? (float)i / (float)around : spot.u, v = wrapped ? (float)k / (float)sides : spot.t;
      vertex(m, add(c, add(scale(d, ring_radius), scale(t, tube_radius))), t, u, v);
    }
  }
  int row = sides + 1;
  for (int i = 0; i < around; i++) {
    for (int k = 0; k < sides; k++) {
      int p00 = first + i * row + k, p10 = p00 + row, p01 = p00 + 1, p11 = p10 + 1;
      triangle(m, p00, p10, p11);
      triangle(m, p00, p11, p01);
    }
  }
}

std::string mesh_zm_text(const MeshBuilder &m, float mode, float alpha, const float specular[3], int bones) {
  std::string text;
  char line[256];
  snprintf(line, sizeof line, "%g %g %g %g %g %zu %zu\n", mode, alpha, specular[0], specular[1], specular[2],
           m.vertices.size(), m.triangles.size() / 3);
  text += line;
  for (const auto &v : m.vertices) {
    snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", v.p[0], v.p[1], v.p[2], v.n[0], v.n[1],
             v.n[2], v.uv[0], v.uv[1]);
    text += line;
    // With 3 bones, a vertex on bone 1 gets " 0 1 0". A bone number outside the range leaves all
    // its weights at 0.
    for (int b = 0; b < bones; b++) text += b == v.bone ? " 1" : " 0";
    text += "\n";
  }
  // Three indices make one triangle, counted from 0 in the order the vertices were printed.
  for (size_t i = 0; i < m.triangles.size(); i += 3) {
    snprintf(line, sizeof line, "%d %d %d\n", m.triangles[i], m.triangles[i + 1], m.triangles[i + 2]);
    text += line;
  }
  return text;
}
