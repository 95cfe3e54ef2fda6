// Statues binned into a coarse 8 x 8 grid over the field, so each bike only
// tests the statues near it; and a small 2-D line test.
#pragma once

#include "platform/vorl_array.h"

struct BikeReach;
struct RiderRecord;
struct BikeGround;

enum { OBJECT_GRID = 8 };

// [row from z][column from x]: ascending statue indexes.
extern GrowableArray track_object_grid[OBJECT_GRID][OBJECT_GRID];
// The two lists the cells near a bike are merged into, made once at
// start-up (again only when freed) by every program that races.
extern GrowableArray object_merge_lists[2];

void track_object_grid_startup(void);
void track_object_grid_shutdown(void);

// Band of a coordinate: the middle three quarters of the field in eight
// equal bands, the margins joining the first and last.
int track_object_grid_cell(float c);
void track_object_grid_insert(int index);
void track_object_grid_rebuild(void);
void track_collide_bike(RiderRecord *bike);
// The same with the bike's ground search and its reach taken beforehand, no
// body having moved since.
void track_collide_bike_found(RiderRecord *bike, BikeReach *reach, BikeGround *ground);
int track_points_straddle_line(const float a[3], const float b[3], const float p[3], const float q[3]);
