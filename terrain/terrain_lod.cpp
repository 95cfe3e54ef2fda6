// Activation radii by a resumable pass over the quadtree, the frame's node
// selection and the fans that draw it. Radii are squared horizontal
// distances: a node is drawn whole while the camera is farther than its
// radius, which grows with how far its heights leave its two flat triangles.
#define GL_GLEXT_PROTOTYPES 1
#include "terrain/terrain_lod.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/vec.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "platform/vorl_log.h"
#include "terrain/terrain.h"

TerrainFanBuffers terrain_fan_buffers;

namespace {

// Where a sliced pass resumes, kept in lod_pass_state.
enum { PASS_LEVEL, PASS_X, PASS_Z, PASS_TRIANGLE, PASS_ROW, PASS_MAXIMUM };

// Ring positions around a node centre in units of h; odd ones are corners.
const int ring[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
const int child_offset[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The level-(L+1) nodes around a node's 2 x 2 block of children, from
// (2x, 2z).
const int border_offset[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};

struct Quadrant {
  int order[4];  // children nearest the camera first
  int rotation;
};
const Quadrant quadrants[4] = {{{0, 1, 2, 3}, 0}, {{1, 3, 0, 2}, 6}, {{2, 0, 3, 1}, 2}, {{3, 2, 1, 0}, 4}};

// The single fan (first, count) of a mask in rotated positions, for the
// masks drawn as one fan.
struct FanSpan {
  int first, count;
};
const FanSpan single_fans[16] = {{1, 9}, {2, 7}, {0, 0}, {2, 5}, {0, 0}, {4, 5}, {0, 0}, {4, 3},
                                 {6, 7}, {0, 0}, {0, 5}, {2, 3}, {6, 5}, {6, 3}, {0, 3}, {0, 0}};

int crack_found = 0;

inline int node_half(const Terrain *t, int level) { return (t->vertices_per_side - 1) >> (level + 1); }

inline float vertex_height(const Terrain *t, int i, int j) { return t->heights[(size_t)j * t->vertices_per_side + i]; }

inline bool bit(const uint8_t *bits, size_t i) { return (bits[i >> 3] >> (i & 7)) & 1; }
inline void set_bit(uint8_t *bits, size_t i) { bits[i >> 3] |= (uint8_t)(1 << (i & 7)); }

float error_at(const Terrain *t, int level, int x, int z) {
  int side = 1 << level;
  if (x < 0 || z < 0 || x >= side || z >= side) return 0;
  return t->lod_error_next[terrain_node_index(level, x, z)];
}

// One row m of a node triangle: the vertices m steps from the right-angle
// corner (cx, cz) along z, 0 .. 2h - m along x; returns the largest
// departure from the triangle's plane.
float triangle_row_error(const Terrain *t, int cx, int cz, int sx, int sz, int h, int m, float corner, float change_x,
                         float change_z) {
  float span = (float)(2 * h);
  float along_z = corner + (float)m / span * change_z;
  float worst = 0;
  int z = cz + sz * m;
  for (int k = 0; k <= 2 * h - m; k++) {
    float plane = along_z + (float)k / span * change_x;
    float d = fabsf(vertex_height(t, cx + sx * k, z) - plane);
    if (d > worst) worst = d;
  }
  return worst;
}

// The right-angle corner and the directions of its two legs for triangle
// 0 or 1 of node (x, z) with corners x0..x1, z0..z1.
void node_triangle(int x, int z, int x0, int z0, int x1, int z1, int which, int *cx, int *cz, int *sx, int *sz) {
  if (((x ^ z) & 1) == 0) {
    // Diagonal from (x1, z0) to (x0, z1).
    *cx = which ? x1 : x0;
    *cz = which ? z1 : z0;
    *sx = *sz = which ? -1 : 1;
  } else {
    // Diagonal from (x0, z0) to (x1, z1).
    *cx = which ? x1 : x0;
    *cz = which ? z0 : z1;
    *sx = which ? -1 : 1;
    *sz = which ? 1 : -1;
  }
}

float node_value(const Terrain *t, int level, int x, int z, float departure) {
  int n = t->levels;
  float half_diagonal = (float)(t->extent * 0.7071067811865476 * ldexp(1.0, -level));
  float own = departure / t->lod_tolerance + half_diagonal;
  float value = own * own;
  if (level == n) return value;
  for (const int *c : child_offset) value = fmaxf(value, error_at(t, level + 1, 2 * x + c[0], 2 * z + c[1]));
  float g = 0;
  for (const int *o : border_offset) g = fmaxf(g, error_at(t, level + 1, 2 * x + o[0], 2 * z + o[1]));
  float grow = (float)(t->extent * ldexp(1.0, -(level + 1)) * 3.1622777 * 0.50048828125);
  float root = sqrtf(g);
  float reach = root + grow;
  return fmaxf(value, reach * reach);
}

void store_maximum(Terrain *t, float d) { memcpy(&t->lod_pass_state[PASS_MAXIMUM], &d, sizeof d); }

float stored_maximum(const Terrain *t) {
  float d;
  memcpy(&d, &t->lod_pass_state[PASS_MAXIMUM], sizeof d);
  return d;
}

void restart_pass_state(Terrain *t) {
  memset(t->lod_pass_state, 0, sizeof t->lod_pass_state);
  t->lod_pass_state[PASS_LEVEL] = t->levels;
  store_maximum(t, 0);
}

void select_nodes(Terrain *t, int level, int x, int z) {
  int h = node_half(t, level);
  float dx = (float)((2 * x + 1) * h) * t->cell_size - t->camera_position[0];
  float dz = (float)((2 * z + 1) * h) * t->cell_size - t->camera_position[2];
  size_t node = terrain_node_index(level, x, z);
  if (!(t->lod_error[node] > dx * dx + dz * dz)) return;
  set_bit(t->lod_active, node);
  if (level == t->levels) return;
  for (const int *c : child_offset) select_nodes(t, level + 1, 2 * x + c[0], 2 * z + c[1]);
}

// The composited texture level a node is drawn with: its own level where
// that window holds the node's picture, else the nearest coarser one that
// does, else the whole-field textures.
int node_texture_level(const Terrain *t, int level, int x, int z) {
  int n = t->levels;
  int tile_x = x << (n - level), tile_z = z << (n - level);
  int tl = n - level > ground_texture_min_level ? n - level : ground_texture_min_level;
  for (; tl < 6; tl++) {
    int wx = terrain_window_origin(t, tl, t->camera_cell_x), wz = terrain_window_origin(t, tl, t->camera_cell_z);
    int qx = tile_x >> tl, qz = tile_z >> tl;
    if (qx < wx || qx >= wx + 4 || qz < wz || qz >= wz + 4) continue;
    if (t->near_valid[tl][(qz - wz) & 3][(qx - wx) & 3]) return tl;
  }
  return 6;
}

struct Walk {
  Terrain *t;
  TerrainFanSink sink;
  void *context;
};

void emit_fan(Walk &w, int level, int x, int z, int first, int count, int rotation, int texture_level) {
  Terrain *t = w.t;
  int h = node_half(t, level);
  int side = 1 << level;
  int cx = (2 * x + 1) * h, cz = (2 * z + 1) * h;
  int span = 2 << texture_level;
  int bi = cx / span * span, bj = cz / span * span;
  float cs = t->cell_size;
  int emitted = 0;
  auto put = [&](int i, int j) {
    float *p = terrain_fan_buffers.positions[emitted];
    p[0] = (float)i * cs;
    p[1] = vertex_height(t, i, j);
    p[2] = (float)j * cs;
    terrain_fan_buffers.texcoords[emitted][0] = (float)(i - bi) / (float)span;
    terrain_fan_buffers.texcoords[emitted][1] = (float)(j - bj) / (float)span;
    emitted++;
  };
  put(cx, cz);
  for (int i = 0; i < count; i++) {
    int p = (first + i + rotation) & 7;
    int dx = ring[p][0], dz = ring[p][1];
    if ((p & 1) == 0) {
      int nx = x + dx, nz = z + dz;
      bool outside = nx < 0 || nz < 0 || nx >= side || nz >= side;
      if (!outside && !terrain_node_selected(t, level, nx, nz)) continue;
    }
    put(cx + dx * h, cz + dz * h);
  }
  t->fan_vertices_drawn += emitted - 1;
  w.sink(t, level, x, z, texture_level, emitted, w.context);
}

// How far a node's corner may stand outside a view plane and still count as
// in view: the field's height range is kept as the heights are written, and
// this allows for their rounding.
constexpr float kViewPlaneMargin = 1.0f / 64;

// A node's box (its cells over the field's height range) wholly outside one
// of the view's sides holds no fan that could cover a pixel.
bool node_outside_view(const Terrain *t, int level, int x, int z) {
  int h = node_half(t, level);
  const float low[3] = {(float)(2 * x * h) * t->cell_size, t->min_height, (float)(2 * z * h) * t->cell_size};
  const float high[3] = {(float)((2 * x + 2) * h) * t->cell_size, t->max_height,
                         (float)((2 * z + 2) * h) * t->cell_size};
  for (int k = 0; k < t->view_plane_count; k++) {
    const float *n = t->view_planes[k];
    float reach = 0;
    for (int i = 0; i < 3; i++) reach += n[i] * ((n[i] >= 0 ? high[i] : low[i]) - t->camera_position[i]);
    if (reach < -kViewPlaneMargin) return true;
  }
  return false;
}

void draw_node(Walk &w, int level, int x, int z) {
  Terrain *t = w.t;
  int h = node_half(t, level);
  int signs = t->view_sign_bits;
  float corner[3] = {(float)((2 * x + 2 * (signs & 1)) * h) * t->cell_size, (signs & 2) ? t->max_height : t->min_height,
                     (float)((2 * z + 2 * ((signs >> 2) & 1)) * h) * t->cell_size};
  float to_corner[3];
  sub3(to_corner, corner, t->camera_position);
  if (!(dot3(to_corner, t->view_direction) >= 0)) return;
  if (node_outside_view(t, level, x, z)) return;
  int texture_level = node_texture_level(t, level, x, z);
  if (level == t->levels) {
    emit_fan(w, level, x, z, 1, 9, 0, texture_level);
    return;
  }
  int quadrant = (t->camera_cell_x >= (2 * x + 1) * h) + 2 * (t->camera_cell_z >= (2 * z + 1) * h);
  const Quadrant &q = quadrants[quadrant];
  int child[4][2];
  int mask = 0;
  for (int k = 0; k < 4; k++) {
    child[k][0] = 2 * x + child_offset[q.order[k]][0];
    child[k][1] = 2 * z + child_offset[q.order[k]][1];
    if (terrain_node_selected(t, level + 1, child[k][0], child[k][1])) mask |= 1 << k;
  }
  auto kid = [&](int k) { draw_node(w, level + 1, child[k][0], child[k][1]); };
  auto fan = [&](int first, int count) { emit_fan(w, level, x, z, first, count, q.rotation, texture_level); };
  switch (mask) {
    case 0: emit_fan(w, level, x, z, 1, 9, 0, texture_level); return;
    case 15: kid(3), kid(2), kid(1), kid(0); return;
    case 2: fan(3, 4), kid(1), fan(0, 4); return;
    case 4: fan(4, 4), kid(2), fan(7, 4); return;
    case 6: fan(4, 3), kid(1), kid(2), fan(0, 3); return;
    case 9: kid(3), fan(6, 3), fan(2, 3), kid(0); return;
    default: break;
  }
  const FanSpan &one = single_fans[mask];
  if (mask & 8) {
    kid(3);
    if (mask & 4) kid(2);
    if (mask & 2) kid(1);
    fan(one.first, one.count);
  } else {
    fan(one.first, one.count);
    if (mask & 4) kid(2);
    if (mask & 2) kid(1);
  }
  if (mask & 1) kid(0);
}

// GL state of the fan drawing: the last bound composited texture, and the
// fans drawn with it so far as one list of triangles. One draw per texture
// instead of one per fan spares the driver hundreds of calls a frame; the
// triangles, their order and their corners are the fans' own. Each corner is
// sent once and the triangles index it, so that the driver shades a fan's
// centre once, not once for every triangle round it.
struct Bound {
  int texture;
  int level;
  std::vector<float> positions;   // 3 per corner
  std::vector<float> texcoords;   // 2 per corner
  std::vector<GLuint> triangles;  // 3 corners each
};

void draw_batch(Bound *bound) {
  if (bound->triangles.empty()) return;
  glVertexPointer(3, GL_FLOAT, 0, bound->positions.data());
  glTexCoordPointer(2, GL_FLOAT, 0, bound->texcoords.data());
  glDrawElements(GL_TRIANGLES, (GLsizei)bound->triangles.size(), GL_UNSIGNED_INT, bound->triangles.data());
  bound->positions.clear();
  bound->texcoords.clear();
  bound->triangles.clear();
}

// The fan's corners, then its triangles round the centre.
void batch_fan(Bound *bound, int count) {
  auto first = (GLuint)(bound->positions.size() / 3);
  bound->positions.insert(bound->positions.end(), &terrain_fan_buffers.positions[0][0],
                          &terrain_fan_buffers.positions[0][0] + 3 * count);
  bound->texcoords.insert(bound->texcoords.end(), &terrain_fan_buffers.texcoords[0][0],
                          &terrain_fan_buffers.texcoords[0][0] + 2 * count);
  for (int i = 1; i + 1 < count; i++) {
    for (int corner : {0, i, i + 1}) bound->triangles.push_back(first + (GLuint)corner);
  }
}

int node_texture(const Terrain *t, const int near[6][4][4], const int *far, int level, int x, int z, int tl) {
  int n = t->levels;
  int tile_x = x << (n - level), tile_z = z << (n - level);
  if (tl < 6) {
    int wx = terrain_window_origin(t, tl, t->camera_cell_x), wz = terrain_window_origin(t, tl, t->camera_cell_z);
    return near[tl][((tile_z >> tl) - wz) & 3][((tile_x >> tl) - wx) & 3];
  }
  if (!far) return 0;
  return far[(tile_z >> 6) * (1 << (n - 6)) + (tile_x >> 6)];
}

void bind_node_texture(Terrain *t, Bound *bound, int level, int x, int z, int tl) {
  int colour = node_texture(t, t->near_textures, t->far_textures, level, x, z, tl);
  if (colour == bound->texture && tl == bound->level) return;
  draw_batch(bound);
  bound->texture = colour;
  bound->level = tl;
  glBindTexture(GL_TEXTURE_2D, (GLuint)colour);
  if (!t->use_shaders) return;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D,
                (GLuint)node_texture(t, t->near_normal_textures, t->far_normal_textures, level, x, z, tl));
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D,
                (GLuint)node_texture(t, t->near_specular_textures, t->far_specular_textures, level, x, z, tl));
  glActiveTexture(GL_TEXTURE0);
}

void draw_fan_gl(Terrain *t, int level, int x, int z, int tl, int count, void *context) {
  bind_node_texture(t, (Bound *)context, level, x, z, tl);
  glColor4f(1, 1, 1, 1);
  if (draw_immediate) {
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < count; i++) {
      glTexCoord2fv(terrain_fan_buffers.texcoords[i]);
      glVertex3fv(terrain_fan_buffers.positions[i]);
    }
    glEnd();
    return;
  }
  batch_fan((Bound *)context, count);
}

