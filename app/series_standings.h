// The standings tables of a series page: eight rounds a table, each table
// sorted by the points of every round up to its last one.
#pragma once

#include <cstddef>

#include "race/series.h"

enum { STANDINGS_ROUNDS_PER_TABLE = 8 };

struct StandingsRow {
  int row;  // 0 .. N-1 the series riders, N the player
  int points;
  int tie_break;
};

// More points first; equal points, the smaller tie-break first.
int series_compare_standing_rows(const void *a, const void *b);

struct StandingsTable {
  StandingsRow rows[SERIES_ROWS];  // sorted
  int row_count;
  int rounds;  // rounds shown, 1 .. 8 (0 in a series without a round)
  int last;    // 1 when no table follows
};

// Table b (0 for rounds 1 to 8) of the series.
void series_standings_table(const SeriesRecord *series, int b, StandingsTable *table);
// The text of row's cell for the round that event e closes, j the events
// of that round before e.
void series_round_cell(const SeriesRecord *series, int e, int j, int row, char *text, size_t size);
