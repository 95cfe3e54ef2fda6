// Building and refreshing the composited terrain textures. Every texture is
// S x S pixels whatever the area it covers; its row 0 lies at the smallest
// z, matching the fans' texture coordinates.
#define GL_GLEXT_PROTOTYPES 1
#include "terrain/terrain_textures.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/vec.h"
#include "gfx/gl_extensions.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "gfx/span_blend.h"
#include "gfx/texture.h"
#include "platform/vorl_array.h"
#include "platform/vorl_log.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

namespace {

// These also index the ids triple that build_texture_hw walks.
enum { KIND_COLOUR, KIND_NORMAL, KIND_SPECULAR };
// A far texture covers 2^6 = 64 tiles a side. NO_ORIGIN lies so far from a real window origin that
// the resulting scroll leaves no old cell inside the window.
enum { FAR_LEVEL = 6, NO_ORIGIN = -1000000 };
// Tiles show the middle of their image, 1/16 to 15/16, so neighbouring
// tiles never bleed into each other through filtering.
constexpr float TILE_MARGIN = 0.0625f;
// The driver that loses large decal quads gets them cut into pieces of at
// most this size (feet).
constexpr float X1270_LARGEST_DECAL = 256;

int renderer_checked = 0;
int x1270_workaround = 0;

// Far textures along one side of the field of 2^levels tiles: 8 when levels is 9. The shift needs
// levels to be at least FAR_LEVEL.
inline int far_side(const Terrain *t) { return 1 << (t->levels - FAR_LEVEL); }
inline int first_near_level() { return ground_texture_min_level > 0 ? ground_texture_min_level : 0; }

// 16.16 fixed point: 1.5 becomes 98304. The clamp comes before the cast because converting an
// out-of-range double to an integer is undefined.
int32_t fixed16(double v) { return (int32_t)clamp_nan_low(v * 65536.0, (double)INT_MIN, (double)INT_MAX); }

// The mip levels lie one behind the other, so skipping one means adding its size in bytes. w and h
// are changed to those of the level returned: a 256 x 64 chain at level 1 yields 128 x 32.
const uint8_t *chain_level(const uint8_t *chain, int *w, int *h, int bytes, int level) {
  for (int k = 0; k < level; k++) {
    chain += (size_t)*w * (size_t)*h * (size_t)bytes;
    *w = *w > 1 ? *w / 2 : 1;
    *h = *h > 1 ? *h / 2 : 1;
  }
  return chain;
}

// The source mip level for steps of sx, sy texels per pixel at level 0:
// halve while both still cover a texel, and stop before the 1 x 1 level.
int pick_level(int w, int h, float *sx, float *sy) {
  // The steps are rescaled in place to the chosen level, while w and h are copies the caller must
  // still advance with chain_level. Steps of 5 on a 256 x 256 image fall to 2.5, 1.25 and 0.625,
  // giving level 3.
  if (w < 2 || h < 2 || !(*sx >= 1 && *sy >= 1)) return 0;
  int level = 0;
  int left_w, left_h;
  do {
    left_w = w, left_h = h;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    *sx /= 2, *sy /= 2;
    level++;
  } while (*sx >= 1 && *sy >= 1 && left_w >= 4 && left_h >= 4);
  return level;
}

// One tile's middle into the pixel square [x0, x1) x [y0, y1), nearest
// texels, alpha ignored.
void copy_tile(uint8_t *image, int size, int x0, int x1, int y0, int y1, const uint8_t *chain, int w, int h) {
  // The visible 7/8 of the image is spread over the pixels: 256 texels on 64 pixels is a step of
  // 3.5, which pick_level turns into level 2 and 0.875.
  float sx = (float)w * (1 - 2 * TILE_MARGIN) / (float)(x1 - x0);
  float sy = (float)h * (1 - 2 * TILE_MARGIN) / (float)(y1 - y0);
  int level = pick_level(w, h, &sx, &sy);
  const uint8_t *texels = chain_level(chain, &w, &h, 4, level);
  int32_t du = fixed16(sx), dv = fixed16(sy);
  // Relies on chain_level having already reduced h to the chosen level. The half step puts the
  // samples at pixel centres.
  int32_t v = fixed16(h * TILE_MARGIN) + dv / 2;
  for (int y = y0; y < y1; y++, v += dv) {
    int row = clampi(v >> 16, 0, h - 1);
    int32_t u = fixed16(w * TILE_MARGIN) + du / 2;
    uint8_t *out = image + ((size_t)y * size + x0) * 3;
    for (int x = x0; x < x1; x++, u += du, out += 3) {
      memcpy(out, texels + ((size_t)row * w + clampi(u >> 16, 0, w - 1)) * 4, 3);
    }
  }
}

// The plain forms of the span blends, for processors without the packed
// instructions: alpha over the pixel in exact thirds of 255.
void blend_plain(uint8_t *pixel, const uint8_t *texel) {
  // The two end cases skip the division; in between, a texel of 200 with alpha 128 over a pixel of
  // 100 gives 38300 / 255 = 150.
  int a = texel[3];
  if (a == 0) return;
  for (int c = 0; c < 3; c++) pixel[c] = (uint8_t)(a == 255 ? texel[c] : (texel[c] * a + pixel[c] * (255 - a)) / 255);
}

// Coordinates are in texels of the given level and advance by du, dv per pixel. Both branches
// clamp to the image, so a span that runs slightly over the decal's edge repeats the edge texels.
void span_plain(uint8_t *out, int count, const uint8_t *texels, int w, int h, double u, double v, double du, double dv,
                bool nearest) {
  for (int i = 0; i < count; i++, out += 3, u += du, v += dv) {
    if (nearest) {
      int x = (int)clamp_nan_low(floor(u), 0.0, (double)(w - 1)),
          y = (int)clamp_nan_low(floor(v), 0.0, (double)(h - 1));
      blend_plain(out, texels + ((size_t)y * w + x) * 4);
      continue;
    }
    // 8-bit fractions, held so the second texel stays inside.
    int fu = (int)clamp_nan_low((u - 0.5) * 256, 0.0, w > 1 ? (double)((w - 1) * 256 - 1) : 0.0);
    // Texel centres lie at .5, so a v of 2.25 becomes 1.75, or 448 in 8-bit fractions: row 1 with
    // a weight of 192 for row 2.
    int fv = (int)clamp_nan_low((v - 0.5) * 256, 0.0, h > 1 ? (double)((h - 1) * 256 - 1) : 0.0);
    int x = fu >> 8, y = fv >> 8, fx = fu & 255, fy = fv & 255;
    const uint8_t *t00 = texels + ((size_t)y * w + x) * 4;
    // An image one texel wide or high has no second texel, so the offset is 0 and the same texel
    // is blended with itself.
    const uint8_t *t10 = t00 + (w > 1 ? 4 : 0), *t01 = t00 + (h > 1 ? (size_t)w * 4 : 0);
    const uint8_t *t11 = t01 + (w > 1 ? 4 : 0);
    uint8_t texel[4];
    for (int c = 0; c < 4; c++) {
      // The four weights add up to 65536, which the shift by 16 takes out again.
      int sum = t00[c] * (256 - fx) * (256 - fy) + t10[c] * fx * (256 - fy) + t11[c] * fx * fy +
                t01[c] * (256 - fx) * fy;
      texel[c] = (uint8_t)(sum >> 16);
    }
    blend_plain(out, texel);
  }
}

// Turns the decal's centre, size and angle into a quad in pixels of the image whose corner is tile
// (a, b), with the texel gradients that terrain_blend_quad steps along.
void blend_decal(Terrain *t, uint8_t *image, int size, const Decal &d, int a, int b, int tiles) {
  float wide = d.aspect * d.size;
  // Decals without a processor-side image are skipped, as are sizes of zero or NaN, which would
  // otherwise reach the divisions below.
  if (!d.pixels || !(wide > 0) || !(d.size > 0)) return;
  float world = (float)tiles * t->tile_size;
  float k = (float)size / world;  // pixels per foot
  float ox = (float)a * t->tile_size, oz = (float)b * t->tile_size;
  // Half the decal's width axis and half its height axis in world x and z; the corners are the
  // centre plus or minus both.
  float ux = d.cos_angle * wide / 2, uz = -d.sin_angle * wide / 2;
  float vx = d.sin_angle * d.size / 2, vz = d.cos_angle * d.size / 2;
  BlendQuad q;
  // The order runs round the outline, because terrain_blend_quad joins each corner to the next as
  // an edge.
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int c = 0; c < 4; c++) {
    q.corners[c][0] = (d.x + signs[c][0] * ux + signs[c][1] * vx - ox) * k;
    q.corners[c][1] = (d.z + signs[c][0] * uz + signs[c][1] * vz - oz) * k;
  }
  q.origin[0] = q.corners[0][0], q.origin[1] = q.corners[0][1];
  int w = d.width, h = d.height;
  // Texels per pixel along each image axis.
  float du_dx = d.cos_angle / (wide * k) * (float)w, du_dy = -d.sin_angle / (wide * k) * (float)w;
  float dv_dx = d.sin_angle / (d.size * k) * (float)h, dv_dy = d.cos_angle / (d.size * k) * (float)h;
  // The lengths serve only to choose the mip level. The signed gradients are scaled separately
  // afterwards, by 1/4 for level 2.
  float step_x = sqrtf(du_dx * du_dx + dv_dx * dv_dx), step_y = sqrtf(du_dy * du_dy + dv_dy * dv_dy);
  int level = pick_level(w, h, &step_x, &step_y);
  const uint8_t *texels = chain_level(d.pixels, &w, &h, 4, level);
  float scale = ldexpf(1, -level);
  q.du_dx = du_dx * scale, q.du_dy = du_dy * scale, q.dv_dx = dv_dx * scale, q.dv_dy = dv_dy * scale;
  terrain_blend_quad(image, size, texels, w, h, q);
}