void check_cracks(Terrain *t, int level, int x, int z) {
  if (crack_found) return;
  if (terrain_node_selected(t, level, x, z)) {
    if (level == t->levels) return;
    for (const int *c : child_offset) check_cracks(t, level + 1, 2 * x + c[0], 2 * z + c[1]);
    return;
  }
  if (level == t->levels) return;
  int side = 2 << level;
  for (const int *o : border_offset) {
    int nx = 2 * x + o[0], nz = 2 * z + o[1];
    if (nx < 0 || nz < 0 || nx >= side || nz >= side) continue;
    if (!terrain_node_selected(t, level + 1, nx, nz)) continue;
    crack_found = 1;
    vorl_log("Found a crack!\n");
    return;
  }
}

}  // namespace

size_t terrain_node_index(int level, int x, int z) {
  size_t base = (((size_t)1 << (2 * level)) - 1) / 3;
  return base + (size_t)x + ((size_t)z << level);
}

int terrain_node_selected(const Terrain *t, int level, int x, int z) {
  return bit(t->lod_active, terrain_node_index(level, x, z));
}

int terrain_window_origin(const Terrain *t, int tl, int c) {
  int w = ((c - (1 << tl)) >> (tl + 1)) - 1;
  if (w < 0) return 0;
  // Our rule for fields narrower than a window (level 5 on 64 tiles): the
  // window starts at 0 and its cells past the field are never used.
  int last = (1 << (t->levels - tl)) - TERRAIN_NEAR_WINDOW;
  return w < last ? w : (last > 0 ? last : 0);
}

