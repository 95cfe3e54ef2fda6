// Baked per-vertex light, the stale-texture bookkeeping after the heights
// change, the low-detail shading uploads and smooth deformation.
#include "terrain/terrain_shading.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "core/vec.h"
#include "terrain/earthwork.h"
#include "terrain/terrain.h"
#include "terrain/terrain_textures.h"
#include "terrain/track_lighting.h"

namespace {

// Indexes past the border read the nearest border vertex, so the normal of an edge vertex needs no
// special case.
inline float vertex_height(const Terrain *t, int i, int j) {
  int n = t->vertices_per_side;
  return t->heights[(size_t)clampi(j, 0, n - 1) * n + clampi(i, 0, n - 1)];
}

// The smallest power of two that holds remaining, but no more than 512: 200 gives 256 and 900
// gives 512. Zero or less gives 1.
int piece_edge(int remaining) {
  int p = 1;
  while (p < remaining && p < 512) p *= 2;
  return p;
}

}  // namespace

// Takes the cross product of neighbouring ring edges, which points up for this ring order, and
// sums the eight unit results. Scaling each one to length 1 first gives steep, large triangles no
// more weight than flat ones.
void terrain_vertex_normal(const Terrain *t, int x, int z, float out[3]) {
  static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  float cs = t->cell_size;
  float c[3] = {(float)x * cs, vertex_height(t, x, z), (float)z * cs};
  float e[8][3];
  for (int i = 0; i < 8; i++) {
    e[i][0] = (float)(x + ring[i][0]) * cs - c[0];
    e[i][1] = vertex_height(t, x + ring[i][0], z + ring[i][1]) - c[1];
    e[i][2] = (float)(z + ring[i][1]) * cs - c[2];
  }
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < 8; i++) {
    const float *e1 = e[i], *e2 = e[(i + 1) % 8];
    float n[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2], e2[0] * e1[1] - e2[1] * e1[0]};
    float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A NaN height makes l NaN, which fails this test, so that triangle adds nothing. If none are
    // left, the vertex gets the straight-up normal below.
    if (l > 0) {
      for (int k = 0; k < 3; k++) sum[k] += n[k] / l;
    }
  }
  float l = sqrtf(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  if (!(l > 0)) {
    out[0] = 0, out[1] = 1, out[2] = 0;
    return;
  }
  for (int k = 0; k < 3; k++) out[k] = sum[k] / l;
}

// A normal depends on the neighbours' heights, so callers that moved vertices must pass a
// rectangle one vertex wider than the change, as terrain_deform does.
void terrain_recompute_shading(Terrain *t, int x0, int z0, int x1, int z1) {
  int n = t->vertices_per_side;
  x0 = clampi(x0, 0, n - 1);
  z0 = clampi(z0, 0, n - 1);
  x1 = clampi(x1, 0, n - 1);
  z1 = clampi(z1, 0, n - 1);
  const TrackLighting &light = track_lighting;
  for (int z = z0; z <= z1; z++) {
    for (int x = x0; x <= x1; x++) {
      size_t v = (size_t)z * n + x;
      float normal[3];
      terrain_vertex_normal(t, x, z, normal);
      float shadow = t->shadows[v];
      float sun = light.sun_vector[0] * normal[0] + light.sun_vector[1] * normal[1] + light.sun_vector[2] * normal[2];
      // A shadow of 0 lets the full sun through and 255 removes it, leaving just the ambient
      // light.
      float l = clamp_nan_low(sun, 0, 1) * (1 - shadow / 255);
      for (int c = 0; c < 3; c++) {
        // Light is stored at half strength so that up to twice full brightness fits in a byte: a
        // light of 1.0 becomes 127. The compositing code doubles it again.
        float value = clamp_nan_low(255 * (light.sun_color[c] * l + light.ambient[c]) * 0.5f, 0, 255);
        t->shading[v * 3 + c] = (uint8_t)(int)value;
      }
      if (t->use_shaders && t->normal_map) {
        uint8_t *p = t->normal_map + v * 3;
        for (int c = 0; c < 3; c++) p[c] = (uint8_t)(clampi((int)(127 * normal[c]), -127, 127) + 128);
        // Overwrites the y component written just above: the map carries x and z of the normal
        // around 128, and the unshadowed share in the middle channel.
        p[1] = (uint8_t)(255 - t->shadows[v]);
      }
    }
  }
  terrain_mark_region_dirty(t, x0, z0, x1, z1);
}

