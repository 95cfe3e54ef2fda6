// Points series: the events of a series, the results the finished races
// left in them and the standings file rewritten after each event.
#pragma once

enum { SERIES_ROWS = 161 };  // up to 160 series riders and the player

struct SeriesEvent {
  const char *name;
  int track;  // into the track list
  int minutes;
  int laps;
  int points_by_position[SERIES_ROWS];
  int points_by_standing[SERIES_ROWS];
  int results[SERIES_ROWS];         // per row the 0-based finishing position
  int standing_ranks[SERIES_ROWS];  // per row the 0-based rank after this event
};

struct SeriesRecord {
  const char *name;
  const char *standings_file;  // "@" + series file name + "_standings"
  int event_count;
  SeriesEvent *events;
  int completed_events;
  int skill;
  int rider_count;  // N, at most 160; row N is the player
  int rider_numbers[160];
};

extern SeriesRecord *series_list;
extern int series_count;
extern int current_series;  // -1 none
extern int current_event;   // -1 none

// The points of a table at a 0-based position; 0 beyond the table.
int series_points_at(const int *points, int position);
// 1 when the event ends a round: its first standing-points value is not 0.
int series_event_closes_round(const SeriesEvent *event);
// Stores the race into the current event and rewrites the standings.
void series_record_event_results(void);
// Recomputes every completed event's standing ranks.
void series_compute_standings(SeriesRecord *series);