int terrain_compute_lod_errors(Terrain *t, int budget) {
  if (t->lod_pass_done >= 0) {
    if (t->lod_pass_done == t->deform_count) return 1;
    t->lod_pass_done = -t->deform_count;
    restart_pass_state(t);
  }
  int *s = t->lod_pass_state;
  int level = s[PASS_LEVEL], x = s[PASS_X], z = s[PASS_Z], which = s[PASS_TRIANGLE], row = s[PASS_ROW];
  float worst = stored_maximum(t);
  long long left = budget;
  for (; level >= 0; level--, z = 0) {
    int side = 1 << level;
    int h = node_half(t, level);
    for (; z < side; z++, x = 0) {
      for (; x < side; x++) {
        int x0 = 2 * x * h, z0 = 2 * z * h, x1 = x0 + 2 * h, z1 = z0 + 2 * h;
        for (; which < 2; which++, row = 0) {
          int cx, cz, sx, sz;
          node_triangle(x, z, x0, z0, x1, z1, which, &cx, &cz, &sx, &sz);
          float corner = vertex_height(t, cx, cz);
          float change_x = vertex_height(t, cx + sx * 2 * h, cz) - corner;
          float change_z = vertex_height(t, cx, cz + sz * 2 * h) - corner;
          left -= 10;
          for (; row <= 2 * h; row++) {
            worst = fmaxf(worst, triangle_row_error(t, cx, cz, sx, sz, h, row, corner, change_x, change_z));
            left -= 2 * h - row + 1;
            if (left < 0) {
              s[PASS_LEVEL] = level, s[PASS_X] = x, s[PASS_Z] = z, s[PASS_TRIANGLE] = which, s[PASS_ROW] = row + 1;
              store_maximum(t, worst);
              return 0;
            }
          }
        }
        t->lod_error_next[terrain_node_index(level, x, z)] = node_value(t, level, x, z, worst);
        worst = 0;
        which = 0;
      }
    }
  }
  float *done = t->lod_error;
  t->lod_error = t->lod_error_next;
  t->lod_error_next = done;
  t->lod_pass_done = -t->lod_pass_done;
  restart_pass_state(t);
  return 1;
}