// Multiplies the image by twice the baked light under it.
void shade_image(const Terrain *t, uint8_t *image, int size, int a, int b, int tiles) {
  int n = t->vertices_per_side;
  // A tile spans two vertex intervals, so 4 tiles on 256 pixels advance 8 / 256 of an interval per
  // pixel.
  double step = 2.0 * tiles / size;  // vertex intervals per pixel
  for (int y = 0; y < size; y++) {
    uint8_t *row = image + (size_t)y * size * 3;
    double v = 2.0 * b + y * step;
    if (has_mmx) {
      // The last sample lies a pixel short of the square's far edge, inside
      // the field, as the span routine needs.
      span_modulate_bilinear_mmx(row, size, t->shading, n, fixed16(2.0 * a), fixed16(v), fixed16(step));
      continue;
    }
    // Positions carry 8 fraction bits and stop at the last vertex, where z1 falls back to z0 so
    // that nothing past the field is read.
    int fv = (int)clamp_nan_low(v * 256, 0.0, (double)(n - 1) * 256);
    int z0 = fv >> 8, z1 = z0 + 1 < n ? z0 + 1 : z0, fz = fv & 255;
    for (int x = 0; x < size; x++) {
      int fu = (int)clamp_nan_low((2.0 * a + x * step) * 256, 0.0, (double)(n - 1) * 256);
      int x0 = fu >> 8, x1 = x0 + 1 < n ? x0 + 1 : x0, fx = fu & 255;
      const uint8_t *s00 = t->shading + ((size_t)z0 * n + x0) * 3, *s10 = t->shading + ((size_t)z0 * n + x1) * 3;
      const uint8_t *s01 = t->shading + ((size_t)z1 * n + x0) * 3, *s11 = t->shading + ((size_t)z1 * n + x1) * 3;
      for (int c = 0; c < 3; c++) {
        int shade = (s00[c] * (256 - fx) * (256 - fz) + s10[c] * fx * (256 - fz) + s01[c] * (256 - fx) * fz +
                     s11[c] * fx * fz) >>
                    16;
        // A stored shade of 128 leaves the pixel as it is, and 255 almost doubles it, which is why
        // the result must be capped.
        int value = row[x * 3 + c] * shade * 2 / 256;
        row[x * 3 + c] = (uint8_t)(value > 255 ? 255 : value);
      }
    }
  }
}

