/*
 * Carries a race's order into the current series event, ranks the rows by points and writes the
 * standings file. Rows 0 to rider_count - 1 are the series' numbered riders; row rider_count is
 * the local player. series_record_event_results drives the rest and clears the current series and
 * event, so a race is recorded once.
 */
#include "race/series.h"

#include <cstdio>
#include <cstring>

#include "bike/rider_record.h"
#include "core/fs.h"
#include "race/results.h"
#include "race/rider_slots.h"

SeriesRecord *series_list = nullptr;
int series_count = 0;
int current_series = -1;
int current_event = -1;

// A position outside the table earns no points.
int series_points_at(const int *points, int position) {
  return position >= 0 && position < SERIES_ROWS ? points[position] : 0;
}

int series_event_closes_round(const SeriesEvent *event) { return event->points_by_standing[0] != 0; }

namespace {

void write_standings(const SeriesRecord *series) {
  if (!series->standings_file) return;
  FileStream *out = fs_open_replace(series->standings_file);
  if (!out) return;
  for (int e = 0; e < series->completed_events; e++) {
    // Results count from 0 and are written from 1.
    for (int row = 0; row <= series->rider_count; row++) fs_printf(out, "%d ", series->events[e].results[row] + 1);
    fs_puts(out, "\n");
  }
  fs_finish_replace(out);
}

// The series row of a rider's number text, -1 when no series rider has it.
int row_of_number(const SeriesRecord *series, const char *number) {
  char text[16];
  for (int i = 0; i < series->rider_count; i++) {
    snprintf(text, sizeof text, "%d", series->rider_numbers[i]);
    if (strcmp(text, number) == 0) return i;
  }
  return -1;
}

}  // namespace

void series_compute_standings(SeriesRecord *series) {
  // The extra row is the player's, so rider_count must stay below SERIES_ROWS.
  int rows = series->rider_count + 1;
  int total[SERIES_ROWS] = {};
  int completed = series->completed_events < series->event_count ? series->completed_events : series->event_count;
  for (int e = 0; e < completed; e++) {
    SeriesEvent *event = &series->events[e];
    for (int row = 0; row < rows; row++) total[row] += series_points_at(event->points_by_position, event->results[row]);
    if (!series_event_closes_round(event)) continue;
    for (int rank = 0; rank < rows; rank++) {
      int pick = -1;
      for (int row = 0; row < rows; row++) {
        if (total[row] == -1000000) continue;
        if (pick < 0 || total[row] > total[pick] ||
            (total[row] == total[pick] && event->results[row] < event->results[pick])) {
          pick = row;
        }
      }
      if (pick < 0) break;
      event->standing_ranks[pick] = rank;
      total[pick] = -1000000;
    }
  }
}

void series_record_event_results(void) {
  if (current_event == -1 || current_series == -1) return;
  if (current_series < 0 || current_series >= series_count) {
    current_series = current_event = -1;
    return;
  }
  SeriesRecord *series = &series_list[current_series];
  // Events are recorded strictly in order: only the next uncompleted one is accepted.
  if (series->completed_events != current_event || current_event >= series->event_count) {
    current_series = current_event = -1;
    return;
  }
  const RunningOrderEntry *source = results_final ? final_order : running_order;
  int n = series->rider_count;
  SeriesEvent *event = &series->events[series->completed_events];
  // Riders who do not appear share the last position, n.
  for (int row = 0; row < SERIES_ROWS; row++) event->results[row] = n;

  // Counts only riders who belong to the series, so an outsider who wins leaves position 0 to the
  // next series rider.
  int p = 0;
  for (int i = 0; i < running_order_count; i++) {
    int slot = source[i].slot;
    RiderRecord *rider = riders[slot];
    if (!rider) continue;
    if (rider_kinds[slot] == RIDER_LOCAL) {
      // Before the results are final, the player is placed only when finished and without a
      // penalty.
      bool placed = results_final || (bike_check_finished(rider) && race_cut_penalty(rider) == 0);
      if (placed) event->results[n] = p++;
    }
    int row = row_of_number(series, bike_get_number_text(rider));
    if (row >= 0) event->results[row] = p++;
  }
  // Must come before the standings, which cover completed events only.
  series->completed_events++;
  series_compute_standings(series);
  current_series = current_event = -1;
  write_standings(series);
}
