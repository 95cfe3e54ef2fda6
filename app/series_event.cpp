/*
 * Starts the next event of the selected series. The number of completed events picks both the
 * event to run and the earlier results that order its grid. The lineup is built as an array
 * indexed by gate, the track choice is set to the event's track, and session_start does the rest.
 */
#include "app/series_event.h"

#include "app/scans.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "net/net.h"
#include "race/rider_slots.h"
#include "race/series.h"

namespace {

constexpr int STEPS_PER_MINUTE = 60 * 128;
constexpr int SMALL_FIELD = 14;
constexpr int SMALL_FIELD_GATES = 15;

// A small field starts on every other gate from 6; a full one from the
// middle of the gate row outwards.
int gate_order(int rider_count, int order[GATE_COUNT]) {
  if (rider_count <= SMALL_FIELD) {
    // Gates 6, 8, 10 and so on up to 34.
    for (int i = 0; i < SMALL_FIELD_GATES; i++) order[i] = 6 + 2 * i;
    return SMALL_FIELD_GATES;
  }
  int n = 0;
  order[n++] = 10;
  // Gives 10, 9, 11, 8, 12 and so on to 0 and 20; the gates from 21 follow.
  for (int d = 1; d <= 10; d++) {
    order[n++] = 10 - d;
    order[n++] = 10 + d;
  }
  for (int gate = 21; gate < GATE_COUNT; gate++) order[n++] = gate;
  return n;
}

}  // namespace

void series_event_lineup(const SeriesRecord *series, int *lineup) {
  for (int i = 0; i < MAX_RIDERS; i++) lineup[i] = LINEUP_EMPTY;
  int order[GATE_COUNT];
  int gates = gate_order(series->rider_count, order);
  int riders = series->rider_count;
  // Before the first event the riders stand in file order with the player after them.
  if (series->completed_events == 0) {
    for (int k = 0; k < riders && k < gates; k++) lineup[order[k]] = LINEUP_SERIES + series->rider_numbers[k];
    if (riders < gates) lineup[order[riders]] = LINEUP_PLAYER;
    return;
  }
  // A stored result beyond the field counts as last.
  const int *results = series->events[series->completed_events - 1].results;
  auto result = [&](int row) { return results[row] < 0 || results[row] > riders ? riders : results[row]; };
  int next = 0;
  // Results count from 0, so riders is the last place: the last finisher gets the first gate of
  // the order. On equal results the lower row goes first and the player last.
  for (int v = riders; v >= 0 && next < gates; v--) {
    for (int k = 0; k < riders && next < gates; k++) {
      if (result(k) == v) lineup[order[next++]] = LINEUP_SERIES + series->rider_numbers[k];
    }
    if (next < gates && result(riders) == v) lineup[order[next++]] = LINEUP_PLAYER;
  }
}

int session_start_series_event(void) {
  if (selected_series < 0 || selected_series >= series_count) return 0;
  const SeriesRecord *series = &series_list[selected_series];
  if (series->completed_events >= series->event_count) return 0;
  const SeriesEvent *event = &series->events[series->completed_events];
  int lineup[MAX_RIDERS];
  series_event_lineup(series, lineup);
  if (event->track >= 0 && event->track < track_choice.count) track_choice.index = event->track;
  // While online session_start would take the server's track, so the connection ends first.
  net_disconnect();
  // 20 minutes become 153600 steps.
  session_start(lineup, 0, record_choice.index, event->minutes * STEPS_PER_MINUTE, event->laps, series->skill);
  return 1;
}
