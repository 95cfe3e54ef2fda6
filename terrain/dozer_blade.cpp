// The earth-mover's blade: its setting each step, and the ground it works.
#include <cmath>

#include "bike/collide.h"
#include "bike/physics_world.h"
#include "core/vec.h"
#include "terrain/dozer.h"
#include "terrain/earthwork.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "terrain/tile_paint.h"

namespace {

const float kBladeReach = 7;
const float kBladeHalfWidth = 6;
const float kWheelRadius = 1;
const int kSmoothHalf = 10;  // 21 x 21 vertices

// The blade's lower edge as a level line: both ends share one height, a on the left and b on the
// right.
struct Blade {
  float a[3], b[3];  // the segment's ends
};

// False while the chassis points straight up or down (no forward on the
// ground) or its pose is broken.
bool blade_segment(const Dozer *d, Blade *out) {
  const dReal *r = dBodyGetRotation(d->chassis);
  // The chassis looks along its negative z axis, the third column of the rotation. Dropping the
  // height part leaves only the heading, so pitch does not shorten the reach.
  float forward[3] = {-(float)r[2], 0, -(float)r[10]};
  if (!normalise3(forward)) return false;
  // blade is the slope of the arm, and k keeps the arm's length at kBladeReach. At 0 the edge is 7
  // ahead and level with the base; at 1, k is about 0.71, putting it 4.95 ahead and 4.95 up, with
  // the half width down to 4.24.
  float k = 1 / sqrtf(1 + d->blade * d->blade);
  dVector3 base;
  // Two below the chassis centre, which is height 0 in the pose set by dozer_reset.
  dBodyGetRelPointPos(d->chassis, 0, -2, 0, base);
  float centre[3] = {(float)base[0] + kBladeReach * k * forward[0], (float)base[1] + kBladeReach * k * d->blade,
                     (float)base[2] + kBladeReach * k * forward[2]};
  float side[3] = {-forward[2] * kBladeHalfWidth * k, 0, forward[0] * kBladeHalfWidth * k};
  for (int i = 0; i < 3; i++) {
    out->a[i] = centre[i] - side[i];
    out->b[i] = centre[i] + side[i];
  }
  for (int i = 0; i < 3; i++) {
    if (!std::isfinite(out->a[i]) || !std::isfinite(out->b[i])) return false;
  }
  return true;
}

void nearest_on_segment(const Blade &s, const float q[3], float p[3]) {
  float ab[3], aq[3];
  sub3(ab, s.b, s.a);
  sub3(aq, q, s.a);
  float length2 = dot3(ab, ab);
  // Clamping holds the point between the ends, and a segment without length falls back to a.
  float t = length2 > 0 ? clampf(dot3(aq, ab) / length2, 0, 1) : 0;
  for (int i = 0; i < 3; i++) p[i] = s.a[i] + t * ab[i];
}

// Past the border the nearest edge vertex is repeated, so neighbourhood_mean can always divide by
// its full 441 samples.
float height_held(const Terrain *t, int x, int z) {
  int n = t->vertices_per_side;
  return t->heights[(size_t)clampi(z, 0, n - 1) * n + clampi(x, 0, n - 1)];
}

float neighbourhood_mean(const Terrain *t, int x, int z) {
  float sum = 0;
  for (int j = -kSmoothHalf; j <= kSmoothHalf; j++) {
    for (int i = -kSmoothHalf; i <= kSmoothHalf; i++) sum += height_held(t, x + i, z + j);
  }
  int side = 2 * kSmoothHalf + 1;
  return sum / (float)(side * side);
}

// The vertex column (or row) of a world coordinate, held on the field.
int field_index(const Terrain *t, double c) { return (int)clamp_nan_low(c, 0.0, (double)(t->vertices_per_side - 1)); }

// One vertex under the blade; true when it was worked.
bool work_vertex(Terrain *t, const Dozer *d, const Blade &s, int x, int z) {
  float v = t->tile_size;
  float h = t->heights[(size_t)z * t->vertices_per_side + x];
  // The vertex is lowered by v to match the cut, which treats the blade as a round bar of radius v
  // whose underside is compared with the lowered ground.
  float q[3] = {(float)x * t->cell_size, h - v, (float)z * t->cell_size}, p[3];
  nearest_on_segment(s, q, p);
  float dx = q[0] - p[0], dz = q[2] - p[2];
  // Squared distance in the ground plane only; height is judged separately by each mode.
  float n = dx * dx + dz * dz;
  switch (d->mode) {
    case DOZER_CUT_PUSH:
    case DOZER_CUT_DROP: {
      if (!(n < v * v)) return false;
      // With v = 2, edge height 3, ground 4 and n = 0, depth is 2 - (3 - 2) = 1, so the ground
      // drops to 3. Farther out the root shrinks and the cut gets shallower, leaving a rounded
      // trough. The n test above keeps the root real.
      float depth = (h - v) - (p[1] - sqrtf(v * v - n));
      if (!(depth > 0)) return false;
      terrain_set_vertex_height(t, x, z, h - depth);
      // Two vertex steps make one tile, hence the halved indices.
      terrain_tile_paint(t, x / 2, z / 2, 0);
      if (d->mode == DOZER_CUT_PUSH) {
        float away[3] = {dx, 0, dz};
        terrain_slide(t, x, z, away, depth, 1);
      }
      return true;
    }
    case DOZER_FILL: {
      // Within half a unit of the edge, and only where the blade is at or above the ground. The
      // slide points toward the blade, opposite to the push.
      if (!(n <= 0.25f) || !(p[1] >= h)) return false;
      float toward[3] = {-dx, 0, -dz};
      terrain_slide(t, x, z, toward, p[1] - h, 0);
      terrain_tile_paint(t, x / 2, z / 2, 0);
      return true;
    }
    // The blade's height plays no part here, and nothing is painted.
    case DOZER_SMOOTH:
      if (!(n <= 0.25f)) return false;
      terrain_set_vertex_height(t, x, z, neighbourhood_mean(t, x, z));
      return true;
  }
  return false;
}

void blade_work(Terrain *t, const Dozer *d) {
  Blade s;
  if (!blade_segment(d, &s)) return;
  float v = t->tile_size, cs = t->cell_size;
  if (!(cs > 0)) return;
  // Only vertices on the field: one off it has no dirt to give or take.
  int x0 = field_index(t, floor((double)(fminf(s.a[0], s.b[0]) - v) / cs));
  int x1 = field_index(t, ceil((double)(fmaxf(s.a[0], s.b[0]) + v) / cs));
  int z0 = field_index(t, floor((double)(fminf(s.a[2], s.b[2]) - v) / cs));
  int z1 = field_index(t, ceil((double)(fmaxf(s.a[2], s.b[2]) + v) / cs));
  bool worked = false;
  for (int z = z0; z <= z1; z++) {
    // work_vertex must stay on the left of ||, or the first worked vertex would stop all later
    // ones from being visited.
    for (int x = x0; x <= x1; x++) worked = work_vertex(t, d, s, x, z) || worked;
  }
  if (!worked) return;
  terrain_recompute_shading(t, x0, z0, x1, z1);
  t->deform_count++;
}

}  // namespace

