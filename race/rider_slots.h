// The rider slots of the running session: one bike record and one kind per
// slot. Every per-rider table of the game has MAX_RIDERS entries.
#pragma once

struct RiderRecord;

enum { MAX_RIDERS = 160, NO_SLOT = 160 };

// How a slot's bike is driven.
enum { RIDER_LOCAL = 0, RIDER_FRAMES = 1, RIDER_AUTOPILOT = 2 };

extern RiderRecord *riders[MAX_RIDERS];
extern int rider_kinds[MAX_RIDERS];
