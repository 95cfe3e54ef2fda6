// The start-up scans of the data: recorded demos and points series (with
// their saved standings), beside the track scan, and the ".series" reader.
#pragma once

#include "gfx/widget.h"

struct FileStream;
struct SeriesRecord;

enum { SCAN_LIST_BUTTONS = 20 };

extern const char **demo_files;          // file names as the file layer lists them
extern const char **demo_display_names;  // the name between the last "/" and the last "."
extern int demo_file_count;
extern int demo_list_page;
extern ButtonWidget demo_list_buttons[SCAN_LIST_BUTTONS];

extern int selected_series;
extern int series_list_page;
extern ButtonWidget series_list_buttons[SCAN_LIST_BUTTONS];

// Tracks, demos and series, once at start-up; the number of tracks.
int scans_run(void);
void demo_scan(void);
// A demo file recorded since the scan (a name as the file layer lists it)
// joins the list in its place; one already there, or a file outside the
// demos folder, changes nothing.
void demo_list_add(const char *name);
void series_scan(void);

// One ".series" file into the record (events allocated); 1 when every item
// read and every event's track is installed. On 0 nothing is left allocated.
int series_parse(FileStream *stream, const char *file_name, SeriesRecord *series);
// The saved results of a parsed series: completed events and standings.
void series_read_standings(SeriesRecord *series);
