/*
 * Bins statues that have a collision shape into grid cells, and collides a bike with the ground
 * and then with the statues near it. A rebuild inserts statues in rising index order, which keeps
 * every cell list sorted. The collision step merges the cells around the bike, using two shared
 * scratch lists in turn, so a statue spanning several cells is tested once. The startup call must
 * have made the scratch lists, and the track loader the cell arrays.
 */
#include "track/object_grid.h"

#include <cmath>

#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "terrain/terrain.h"
#include "track/track.h"

GrowableArray track_object_grid[OBJECT_GRID][OBJECT_GRID];
GrowableArray object_merge_lists[2];

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
enum { MERGE_LIST_CAPACITY = 16 };

// The range is checked before the cast, since converting a float that does not fit an int is
// undefined.
int clamp_cell(float v) {
  if (!(v >= 0)) return 0;  // NaN lands in the first band too
  if (v >= OBJECT_GRID - 1) return OBJECT_GRID - 1;
  return (int)v;
}

// Ascending merge of a and b without duplicates into out.
void merge_into(GrowableArray *out, const GrowableArray *a, const GrowableArray *b) {
  // out must be neither input, since it is emptied before they are read. Lists [1, 4] and [2, 4]
  // give [1, 2, 4]: equal heads are taken once and both sides step on.
  out->count = 0;
  const int *x = vorl_array_items<int>(a), *y = vorl_array_items<int>(b);
  int i = 0, j = 0;
  while (i < a->count || j < b->count) {
    int v;
    if (j >= b->count || (i < a->count && x[i] < y[j])) {
      v = x[i++];
    } else if (i >= a->count || y[j] < x[i]) {
      v = y[j++];
    } else {
      v = x[i++];
      j++;
    }
    vorl_array_push(out, &v);
  }
}

}  // namespace

void track_object_grid_startup(void) {
  for (GrowableArray &list : object_merge_lists) {
    if (list.data) continue;
    if (!vorl_array_create(&list, sizeof(int), MERGE_LIST_CAPACITY)) fatal_out_of_memory();
  }
}

void track_object_grid_shutdown(void) {
  for (GrowableArray &list : object_merge_lists) vorl_array_free(&list);
}

int track_object_grid_cell(float c) {
  float extent = terrain && terrain->extent > 0 ? terrain->extent : 1.0f;
  // With an extent of 1024 each band is 96 wide, starting at 128: 500 gives 3.875 and so band 3,
  // while 900 gives 8.04 and is clamped to 7.
  return clamp_cell(floorf(((c / extent) - 0.125f) * 4.0f / 3.0f * 8.0f));
}

// Enters the statue in each cell touched by the square around its bounding circle. Calls must come
// in rising index order, or the merge would miss duplicates.
void track_object_grid_insert(int index) {
  if (index < 0 || index >= track_statues.count) return;
  const Statue *statue = &vorl_array_items<Statue>(&track_statues)[index];
  if (!statue->shape) return;
  float b = shape_bounding_radius(statue->shape);
  int c0 = track_object_grid_cell(statue->x - b), c1 = track_object_grid_cell(statue->x + b);
  int r0 = track_object_grid_cell(statue->z - b), r1 = track_object_grid_cell(statue->z + b);
  for (int row = r0; row <= r1; row++) {
    for (int column = c0; column <= c1; column++) vorl_array_push(&track_object_grid[row][column], &index);
  }
}

void track_object_grid_rebuild(void) {
  for (int row = 0; row < OBJECT_GRID; row++) {
    for (int column = 0; column < OBJECT_GRID; column++) track_object_grid[row][column].count = 0;
  }
  for (int i = 0; i < track_statues.count; i++) track_object_grid_insert(i);
}

void track_collide_bike(RiderRecord *bike) {
  BikeGround ground;
  bike_find_ground(bike, &ground);
  BikeReach reach;
  bike_reach(bike, &reach);
  track_collide_bike_found(bike, &reach, &ground);
}

void track_collide_bike_found(RiderRecord *bike, BikeReach *reach, BikeGround *ground) {
  bike_collide_terrain_found(bike, ground);
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(bike));
  float x = (float)p[0], z = (float)p[2];
  int c0 = track_object_grid_cell(x - 6), c1 = track_object_grid_cell(x + 6);
  int r0 = track_object_grid_cell(z - 6), r1 = track_object_grid_cell(z + 6);

  const GrowableArray *candidates;
  if (c0 == c1 && r0 == r1) {
    candidates = &track_object_grid[r0][c0];
  } else {
    for (GrowableArray &list : object_merge_lists) list.count = 0;
    int turn = 0;
    for (int row = r0; row <= r1; row++) {
      for (int column = c0; column <= c1; column++) {
        // The list holding the result so far and one cell go into the other list; flipping turn
        // then makes that one the result.
        merge_into(&object_merge_lists[turn ^ 1], &object_merge_lists[turn], &track_object_grid[row][column]);
        turn ^= 1;
      }
    }
    candidates = &object_merge_lists[turn];
  }

  // Touching a statue moves no body, so one reach serves all of them.
  const int *indexes = vorl_array_items<int>(candidates);
  for (int i = 0; i < candidates->count; i++) {
    if (indexes[i] >= track_statues.count) continue;
    Statue *statue = &vorl_array_items<Statue>(&track_statues)[indexes[i]];
    float position[3] = {statue->x, statue->y, statue->z};
    if (bike_shape_out_of_reach(reach, statue->shape, position)) continue;
    const float *rotation = statue->facing != 0 ? kIdentity : statue->rotation;
    int bits = bike_collide_object(bike, reach, statue->shape, nullptr, position, rotation);
    if (bits) statue->last_contact_tick = sim_tick;
  }
}

// Compares the signs of two cross products in x and z, so the line through a and b counts as
// endless. Measuring q from b gives the same side as measuring from a, since both lie on the line.
// A point exactly on it counts with the positive side.
int track_points_straddle_line(const float a[3], const float b[3], const float p[3], const float q[3]) {
  float dx = b[0] - a[0], dz = b[2] - a[2];
  float side_p = dx * (p[2] - a[2]) - dz * (p[0] - a[0]);
  float side_q = dx * (q[2] - b[2]) - dz * (q[0] - b[0]);
  return (side_p < 0) != (side_q < 0);
}
