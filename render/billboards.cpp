/*
 * Draws the track's billboards as upright quads turned to the eye, in an order that blending can
 * use. The pass lists candidates as indices, drops those out of view, sorts and regroups the rest,
 * then opens one batch per run of equal textures. Only indices move, in billboard_sort_scratch:
 * its first half is the list, its second the sort's scratch. Listing comes first because it writes
 * the sort_key that sorting reads, and grouping relies on the sorted order.
 */
#include "render/billboards.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "core/vec.h"
#include "render/render_settings.h"
#include "render/render_stats.h"
#include "render/view_volume.h"
#include "track/track.h"

namespace {

// Keys are a fixed-point distance offset so that the range in front and
// behind the eye stays positive.
constexpr double kKeyScale = 1024;
// Distance 0 gets key 16777216 and one unit is 1024 keys, so anything below -16384 clamps to 0.
constexpr double kKeyOffset = 16777216;
constexpr double kKeyMax = 4294967295.0;

// The horizontal segment a billboard covers, relative to the eye.
struct Footprint {
  float minus[2], plus[2];
};

Footprint footprint(const Billboard *b, const float right[3], const float eye[3]) {
  float h = b->height * b->width / 2, x = b->x - eye[0], z = b->z - eye[2];
  return {{x - h * right[0], z - h * right[2]}, {x + h * right[0], z + h * right[2]}};
}

float cross2(const float p[2], const float q[2]) { return p[0] * q[1] - p[1] * q[0]; }

// Compares the angles two segments span from the eye in the ground plane; height is ignored. With
// b from (-1, -10) to (1, -10), m from (-1, -5) to (1, -5) gives 15 and -15, an overlap; m at x 5
// to 7 gives 75 and 45, none.
bool overlap(const Footprint &b, const Footprint &m) {
  return cross2(b.minus, m.plus) > 0 && cross2(b.plus, m.minus) < 0;
}

// Keeps the listed sprites the view can see: one wholly outside it costs the
// driver its vertices and clipping for no pixel.
int keep_seen(const Billboard *billboards, int *list, int n) {
  int kept = 0;
  for (int i = 0; i < n; i++) {
    const Billboard *b = &billboards[list[i]];
    // width is the vertical size and height * width the horizontal one. The sphere holds the quad
    // whichever way it turns: width 4 and height 0.5 give radius sqrt(4 + 1), about 2.24.
    float up = fabsf(b->width) / 2, side = fabsf(b->height * b->width) / 2;
    const float centre[3] = {b->x, b->y + b->width / 2, b->z};
    if (view_volume_sees(&render_view_volume, centre, sqrtf(up * up + side * side))) list[kept++] = list[i];
  }
  return kept;
}

}  // namespace

uint32_t billboard_depth_key(float s) {
  double key = floor((double)s * kKeyScale + kKeyOffset);
  return (uint32_t)clamp_nan_low(key, 0.0, kKeyMax);
}

int billboards_list(Billboard *billboards, int count, const float eye[3], const float back[3], int *list) {
  uint32_t eye_key = billboard_depth_key(dot3(back, eye));
  int n = 0;
  for (int i = 0; i < count; i++) {
    Billboard *b = &billboards[i];
    if (!b->texture || !b->a) continue;
    float position[3] = {b->x, b->y, b->z};
    float s = dot3(back, position);
    // Particles sit a little nearer than their centre, by their breadth.
    if (i < PARTICLE_BILLBOARDS) s += b->height * b->width;
    b->sort_key = billboard_depth_key(s);
    // back points away from the view, so a smaller key lies farther ahead. A key equal to the
    // eye's is left out.
    if (b->sort_key < eye_key) list[n++] = i;
  }
  return n;
}

void billboards_radix_sort(int *list, int *other, int n, const Billboard *billboards) {
  int *from = list, *to = other;
  for (int shift = 0; shift < 32; shift += 8) {
    int start[257] = {};
    // Counts go one place up so that the running sum leaves start[d] at digit d's first slot:
    // digits 2, 0, 2 give start[0] = 0 and start[2] = 1.
    for (int i = 0; i < n; i++) start[((billboards[from[i]].sort_key >> shift) & 255) + 1]++;
    for (int bucket = 0; bucket < 256; bucket++) start[bucket + 1] += start[bucket];
    for (int i = 0; i < n; i++) to[start[(billboards[from[i]].sort_key >> shift) & 255]++] = from[i];
    // Four passes make an even number of swaps, so the result ends in list. Each pass keeps equal
    // digits in order, which the later passes depend on.
    int *swap = from;
    from = to;
    to = swap;
  }
}

void billboards_group(int *list, int n, const Billboard *billboards, int lookahead, const float right[3],
                      const float eye[3]) {
  if (lookahead <= 1) return;
  for (int i = 0; i < n; i++) {
    int texture = billboards[list[i]].texture;
    int found = 0;
    for (int j = 1; j < lookahead && i + j < n; j++) {
      if (billboards[list[i + j]].texture == texture) {
        found = j;
        break;
      }
    }
    // 0 means no match, 1 that the match is already next.
    if (found < 2) continue;
    int moving = list[i + found];
    Footprint b = footprint(&billboards[moving], right, eye);
    bool blocked = false;
    // The moved sprite gets drawn before those it jumps, so one overlap would blend the pair in
    // the wrong order.
    for (int k = i + 1; k < i + found && !blocked; k++)
      blocked = overlap(b, footprint(&billboards[list[k]], right, eye));
    if (blocked) continue;
    // A B C A with found = 3 becomes A A B C; the next i is the moved sprite, so the run can grow.
    memmove(&list[i + 2], &list[i + 1], (size_t)(found - 1) * sizeof(int));
    list[i + 1] = moving;
  }
}

void render_draw_billboards(const float eye[3], const float rotation[9]) {
  const float back[3] = {rotation[2], rotation[5], rotation[8]};
  Billboard *billboards = vorl_array_items<Billboard>(&track_billboards);
  int count = track_billboards.count;
  if (count <= 0 || billboard_sort_scratch.count < 2 * count) return;
  int *list = vorl_array_items<int>(&billboard_sort_scratch), *other = list + count;
  int n = keep_seen(billboards, list, billboards_list(billboards, count, eye, back, list));
  billboards_radix_sort(list, other, n, billboards);
  float right[3] = {back[2], 0, -back[0]};
  // Looking straight up or down there is no side to face the sprites to.
  if (!normalise3(right)) return;
  billboards_group(list, n, billboards, render_settings.billboard_optimize_lookahead, right, eye);

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  int bound = -1;
  bool open = false;
  for (int i = 0; i < n; i++) {
    const Billboard *b = &billboards[list[i]];
    if (b->texture != bound) {
      // glBindTexture is not allowed between glBegin and glEnd, so the open batch ends first.
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, (GLuint)b->texture);
      texture_switch_count++;
      bound = b->texture;
      glBegin(GL_QUADS);
      open = true;
    }
    float h = b->height * b->width / 2;
    float dx = h * right[0], dz = h * right[2];
    glColor4ub(b->r, b->g, b->b, b->a);
    glTexCoord2f(0, 1);
    glVertex3f(b->x - dx, b->y, b->z - dz);
    glTexCoord2f(1, 1);
    glVertex3f(b->x + dx, b->y, b->z + dz);
    glTexCoord2f(1, 0);
    glVertex3f(b->x + dx, b->y + b->width, b->z + dz);
    glTexCoord2f(0, 0);
    glVertex3f(b->x - dx, b->y + b->width, b->z - dz);
  }
  if (open) glEnd();
  billboards_drawn = n;
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
