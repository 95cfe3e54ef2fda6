// The menu pages that act on the game shell's settings and start races:
// registered with the menus at start-up.
#pragma once

#include <csignal>

#include "race/rider_slots.h"

// The lineup of the last race started from New Race or at start-up.
extern int race_lineup[MAX_RIDERS];

void menu_pages_install(volatile sig_atomic_t *quit_flag);
// The lineup the New Race page starts, moved on by rotate places: entry i
// goes to (rotate + i) modulo the slot count, whatever the sign of rotate.
void menu_rotate_lineup(int *lineup, int rotate);
// The race again with its lineup moved rotate slots on and the New Race
// page's record, minutes, laps and skill.
void menu_restart_race(int rotate);