// Uploads the image and, with mipmaps on, builds the smaller levels from it. With texture 0 it
// makes no GL call, so a software build can run without a context.
void upload_soft(int texture, uint8_t *image, int size) {
  if (!texture) return;
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  // Rows are packed at three bytes per pixel; the 2 and 1 pixel mip levels have rows of 6 and 3
  // bytes, which the default alignment of 4 would misread.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, image);
  if (size > 1 && ground_mipmaps_enabled) {
    uint8_t *level = image;
    for (int side = size, k = 1; side > 1; side /= 2, k++) {
      int half = side / 2;
      // The smaller levels are written behind the image in the same buffer, which therefore needs
      // room for about a third more than the full image.
      uint8_t *next = level + (size_t)side * side * 3;
      for (int y = 0; y < half; y++) {
        for (int x = 0; x < half; x++) {
          const uint8_t *p = level + ((size_t)(2 * y) * side + 2 * x) * 3;
          for (int c = 0; c < 3; c++) {
            // Averages a 2 x 2 block, dropping the fraction.
            int sum = p[c] + p[3 + c] + p[(size_t)side * 3 + c] + p[(size_t)side * 3 + 3 + c];
            next[((size_t)y * half + x) * 3 + c] = (uint8_t)(sum >> 2);
          }
        }
      }
      glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, half, half, GL_RGB, GL_UNSIGNED_BYTE, next);
      level = next;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// ---- Hardware builds -------------------------------------------------

void full_quad(float s0, float t0, float s1, float t1) {
  // At depth 1 the frustum set in begin_texture_target spans exactly -1 to 1, so this quad fills
  // the target.
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0), glVertex3f(-1, -1, -1);
  glTexCoord2f(s1, t0), glVertex3f(1, -1, -1);
  glTexCoord2f(s1, t1), glVertex3f(1, 1, -1);
  glTexCoord2f(s0, t1), glVertex3f(-1, 1, -1);
  glEnd();
}

// Binds the low-detail piece holding vertex (x, z) with a texture matrix
// that maps -1..1 onto the size vertices from there.
void bind_low_detail_piece(const Terrain *t, int x, int z, int size) {
  int v = t->low_detail_count;
  // Squares here are 2 to 128 vertices wide and aligned to their own width. As 384 is a multiple
  // of 128, such a square starts and ends within one piece, its far edge at most reaching into the
  // border.
  int column = x / 384, row = z / 384;
  glBindTexture(GL_TEXTURE_2D, (GLuint)t->low_detail_textures[column + row * v]);
  // The last column and row may hold a smaller texture than 512, so they have their own scale.
  float kx = column == v - 1 ? t->low_detail_scale : 1.0f / 512;
  float kz = row == v - 1 ? t->low_detail_scale : 1.0f / 512;
  // Skips the 64 texel border and aims at the texel's centre: vertex 640 is offset 256 in column
  // 1, so lo_x is 320.5 texels.
  float lo_x = ((float)(x % 384) + 64 + 0.5f) * kx, hi_x = ((float)(x % 384) + 64 + (float)size + 0.5f) * kx;
  float lo_z = ((float)(z % 384) + 64 + 0.5f) * kz, hi_z = ((float)(z % 384) + 64 + (float)size + 0.5f) * kz;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // The matrix sends -1 to lo and 1 to hi, and it applies to the active texture unit. Callers must
  // reset it, or later texture coordinates would be shifted too.
  glTranslatef((lo_x + hi_x) / 2, (lo_z + hi_z) / 2, 0);
  glScalef((hi_x - lo_x) / 2, (hi_z - lo_z) / 2, 1);
  glMatrixMode(GL_MODELVIEW);
}

void reset_texture_matrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// Emits vertices only, so the caller must have opened GL_QUADS. cx and cz are the centre in the
// target's -1 to 1 range, and scale converts feet to that range.
void decal_quads(const Decal &d, float cx, float cz, float scale) {
  float wide = d.aspect * d.size;
  float ux = d.cos_angle * wide / 2 * scale, uz = -d.sin_angle * wide / 2 * scale;
  float vx = d.sin_angle * d.size / 2 * scale, vz = d.cos_angle * d.size / 2 * scale;
  int pieces = 1;
  if (x1270_workaround && d.size > X1270_LARGEST_DECAL) {
    // Doubles the cuts until a piece fits: a size of 600 gives 300 at 2 and 150 at 4, so the decal
    // is drawn as 4 x 4 quads.
    pieces = 2;
    while (d.size / (float)pieces > X1270_LARGEST_DECAL) pieces *= 2;
  }
  float step = 1.0f / (float)pieces;
  auto corner = [&](float s, float r) {
    glTexCoord2f(s, r);
    glVertex3f(cx - ux - vx + 2 * ux * s + 2 * vx * r, cz - uz - vz + 2 * uz * s + 2 * vz * r, -1);
  };
  for (int i = 0; i < pieces; i++) {
    for (int k = 0; k < pieces; k++) {
      float s0 = (float)k * step, r0 = (float)i * step;
      corner(s0, r0), corner(s0 + step, r0), corner(s0 + step, r0 + step), corner(s0, r0 + step);
    }
  }
}

// Blends the decals overlapping the square over what the target already holds, in the order of the
// query's list, since a later decal covers an earlier one.
void draw_decals_hw(Terrain *t, int a, int b, int tiles, int kind) {
  if (!t->decals.data) return;
  float world = (float)tiles * t->tile_size;
  float x0 = (float)a * t->tile_size, z0 = (float)b * t->tile_size;
  const GrowableArray *list = terrain_decal_grid_query(t, x0, z0, x0 + world, z0 + world);
  t->decals_drawn += list->count;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 1);
  const Decal *decals = vorl_array_items<Decal>(&t->decals);
  const int *indexes = vorl_array_items<int>(list);
  int bound = 0;
  float scale = 2 / world;
  for (int i = 0; i < list->count; i++) {
    const Decal &d = decals[indexes[i]];
    int texture = kind == KIND_COLOUR ? d.texture : kind == KIND_NORMAL ? d.normal_texture : d.specular_texture;
    // A decal with no texture of this kind leaves the ground's own value in place.
    if (!texture) continue;
    if (texture != bound) {
      // Textures can't be bound between glBegin and glEnd, so a change of texture closes the
      // batch, while neighbours in the list with the same texture share one.
      if (bound) glEnd();
      glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
      glBegin(GL_QUADS);
      bound = texture;
    }
    decal_quads(d, (d.x - x0) * scale - 1, (d.z - z0) * scale - 1, scale);
  }
  if (bound) glEnd();
  glDisable(GL_BLEND);
}

