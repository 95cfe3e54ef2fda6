// Building the procedural ZM models: boxes, tubes, balls and rings added to
// one mesh, each part taking its colour from a spot of the texture or
// spreading the whole texture over a face (the number plates).
#pragma once

#include <string>
#include <vector>

struct MeshBuilder {
  struct Vertex {
    float p[3], n[3], uv[2];
    int bone;
  };
  std::vector<Vertex> vertices;
  std::vector<int> triangles;
  int bone = 0;  // the bone every part added next belongs to
};

struct Vec3 {
  float x, y, z;
};

// Texture spot: u across, t down from the image's top row.
struct Spot {
  float u, t;
};

// An axis-aligned box; with whole_face the +z, -z, +x and -x faces each show
// the whole texture, else every face shows the spot.
void mesh_box(MeshBuilder *m, Vec3 centre, Vec3 size, Spot spot, bool whole_face = false);
// A box whose every face, top and bottom too, shows the whole texture.
void mesh_box_wrapped(MeshBuilder *m, Vec3 centre, Vec3 size);
// A tube from a to b; caps close both ends.
void mesh_tube(MeshBuilder *m, Vec3 a, Vec3 b, float radius, int sides, Spot spot, bool caps = true);
void mesh_ball(MeshBuilder *m, Vec3 centre, Vec3 radii, int slices, int stacks, Spot spot);
// A ring of tube radius r at ring radius R around the axis through centre.
// Wrapped, the texture runs once round the ring across and once round the
// tube down, starting on the outside; else the ring shows the spot.
void mesh_ring(MeshBuilder *m, Vec3 centre, Vec3 axis, float ring_radius, float tube_radius, int around, int sides,
               Spot spot, bool wrapped = false);

// One mesh of a ZM file: its header line, vertices and triangles. With
// bones > 0 every vertex carries that many weights, 1 on its own bone.
std::string mesh_zm_text(const MeshBuilder &m, float mode, float alpha, const float specular[3], int bones);
