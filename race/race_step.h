// One fixed simulation step of the whole race, and the time-trial and start
// state it keeps.
#pragma once

#include <ode/ode.h>

// Steps left of the local rider's online false-start hold, and where the
// rider stood when the session started.
extern int false_start_hold;
extern float false_start_origin[3];

extern int time_trial_mode;
extern int best_lap_ticks;  // 0 = none
extern int last_lap_ticks;  // 0 when the last lap was incomplete

// The engine sound lives above the simulation; it registers these so the
// race step can silence demo riders and drop removed ghosts' voices.
extern void (*race_engine_volume_hook)(int slot, float volume);
extern void (*race_engine_free_hook)(int slot);
extern void (*race_engine_init_hook)(int slot, const char *bike_texture);

// The world step of phase 5; a benchmark may wrap it to time its share.
extern void (*race_world_step)(dWorldID world, dReal step);

// The parts of a step whose cost a benchmark weighs. When set, the hook is
// called each time the step moves on to another part, and once with
// RACE_PART_REST as the step ends.
enum {
  RACE_PART_COLLISIONS,
  RACE_PART_WORLD,
  RACE_PART_AUTOPILOT,
  RACE_PART_BIKE_PHYSICS,
  RACE_PART_REST,
  RACE_PART_COUNT
};
extern void (*race_part_hook)(int part);

void race_step(void);
// Heap-sort comparator over RiderRecord pointers: the faster bike first.
int compare_bikes_by_speed(const void *a, const void *b);
