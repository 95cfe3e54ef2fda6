/*
 * Turns a series record into the rows and cell texts of its standings pages. A round may span
 * several events; the event that closes it carries the points and ranks, the events before it only
 * finishing places. Nothing is cached, so a table is summed again from the first round when asked
 * for.
 */
#include "app/series_standings.h"

#include <cstdio>

#include "core/heap_sort.h"

namespace {

// Clamped to the event count, as it bounds the reads of events below.
int completed(const SeriesRecord *series) {
  int c = series->completed_events;
  return c < 0 ? 0 : c > series->event_count ? series->event_count : c;
}

int standing_rank(const SeriesEvent *event, int row) { return event->standing_ranks[row]; }

// Ranks come from a standings file: one outside the table earns nothing.
int round_points(const SeriesEvent *event, int row) {
  return series_points_at(event->points_by_standing, standing_rank(event, row));
}

int finish_position(const SeriesEvent *event, int row) { return event->results[row] + 1; }

}  // namespace

int series_compare_standing_rows(const void *a, const void *b) {
  const StandingsRow *x = static_cast<const StandingsRow *>(a), *y = static_cast<const StandingsRow *>(b);
  if (x->points != y->points) return y->points - x->points;
  return x->tie_break - y->tie_break;
}

void series_standings_table(const SeriesRecord *series, int b, StandingsTable *table) {
  int rows = series->rider_count + 1;
  if (rows > SERIES_ROWS) rows = SERIES_ROWS;
  table->row_count = rows;
  for (int r = 0; r < rows; r++) table->rows[r] = StandingsRow{r, 0, 0};
  int done = completed(series), first_round = STANDINGS_ROUNDS_PER_TABLE * b;
  int round = 0, e = 0;
  table->rounds = 0;
  // Starts at round 1 even for later tables because points add up: table 1 sums rounds 1 to 16 and
  // shows 9 to 16.
  while (e < series->event_count && round < first_round + STANDINGS_ROUNDS_PER_TABLE) {
    const SeriesEvent *event = &series->events[e++];
    if (!series_event_closes_round(event)) continue;
    round++;
    if (round - 1 >= first_round) table->rounds++;
    // A round not yet run is still shown, but scores nothing.
    if (e - 1 >= done) continue;
    for (int r = 0; r < rows; r++) {
      table->rows[r].points += round_points(event, r);
      // Overwritten, not summed: the rank after the latest completed round decides ties.
      table->rows[r].tie_break = standing_rank(event, r);
    }
  }
  table->last = e >= series->event_count;
  heap_sort(table->rows, rows, sizeof table->rows[0], series_compare_standing_rows);
}

// With j 1, places 3 and 1 and 25 points read "25 (3-1)", or "- (3-)" while only the first event
// has run. With j 2 the cell stays "-" until the closing event is done. The caller must pass e of
// at least j, as the events before e are read.
void series_round_cell(const SeriesRecord *series, int e, int j, int row, char *text, size_t size) {
  int done = completed(series);
  const SeriesEvent *events = series->events;
  snprintf(text, size, "-");
  if (j == 1) {
    if (e < done) {
      snprintf(text, size, "%d (%d-%d)", round_points(&events[e], row), finish_position(&events[e - 1], row),
               finish_position(&events[e], row));
    } else if (e - 1 < done) {
      snprintf(text, size, "- (%d-)", finish_position(&events[e - 1], row));
    }
  } else if (j == 2) {
    if (e < done) {
      snprintf(text, size, "%d (%d-%d-%d)", round_points(&events[e], row), finish_position(&events[e - 2], row),
               finish_position(&events[e - 1], row), finish_position(&events[e], row));
    }
  } else if (e < done) {
    snprintf(text, size, "%d (%d)", round_points(&events[e], row), standing_rank(&events[e], row) + 1);
  }
}