// Tiles come first, then decals, then the light, so that decals are lit together with the ground
// beneath them.
void draw_tiles_hw(Terrain *t, int a, int b, int tiles) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor4f(1, 1, 1, 1);
  int side = 1 << t->levels;
  float quad = 2.0f / (float)tiles;
  for (int i = 0; i < tiles; i++) {
    for (int j = 0; j < tiles; j++) {
      glBindTexture(GL_TEXTURE_2D, (GLuint)t->tile_textures[t->tilemap[(size_t)(b + i) * side + a + j]]);
      float x = quad * (float)j - 1, y = quad * (float)i - 1;
      glBegin(GL_QUADS);
      glTexCoord2f(TILE_MARGIN, TILE_MARGIN), glVertex3f(x, y, -1);
      glTexCoord2f(1 - TILE_MARGIN, TILE_MARGIN), glVertex3f(x + quad, y, -1);
      glTexCoord2f(1 - TILE_MARGIN, 1 - TILE_MARGIN), glVertex3f(x + quad, y + quad, -1);
      glTexCoord2f(TILE_MARGIN, 1 - TILE_MARGIN), glVertex3f(x, y + quad, -1);
      glEnd();
    }
  }
  t->decals_drawn += tiles * tiles;
  draw_decals_hw(t, a, b, tiles, KIND_COLOUR);
  // With shaders the light is not baked into the colour texture; the normal and specular textures
  // are built alongside it instead.
  if (t->use_shaders || !t->low_detail_textures) return;
  // Twice the light: source times destination plus destination times source.
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  bind_low_detail_piece(t, 2 * a, 2 * b, 2 * tiles);
  full_quad(-1, -1, 1, 1);
  reset_texture_matrix();
  glDisable(GL_BLEND);
}