// With render method 1 the composites are built from the shading array, so they are stamped at
// once. Otherwise the change waits as a bit per low-detail piece, and terrain_upload_dirty_shading
// stamps the composites when it refreshes that piece.
void terrain_mark_region_dirty(Terrain *t, int x0, int z0, int x1, int z1) {
  if (t->render_method == 1) {
    terrain_stamp_textures(t, x0, z0, x1, z1);
    return;
  }
  if (!t->low_detail_dirty) return;
  int last = t->low_detail_count - 1;
  for (int r = clampi(z0 / 384, 0, last); r <= clampi(z1 / 384, 0, last); r++) {
    for (int c = clampi(x0 / 384, 0, last); c <= clampi(x1 / 384, 0, last); c++) {
      int e = r * t->low_detail_count + c;
      t->low_detail_dirty[e >> 3] |= (uint8_t)(1 << (e & 7));
    }
  }
}

// The cursor survives between calls, so a small max still reaches every piece in turn instead of
// favouring the first ones.
void terrain_upload_dirty_shading(Terrain *t, int max) {
  if (t->render_method == 1 || !t->low_detail_dirty) return;
  int v = t->low_detail_count;
  int n = t->vertices_per_side;
  const uint8_t *source = t->use_shaders ? t->normal_map : t->shading;
  int uploaded = 0, bound = 0;
  for (int scanned = 0; scanned < v * v && (max == 0 || uploaded < max); scanned++) {
    int e = t->low_detail_upload_cursor;
    t->low_detail_upload_cursor = (e + 1) % (v * v);
    if (!(t->low_detail_dirty[e >> 3] & (1 << (e & 7)))) continue;
    t->low_detail_dirty[e >> 3] &= (uint8_t) ~(1 << (e & 7));
    uploaded++;
    int column = e % v, row = e / v;
    terrain_stamp_textures(t, 384 * column, 384 * row, 384 * column + 384, 384 * row + 384);
    // A piece advances 384 vertices and has a border of 64 on both sides, hence 128 more. With 512
    // intervals, column 1 has 128 left and becomes 256 wide.
    int w = piece_edge((n - 1) - 384 * column + 128);
    int h = piece_edge((n - 1) - 384 * row + 128);
    for (int j = 0; j < h; j++) {
      // Texel 64 is the piece's own first vertex; the border repeats the field's edge where it
      // runs past it.
      int z = clampi(384 * row + j - 64, 0, n - 1);
      for (int k = 0; k < w; k++) {
        int x = clampi(384 * column + k - 64, 0, n - 1);
        memcpy(t->scratch + ((size_t)j * w + k) * 3, source + ((size_t)z * n + x) * 3, 3);
      }
    }
    // A piece has a texture only when a context made it, so one is current.
    int texture = t->low_detail_textures[e];
    if (texture) {
      glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, t->scratch);
      bound = 1;
    }
  }
  if (bound) glBindTexture(GL_TEXTURE_2D, 0);
}

void terrain_deform(Terrain *t, float x, float z, float radius, float amount) {
  if (amount == 0) return;
  // Ruts and the shaping vehicle pass positions from the physics; a broken
  // one must not become a loop bound or an index.
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius) || !std::isfinite(amount)) return;
  int n = t->vertices_per_side;
  float cs = t->cell_size;
  float r = radius / cs;
  float cx = x / cs, cz = z / cs;
  // The square of 2 * ceil(r) vertices around the centre cell, worked out
  // wide and limited to the field (and one vertex past it, for the reshaded
  // border), so a huge radius or position never overflows a loop bound.
  double half = ceil((double)r);
  auto bound = [n](double v) { return (int)(v < -2 ? -2 : v > n + 1 ? n + 1 : v); };
  int x_lo = bound(floor((double)cx) - half), x_hi = bound(floor((double)cx) + half + 1);
  int z_lo = bound(floor((double)cz) - half), z_hi = bound(floor((double)cz) + half + 1);
  // The loops leave out the lo and hi lines, which are just reshaded. For cx 10.3 and r 2.5, x_lo
  // is 7 and x_hi is 14, so vertices 8 to 13 move.
  for (int i = z_lo + 1; i < z_hi; i++) {
    if (i < 0 || i >= n) continue;
    for (int k = x_lo + 1; k < x_hi; k++) {
      if (k < 0 || k >= n) continue;
      float dx = cx - (float)k, dz = cz - (float)i;
      float d = sqrtf(dx * dx + dz * dz);
      float w = 0;
      if (!(d > r)) {
        float dd = d / r;
        // A smooth step from 1 at the centre through 0.5 at half the radius to 0 at the rim, level
        // at both ends so no crease shows.
        w = 2 * dd * dd * dd - 3 * dd * dd + 1;
      }
      terrain_set_vertex_height(t, k, i, t->heights[(size_t)i * n + k] + amount * w);
    }
  }
  if (x_lo <= x_hi && z_lo <= z_hi) terrain_recompute_shading(t, x_lo, z_lo, x_hi, z_hi);
  // Tells the level-of-detail pass that its errors belong to older heights.
  t->deform_count++;
}
