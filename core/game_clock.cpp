/*
 * Holds the shared clock value, which starts at zero.
 */
#include "core/game_clock.h"

double game_clock = 0.0;