// Lays down the ground's normal map first, then blends the decals' normals over it. The shader
// pass has the same ground piece on unit 1 while the decal textures change on unit 0.
void draw_normals_hw(Terrain *t, int a, int b, int tiles) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  bind_low_detail_piece(t, 2 * a, 2 * b, 2 * tiles);
  full_quad(-1, -1, 1, 1);
  reset_texture_matrix();
  shader_use(SHADER_TERRAIN_NORMALS);
  glActiveTexture(GL_TEXTURE1);
  bind_low_detail_piece(t, 2 * a, 2 * b, 2 * tiles);
  // draw_decals_hw binds to the active unit, so unit 0 has to be selected again before it runs.
  glActiveTexture(GL_TEXTURE0);
  draw_decals_hw(t, a, b, tiles, KIND_NORMAL);
  // Unit 1 keeps its own matrix and binding, and these must be cleared while it is still the
  // active unit.
  glActiveTexture(GL_TEXTURE1);
  reset_texture_matrix();
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  shader_use(SHADER_FIXED);
}

void draw_specular_hw(Terrain *t, int a, int b, int tiles) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // The value of ground without decals; the specular textures are blended over it.
  glColor3f(0, 1, 1);
  full_quad(0, 0, 1, 1);
  draw_decals_hw(t, a, b, tiles, KIND_SPECULAR);
}

// Points the drawing at the texture; 0 when its framebuffer is incomplete.
int begin_texture_target(Terrain *t, int texture) {
  int size = t->tile_texture_size;
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, size, size);
  // Method 3 draws straight into the texture. Method 2 draws into the current framebuffer, and
  // finish_texture_target copies the result out.
  if (t->render_method == 3) {
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, (GLuint)texture, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      console_messagef("Framebuffer error %x", (unsigned)status);
      // finish_texture_target is not called after a failure, so the binding and the depth mask are
      // put back here.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDepthMask(GL_TRUE);
      return 0;
    }
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Half a unit wide at distance 0.5 means one unit at distance 1, which matches the z of -1 used
  // by the quads.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return 1;
}

void finish_texture_target(Terrain *t, int texture) {
  int size = t->tile_texture_size;
  if (t->render_method == 2) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    // Takes the size x size corner at the framebuffer's origin, so it must happen before anything
    // else is drawn there.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    if (ground_mipmaps_enabled) glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDepthMask(GL_TRUE);
}

// The software method needs the CPU images the hardware methods never
// loaded: the same files, through the image cache.
void load_cpu_images(Terrain *t) {
  for (int g = 0; g < t->tile_count; g++) {
    if (t->tile_pixels[g]) continue;
    if (!image_load(texture_name(t->tile_textures[g]), &t->tile_pixels[g], &t->tile_width[g], &t->tile_height[g])) {
      t->tile_pixels[g] = nullptr;
    }
  }
  if (!t->decals.data) return;
  Decal *decals = vorl_array_items<Decal>(&t->decals);
  for (int i = 0; i < t->decals.count; i++) {
    Decal &d = decals[i];
    if (!d.pixels && !image_load(texture_name(d.texture), &d.pixels, &d.width, &d.height)) d.pixels = nullptr;
  }
}

