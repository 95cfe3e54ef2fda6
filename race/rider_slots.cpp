/*
 * Storage for the slots, zeroed at load: empty, kind RIDER_LOCAL.
 */
#include "race/rider_slots.h"

RiderRecord *riders[MAX_RIDERS];
int rider_kinds[MAX_RIDERS];
