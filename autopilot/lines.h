// Autopilot racing lines: the candidate lines of each stretch between two
// switch points, the per-step recording, learning and judging that the gate
// progress drives, and the per-track lines files.
#pragma once

#include <cstddef>

#include "bike/rider_record.h"

struct FileStream;

// One candidate line of one row of the line table.
struct LineRecord {
  LinePoint *points;  // NULL when empty
  int count;
  int own_time;   // steps, 1000000 when empty
  int pair_time;  // this section and the next, 1000000 when empty
  int uses;
  int best_own_time;
  int best_pair_time;
  int own_time_sum;
  int pair_time_sum;
  int failures;
  int last_pick;
  int id;
};

enum {
  LINE_TIME_NONE = 1000000,
  // Bounds of what a lines file may ask for; a file beyond them is refused.
  LINES_FILE_MAX_RECORDS = 4096,
  LINES_FILE_MAX_POINTS = 65536,
};

// The candidate lines of the loaded track, made with its timing:
// (first_lap_sections + lap_sections) rows of LINE_SLOTS records, and the
// preferred line of each mode per row.
extern LineRecord *line_table;
extern int *preferred_lines;  // 3 x (first_lap_sections + lap_sections)
extern int line_id_counter;
// Skill whose lines file is in the table, -1 none.
extern int lines_file_skill;
// 1 when the table is written back ("--learn").
extern int learn_lines;
extern const char *const lines_file_names[3];

// The empty record: no points, times 1000000.
void line_record_clear(LineRecord *record);
// Frees the points of every record of the table and clears it.
void line_table_clear(void);
// 1 when some row of the table holds a line.
int line_table_has_lines(void);
// An empty table of rows rows (the section counts already set), numbering
// new lines from 0 again.
void line_table_create(size_t rows);
// Frees the table and the preferred lines; safe without a table.
void line_table_free(void);
// Rows of the loaded table (0 without one).
int line_table_rows(void);
// The LINE_SLOTS records of a row.
LineRecord *line_table_row(int row);

// Line phases of the per-step progress: recording and the mishap charge
// before the gate crossing; learning or judging at a crossed switch point q
// reached at offset (0 the next position); slowing a finished autopilot
// rider's remaining path.
void autopilot_lines_before_crossing(RiderRecord *rider);
void autopilot_lines_at_switch_point(RiderRecord *rider, int q, int offset);
void autopilot_finish_path(RiderRecord *rider);

// Steps a line is expected to need for its section and the next.
int line_expected_ticks(const LineRecord *record);
// Slot 0..44 of the row to give up for a new line, or -1.
int autopilot_pick_line_to_evict(const LineRecord *row);

// Lines files: read at session start (with pruning and the analysis),
// written back only with learn_lines.
void autopilot_read_lines_file(int skill);
// 1 when a record was read (into record, or dropped when it is NULL); 0 when
// the file breaks off or is refused here, the record then empty.
int autopilot_read_line_record(FileStream *stream, LineRecord *record);
// Written only with learn_lines, and only when the table holds a line: an
// empty table has nothing to teach.
void autopilot_write_lines_file(const char *name);
// Says on the console, once per track, that the robots have no lines for the
// loaded timed track and so wait at the gate, and how to teach them.
void autopilot_report_missing_lines(void);
// The load-time pruning of the crowded first-lap rows.
void autopilot_prune_lines(void);
// Chooses the preferred lines of modes 0 to 2.
void autopilot_analyze_lines(void);
