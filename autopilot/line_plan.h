// Choosing lines: which line can follow which, the cost of a line in each
// driving mode, the cheapest chains over a run of sections, and the lap's
// preferred lines.
#pragma once

#include "bike/rider_record.h"
#include "track/track.h"

enum {
  PLAN_NO_LINE = LINE_SLOTS,  // predecessor entry where no line qualifies
  PLAN_MODES = 4,
};

// Costs in steps; an impossible link, and the ceiling every sum stops at.
constexpr int PLAN_IMPOSSIBLE = 100000000;
constexpr int PLAN_COST_CAP = 2000000000;

// Centre of the circle through three points in the x-z plane (y of p1).
void circle_centre_xz(float out[3], const LinePoint *p1, const LinePoint *p2, const LinePoint *p3);
// Cheapest chains over sections a .. a + n - 1: cost[r][j] starts with line
// r and can be followed by line j of the section after; pred holds n - 1
// blocks of LINE_SLOTS x LINE_SLOTS predecessors.
void autopilot_plan_sections(unsigned char *pred, int cost[LINE_SLOTS][LINE_SLOTS], int a, int n, int mode);
// The chosen line id per row (0 none) for one mode.
void autopilot_choose_lap_lines(int *out, int mode);