void terrain_select_frame(Terrain *t) {
  int n = t->levels;
  t->camera_cell_x = (int)floorf(clamp_nan_low(t->camera_position[0] / t->cell_size, -1e8f, 1e8f));
  t->camera_cell_z = (int)floorf(clamp_nan_low(t->camera_position[2] / t->cell_size, -1e8f, 1e8f));
  t->fan_vertices_drawn = 0;
  t->view_sign_bits = (t->view_direction[0] >= 0) + 2 * (t->view_direction[1] >= 0) + 4 * (t->view_direction[2] >= 0);
  size_t nodes = (((size_t)1 << (2 * (n + 1))) - 1) / 3;
  memset(t->lod_active, 0, (nodes + 7) / 8);
  // No drawn node may be larger than a whole-field texture.
  size_t forced = (((size_t)1 << (2 * (n - 5))) - 1) / 3;
  for (size_t i = 0; i < forced; i++) set_bit(t->lod_active, i);
  // The nodes under each near window, each window widened by one node where
  // it would start or end together with the finer one inside it, so that the
  // forced areas stay within one level of each other.
  int last_x0 = -1, last_x1 = -1, last_z0 = -1, last_z1 = -1;
  for (int level = n; level >= 1 && n - level < TERRAIN_NEAR_LEVELS; level--) {
    int tl = n - level;
    int wx = terrain_window_origin(t, tl, t->camera_cell_x), wz = terrain_window_origin(t, tl, t->camera_cell_z);
    int side = 1 << level;
    int x0 = wx - (2 * wx == last_x0), x1 = wx + 4 + (2 * (wx + 4) == last_x1);
    int z0 = wz - (2 * wz == last_z0), z1 = wz + 4 + (2 * (wz + 4) == last_z1);
    x0 = x0 < 0 ? 0 : x0, z0 = z0 < 0 ? 0 : z0;
    x1 = x1 > side ? side : x1, z1 = z1 > side ? side : z1;
    for (int z = z0; z < z1; z++)
      for (int x = x0; x < x1; x++) set_bit(t->lod_active, terrain_node_index(level, x, z));
    last_x0 = x0, last_x1 = x1, last_z0 = z0, last_z1 = z1;
  }
  select_nodes(t, 0, 0, 0);
}

void terrain_walk_fans(Terrain *t, TerrainFanSink sink, void *context) {
  Walk w{t, sink, context};
  draw_node(w, 0, 0, 0);
}

void terrain_draw(Terrain *t) {
  // Kept from frame to frame, so the batch's storage is reserved once.
  static Bound bound;
  bound.texture = 0;
  bound.level = -1;
  if (!draw_immediate) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  terrain_select_frame(t);
  glDisable(GL_BLEND);
  if (t->use_shaders) {
    shader_use(SHADER_TERRAIN);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE2);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  terrain_walk_fans(t, draw_fan_gl, &bound);
  draw_batch(&bound);
  if (t->use_shaders) {
    shader_use(SHADER_FIXED);
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1}) {
      glActiveTexture(unit);
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  if (!draw_immediate) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  t->frame_stamp = t->frame_stamp == 2147483647 ? 1 : t->frame_stamp + 1;
}

void terrain_check_cracks(Terrain *t, int level, int x, int z) { check_cracks(t, level, x, z); }