void dozer_update_blade(Dozer *d) {
  const dReal *velocity = dBodyGetLinearVel(d->chassis);
  float speed = (float)sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  // The rise is proportional to distance travelled, so a standing machine does not lift its blade.
  // At speed 7 with target 0.5 the blade gains 0.25 per second after the halving below.
  float g = speed * (float)SIM_DT * d->blade_target / kBladeReach;
  // A target below the present setting takes effect at once, since the minimum picks it.
  float m = fminf(d->blade_target, d->blade + g / 2);
  if (d->blade_rate != 0) m = clampf(m + (float)SIM_DT * d->blade_rate, -1, 1);
  if (std::isfinite(m)) d->blade = m;
}

void dozer_blade_apply(Dozer *d) {
  if (!d || !terrain || !terrain->heights) return;
  // Wheel contacts come first, so they meet the ground as it stood before this step's blade work.
  for (dBodyID wheel : d->wheels) {
    const dReal *p = dBodyGetPosition(wheel);
    const dReal *r = dBodyGetRotation(wheel);
    float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
    // The wheel's own x axis, negated. It is the hinge axis, so rolling does not turn it.
    float left_axle[3] = {-(float)r[0], -(float)r[4], -(float)r[8]};
    collide_sphere_contact_fdir(terrain, centre, kWheelRadius, 1, 0.25f, left_axle, wheel);
  }
  blade_work(terrain, d);
}
