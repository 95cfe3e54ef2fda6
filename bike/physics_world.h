// The one physics world of the simulation, its per-step contact group, and
// the step counters every bike reads. The race step advances sim_tick and
// empties contact_group after each world step.
#pragma once

#include <ode/ode.h>

// One simulation step: 1/128 s.
constexpr double SIM_DT = 1.0 / 128.0;

extern dWorldID physics_world;
extern dJointGroupID contact_group;
// The race owns these two (it sets them for a new session and advances
// sim_tick), but they live here because the bike step below it reads them:
// the engine, roost, crash and grip pulses and the object grid's contact
// stamps, and a lower library never includes a higher one's header.
extern int sim_tick;
extern int race_start_tick;

// Initialises the library (with its error handlers writing to the log),
// creates the world with gravity (0, -32, 0) and the contact group.
// Safe to call again: an existing world is kept.
void physics_world_create(void);
// Destroys the group and the world and closes the library.
void physics_world_destroy(void);