// 0 when the framebuffer object failed and the software method took over.
int build_texture_hw(Terrain *t, const int ids[3], int a, int b, int tiles) {
  // The caller may be in the middle of a frame, so the viewport and both matrices are saved here
  // and restored on success and failure alike.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  int kinds = t->use_shaders ? 3 : 1;
  int ok = 1;
  for (int kind = 0; kind < kinds && ok; kind++) {
    if (!ids[kind]) continue;
    if (!(ok = begin_texture_target(t, ids[kind]))) break;
    if (kind == KIND_COLOUR) draw_tiles_hw(t, a, b, tiles);
    if (kind == KIND_NORMAL) draw_normals_hw(t, a, b, tiles);
    if (kind == KIND_SPECULAR) draw_specular_hw(t, a, b, tiles);
    finish_texture_target(t, ids[kind]);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (ok) return 1;
  // A texture must never stay marked built with its old picture: the
  // processor builds this one and every later one.
  console_message("Terrain texture rendering with TexSubImage");
  // The switch lasts for this terrain. Turning shaders off matters too, because the software build
  // makes just the colour texture with the light baked in.
  t->render_method = 1;
  t->use_shaders = 0;
  load_cpu_images(t);
  return 0;
}

// Without a colour texture the hardware methods have nothing to draw into. When the hardware build
// fails, the same square goes on to the software build, whose images were loaded by then.
void build_texture(Terrain *t, const int ids[3], int a, int b, int tiles) {
  if (t->render_method >= 2) {
    if (!ids[0]) return;
    if (build_texture_hw(t, ids, a, b, tiles)) return;
  }
  terrain_build_texture_soft(t, ids[0], a, b, tiles);
}

// Rows r follow z and columns q follow x. At level 3, window origin 5 and column 2 start at tile 7
// << 3 = 56 and cover 8 tiles.
void build_near(Terrain *t, int level, int r, int q, const int origin[2]) {
  const int ids[3] = {t->near_textures[level][r][q], t->near_normal_textures[level][r][q],
                      t->near_specular_textures[level][r][q]};
  build_texture(t, ids, (origin[0] + q) << level, (origin[1] + r) << level, 1 << level);
}

// The far array holds all colour textures, then the normal ones, then the specular ones. With 8 a
// side, index 10 is column 2, row 1, so it starts at tile (128, 64).
void build_far(Terrain *t, int index) {
  int count = far_side(t) * far_side(t);
  const int ids[3] = {t->far_textures[index], t->use_shaders ? t->far_textures[count + index] : 0,
                      t->use_shaders ? t->far_textures[2 * count + index] : 0};
  build_texture(t, ids, 64 * (index % far_side(t)), 64 * (index / far_side(t)), 64);
}

// A window cell past a field narrower than the window has no texture.
inline bool cell_on_field(const Terrain *t, int level, int column, int row) {
  // With levels 6, level 5 has just 2 cells a side, fewer than the window's 4. Only the upper ends
  // are tested, as window origins are kept on the terrain.
  int side = 1 << (t->levels - level);
  return column < side && row < side;
}

// After the window moves by dx, column q shows what column q + dx showed. Texture names wrap
// round, so those leaving on one side are reused on the other and none is lost; flags and stamps
// don't wrap, so entering cells start at 0.
template <typename T>
void scroll(T (&cells)[TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW], int dx, int dz, bool wrap) {
  T old[TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  memcpy(old, cells, sizeof old);
  for (int r = 0; r < TERRAIN_NEAR_WINDOW; r++) {
    for (int q = 0; q < TERRAIN_NEAR_WINDOW; q++) {
      long long sr = (long long)r + dz, sq = (long long)q + dx;
      if (wrap) {
        // Masking with 3 is a remainder for a window of 4 and works for negative values: -1
        // becomes 3.
        cells[r][q] = old[sr & 3][sq & 3];
      } else {
        bool inside = sr >= 0 && sr < TERRAIN_NEAR_WINDOW && sq >= 0 && sq < TERRAIN_NEAR_WINDOW;
        cells[r][q] = inside ? old[sr][sq] : 0;
      }
    }
  }
}

}  // namespace

void terrain_stamp_textures(Terrain *t, int x0, int z0, int x1, int z1) {
  if (t->far_texture_stamps) {
    int last = far_side(t) - 1;
    // A far texture covers 128 vertices a side, hence the shift by 7.
    for (int bz = clampi(z0 >> 7, 0, last); bz <= clampi(z1 >> 7, 0, last); bz++) {
      for (int bx = clampi(x0 >> 7, 0, last); bx <= clampi(x1 >> 7, 0, last); bx++) {
        int &stamp = t->far_texture_stamps[bz * far_side(t) + bx];
        // An existing stamp is kept, so repeated changes can't push a waiting texture back in the
        // queue, and a -1 keeps asking for an immediate build.
        if (stamp == 0) stamp = t->frame_stamp;
      }
    }
  }
  for (int level = first_near_level(); level < TERRAIN_NEAR_LEVELS; level++) {
    int wx = terrain_window_origin(t, level, t->camera_cell_x), wz = terrain_window_origin(t, level, t->camera_cell_z);
    int shift = level + 1;
    for (int r = 0; r < TERRAIN_NEAR_WINDOW; r++) {
      // A cell at this level spans 2^(level + 1) vertices. Both ends count as touching: at level
      // 2, vertex 48 stamps cells 5 (40 to 48) and 6.
      if (((wz + r) << shift) > z1 || ((wz + r + 1) << shift) < z0) continue;
      for (int q = 0; q < TERRAIN_NEAR_WINDOW; q++) {
        if (((wx + q) << shift) > x1 || ((wx + q + 1) << shift) < x0) continue;
        int &stamp = t->near_stamps[level][r][q];
        if (stamp == 0) stamp = t->frame_stamp;
      }
    }
  }
}

// Composes the square in the scratch buffer: tiles, then decals, then light, so the light falls on
// both. Scratch is shared with the shading upload, so its contents don't outlast the call.
void terrain_build_texture_soft(Terrain *t, int texture, int a, int b, int tiles) {
  int size = t->tile_texture_size;
  uint8_t *image = t->scratch;
  memset(image, 0, (size_t)size * size * 3);
  int side = 1 << t->levels;
  for (int i = 0; i < tiles; i++) {
    // One tile's end is computed exactly like the next one's start, so there are no gaps when size
    // isn't a multiple of tiles.
    int y0 = i * size / tiles, y1 = (i + 1) * size / tiles;
    for (int j = 0; j < tiles; j++) {
      int x0 = j * size / tiles, x1 = (j + 1) * size / tiles;
      int g = t->tilemap[(size_t)(b + i) * side + a + j];
      // With more tiles than pixels some tiles are empty, and copy_tile would divide by that zero
      // width.
      if (x1 > x0 && y1 > y0 && t->tile_pixels[g]) {
        copy_tile(image, size, x0, x1, y0, y1, t->tile_pixels[g], t->tile_width[g], t->tile_height[g]);
      }
    }
  }
  t->decals_drawn += tiles * tiles;
  if (t->decals.data && t->decals.count > 0) {
    float world = (float)tiles * t->tile_size;
    float x0 = (float)a * t->tile_size, z0 = (float)b * t->tile_size;
    const GrowableArray *list = terrain_decal_grid_query(t, x0, z0, x0 + world, z0 + world);
    t->decals_drawn += list->count;
    const Decal *decals = vorl_array_items<Decal>(&t->decals);
    const int *indexes = vorl_array_items<int>(list);
    for (int i = 0; i < list->count; i++) blend_decal(t, image, size, decals[indexes[i]], a, b, tiles);
  }
  shade_image(t, image, size, a, b, tiles);
  upload_soft(texture, image, size);
}

// Fills the quad row by row: intersects the row's centre line with the edges, then blends the
// pixels between the outermost crossings.
void terrain_blend_quad(uint8_t *image, int size, const uint8_t *texels, int width, int height, const BlendQuad &q) {
  float top = q.corners[0][1], bottom = top;
  for (const float *c : q.corners) top = fminf(top, c[1]), bottom = fmaxf(bottom, c[1]);
  if (!(top <= bottom)) return;
  // A centre exactly on the top edge is left out and one on the bottom edge is taken, so two quads
  // sharing an edge don't both paint it: top 2.5 starts at row 3, bottom 2.5 ends at row 2.
  int first = (int)clamp_nan_low(floorf(top - 0.5f) + 1, 0.0f, (float)size);
  int last = (int)clamp_nan_low(floorf(bottom - 0.5f), -1.0f, (float)(size - 1));
  bool nearest = hypot(q.du_dx, q.dv_dx) >= 1 && hypot(q.du_dy, q.dv_dy) >= 1;
  for (int y = first; y <= last; y++) {
    double yc = y + 0.5;
    double left = INFINITY, right = -INFINITY;
    for (int e = 0; e < 4; e++) {
      const float *p = q.corners[e], *n = q.corners[(e + 1) & 3];
      // Level edges are skipped because the division below would be by zero; the edges meeting
      // their ends supply the crossings.
      if (p[1] == n[1] || yc < fmin(p[1], n[1]) || yc > fmax(p[1], n[1])) continue;
      double x = p[0] + (yc - p[1]) * (n[0] - p[0]) / (n[1] - p[1]);
      left = fmin(left, x), right = fmax(right, x);
    }
    if (!(left <= right)) continue;
    int x0 = (int)clamp_nan_low(floor(left - 0.5) + 1, 0.0, (double)size);
    int x1 = (int)clamp_nan_low(floor(right - 0.5), -1.0, (double)(size - 1));
    if (x0 > x1) continue;
    // Texel coordinates are worked out afresh at the first pixel's centre, so rounding doesn't
    // build up from row to row.
    double xc = x0 + 0.5;
    double u = (xc - q.origin[0]) * q.du_dx + (yc - q.origin[1]) * q.du_dy;
    double v = (xc - q.origin[0]) * q.dv_dx + (yc - q.origin[1]) * q.dv_dy;
    uint8_t *out = image + ((size_t)y * size + x0) * 3;
    int count = x1 - x0 + 1;
    if (!has_mmx) {
      span_plain(out, count, texels, width, height, u, v, q.du_dx, q.dv_dx, nearest);
      continue;
    }
    // The packed routines read a four-byte texel as one word and take their coordinates in 16.16.
    const uint32_t *words = reinterpret_cast<const uint32_t *>(texels);
    if (nearest) {
      span_blend_nearest_mmx(out, count, words, width, height, fixed16(u), fixed16(v), fixed16(q.du_dx),
                             fixed16(q.dv_dx));
    } else {
      span_blend_bilinear_mmx(out, count, words, width, height, fixed16(u), fixed16(v), fixed16(q.du_dx),
                              fixed16(q.dv_dx));
    }
  }
}

// Builds the far textures marked -1 at once, moves the near windows to the camera, then builds at
// most one more texture per call, which keeps the cost of a frame bounded.
void terrain_update_textures(Terrain *t) {
  if (!renderer_checked) {
    renderer_checked = 1;
    if (strstr(gl_renderer, "ATI Radeon X1270")) {
      x1270_workaround = 1;
      vorl_log("Working around ATI Radeon X1270 bug\n");
    }
  }
  int old[TERRAIN_NEAR_LEVELS][2];
  // The old origins must be taken before camera_cell_x and camera_cell_z are overwritten below, as
  // the scroll is the difference between the two.
  bool no_camera = t->camera_cell_x < -999999;
  for (int level = 0; level < TERRAIN_NEAR_LEVELS; level++) {
    old[level][0] = no_camera ? NO_ORIGIN : terrain_window_origin(t, level, t->camera_cell_x);
    old[level][1] = no_camera ? NO_ORIGIN : terrain_window_origin(t, level, t->camera_cell_z);
  }
  int far_count = far_side(t) * far_side(t);
  for (int i = 0; i < far_count; i++) {
    if (t->far_texture_stamps[i] != -1) continue;
    build_far(t, i);
    t->far_texture_stamps[i] = 0;
  }
  // Reset after the loop above, so builds of far textures marked -1 don't count.
  t->decals_drawn = 0;
  t->camera_cell_x = (int)floorf(clamp_nan_low(t->camera_position[0] / t->cell_size, -1e8f, 1e8f));
  t->camera_cell_z = (int)floorf(clamp_nan_low(t->camera_position[2] / t->cell_size, -1e8f, 1e8f));
  int origin[TERRAIN_NEAR_LEVELS][2];
  for (int level = TERRAIN_NEAR_LEVELS - 1; level >= 0; level--) {
    origin[level][0] = terrain_window_origin(t, level, t->camera_cell_x);
    origin[level][1] = terrain_window_origin(t, level, t->camera_cell_z);
    int dx = origin[level][0] - old[level][0], dz = origin[level][1] - old[level][1];
    if (dx == 0 && dz == 0) continue;
    scroll(t->near_textures[level], dx, dz, true);
    scroll(t->near_normal_textures[level], dx, dz, true);
    scroll(t->near_specular_textures[level], dx, dz, true);
    // Clearing the entering cells' valid flags is what makes the search below find them; their
    // textures still show the place they left.
    scroll(t->near_valid[level], dx, dz, false);
    scroll(t->near_stamps[level], dx, dz, false);
  }
  // New cells first, coarsest first, so a coarser valid texture always
  // covers what a finer one still lacks.
  int first = first_near_level();
  for (int level = TERRAIN_NEAR_LEVELS - 1; level >= first; level--) {
    for (int r = 0; r < TERRAIN_NEAR_WINDOW; r++) {
      for (int q = 0; q < TERRAIN_NEAR_WINDOW; q++) {
        if (t->near_valid[level][r][q] || !cell_on_field(t, level, origin[level][0] + q, origin[level][1] + r))
          continue;
        // A full build takes in any change so far, so a pending stamp would just cause the same
        // work again.
        t->near_stamps[level][r][q] = 0;
        t->near_valid[level][r][q] = 1;
        build_near(t, level, r, q, origin[level]);
        return;
      }
    }
  }
  // Then the oldest change.
  int best = INT_MAX, best_level = -1, best_r = 0, best_q = 0, best_far = -1;
  for (int level = first; level < TERRAIN_NEAR_LEVELS; level++) {
    for (int r = 0; r < TERRAIN_NEAR_WINDOW; r++) {
      for (int q = 0; q < TERRAIN_NEAR_WINDOW; q++) {
        int stamp = t->near_stamps[level][r][q];
        // Stamps are frame numbers, so the smallest has waited longest; 0 means nothing is
        // pending. On a tie the first one found stays.
        if (stamp > 0 && stamp < best) best = stamp, best_level = level, best_r = r, best_q = q;
      }
    }
  }
  for (int i = 0; i < far_count; i++) {
    int stamp = t->far_texture_stamps[i];
    if (stamp > 0 && stamp < best) best = stamp, best_level = -1, best_far = i;
  }
  if (best == INT_MAX) return;
  if (best_level >= 0) {
    // Cleared even when the cell is off the field, or it would be picked again on every call and
    // block the others.
    t->near_stamps[best_level][best_r][best_q] = 0;
    if (cell_on_field(t, best_level, origin[best_level][0] + best_q, origin[best_level][1] + best_r)) {
      build_near(t, best_level, best_r, best_q, origin[best_level]);
    }
    return;
  }
  t->far_texture_stamps[best_far] = 0;
  build_far(t, best_far);
}
