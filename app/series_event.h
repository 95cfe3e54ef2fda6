// Starting the next event of the selected points series: its grid is
// ordered by the previous event's results.
#pragma once

struct SeriesRecord;

// The grid of the series' next event: series riders as 1000 + race number,
// the player as 1; riders beyond the 40 gates of the order stay out.
void series_event_lineup(const SeriesRecord *series, int *lineup);
// 1 when an event was started, 0 when the selected series has none left.
int session_start_series_event(void);
