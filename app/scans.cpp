/*
 * Builds the lists of demos and series that the menus page through, from the names the file layer
 * lists. A demo is kept by name alone, while a series file is parsed into a record and then joined
 * with its saved standings. The demo and series arrays are globals, replaced whole by a new scan;
 * buttons hold pointers to their labels, so they are labelled again after a change. Tracks must be
 * scanned first, because parsing a series resolves its track folders to indexes.
 */
#include "app/scans.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/track_scan.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/string_pool.h"
#include "platform/vorl_log.h"
#include "race/demo.h"
#include "race/series.h"

const char **demo_files = nullptr;
const char **demo_display_names = nullptr;
int demo_file_count = 0;
int demo_list_page = 0;
ButtonWidget demo_list_buttons[SCAN_LIST_BUTTONS];

int selected_series = 0;
int series_list_page = 0;
ButtonWidget series_list_buttons[SCAN_LIST_BUTTONS];

namespace {

// The player is one more rider, and every rider needs a slot.
const int kMaxSeriesRiders = 159;
// Each event holds over eighty numbers, so no real file comes near this.
const int kMaxSeriesEvents = 1024;
// Length of both points tables of an event; with the minutes and laps that makes 82 numbers.
const int kPointsRead = 40;
const char *const kSkills[] = {"Novice", "Amateur", "Expert"};

bool starts_with(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool ends_with(const char *text, const char *suffix) {
  size_t a = strlen(text), b = strlen(suffix);
  return a >= b && strcmp(text + a - b, suffix) == 0;
}

// A double-quoted text, or failing that one word.
bool read_name(FileStream *stream, char name[1024]) {
  // The width of 1023 leaves room for the terminator in the 1024 byte buffers.
  if (fs_scanf(stream, " \"%1023[^\"]\"", name) == 1) return true;
  return fs_scanf(stream, "%1023s", name) == 1;
}

bool read_ints(FileStream *stream, int *out, int count) {
  // A count of 0 succeeds without reading, as for a series without riders.
  for (int i = 0; i < count; i++) {
    if (fs_scanf(stream, "%d", &out[i]) != 1) return false;
  }
  return true;
}

bool parse_event(FileStream *stream, SeriesEvent *event) {
  char name[1024], folder[1024];
  if (!read_name(stream, name) || !read_name(stream, folder)) return false;
  event->track = track_find(folder);
  if (event->track < 0) {
    console_messagef("Series event \"%s\": the track \"%s\" is not installed\n", name, folder);
    return false;
  }
  // Interned because name is a local buffer and the event outlives this call.
  event->name = string_intern(name);
  if (fs_scanf(stream, "%d %d", &event->minutes, &event->laps) != 2) return false;
  if (!read_ints(stream, event->points_by_position, kPointsRead)) return false;
  if (!read_ints(stream, event->points_by_standing, kPointsRead)) return false;
  if (verbose) vorl_log("  event %s (%s)\n", folder, name);
  return true;
}

// The menus' buttons show one page of a list.
void label_buttons(ButtonWidget *buttons, const char *const *labels, int count, int page) {
  for (int k = 0; k < SCAN_LIST_BUTTONS; k++) {
    // With 20 buttons a page, button 3 of page 2 shows entry 43; a button past the end gets a null
    // label.
    int i = SCAN_LIST_BUTTONS * page + k;
    buttons[k].label = i < count ? labels[i] : nullptr;
  }
}

int installed_track(const char *folder) { return track_find(folder) >= 0; }

// The demo list holds the files of the demos folder, recorded races alone.
bool is_demo_file(const char *name) { return starts_with(name, "demos/") && ends_with(name, ".dvdemo"); }

// Takes only names that passed is_demo_file, which ensures the "/" and the "." searched for here.
// "demos/mx.1.dvdemo" gives "mx.1".
const char *demo_shown_name(const char *name) {
  const char *base = strrchr(name, '/') + 1;
  const char *dot = strrchr(base, '.');
  return string_intern(std::string(base, (size_t)(dot - base)).c_str());
}

}  // namespace

int series_parse(FileStream *stream, const char *file_name, SeriesRecord *series) {
  memset(series, 0, sizeof *series);
  char name[1024], skill[1024];
  if (!read_name(stream, name)) return 0;
  if (verbose) vorl_log("series %s (%s)\n", file_name, name);
  int riders = 0;
  if (fs_scanf(stream, "%d %1023s", &riders, skill) != 2) return 0;
  if (riders < 0 || riders > kMaxSeriesRiders) {
    console_messagef("Series %s: bad rider count %d\n", file_name, riders);
    return 0;
  }
  // A skill word not in kSkills counts as Expert.
  series->skill = 2;
  for (int i = 0; i < 3; i++) {
    if (strcmp(skill, kSkills[i]) == 0) series->skill = i;
  }
  series->rider_count = riders;
  if (!read_ints(stream, series->rider_numbers, riders)) return 0;
  int events = 0;
  if (fs_scanf(stream, "%d", &events) != 1) return 0;
  if (events < 0 || events > kMaxSeriesEvents) {
    console_messagef("Series %s: bad event count %d\n", file_name, events);
    return 0;
  }
  // At least one element is asked for, since calloc may return null for zero bytes and that would
  // pass for lack of memory.
  series->events = static_cast<SeriesEvent *>(calloc((size_t)(events > 0 ? events : 1), sizeof(SeriesEvent)));
  if (!series->events) fatal_out_of_memory();
  series->event_count = events;
  for (int e = 0; e < events; e++) {
    if (!parse_event(stream, &series->events[e])) {
      // Earlier failures return before anything is allocated; from here on the events must be
      // freed, and the record zeroed so that it keeps no stale pointer.
      free(series->events);
      memset(series, 0, sizeof *series);
      return 0;
    }
  }
  series->name = string_intern(name);
  series->standings_file = string_intern((std::string("@") + file_name + "_standings").c_str());
  return 1;
}

// Reads rider_count + 1 places for an event, the player's last. An event counts as completed only
// when its whole set was read, so a file cut short keeps the events before the cut.
void series_read_standings(SeriesRecord *series) {
  series->completed_events = 0;
  FileStream *stream = fs_open(series->standings_file, "rb");
  if (stream) {
    for (int e = 0; e < series->event_count; e++) {
      SeriesEvent *event = &series->events[e];
      int row = 0;
      for (; row <= series->rider_count; row++) {
        int place;
        if (fs_scanf(stream, "%d", &place) != 1) break;
        // A place outside the table scores nothing rather than reading
        // past the points.
        event->results[row] = place >= 1 && place <= SERIES_ROWS - 1 ? place - 1 : SERIES_ROWS - 1;
      }
      if (row <= series->rider_count) break;
      series->completed_events++;
    }
    fs_close(stream);
  }
  // Runs without a standings file too, then with no completed events.
  series_compute_standings(series);
}

void demo_scan(void) {
  const char *const *names = fs_list_names();
  int capacity = 0;
  // Counts the whole listing, more than the demos need, so the second pass cannot overrun the
  // arrays.
  for (int i = 0; names[i]; i++) capacity++;
  free(demo_files);
  free(demo_display_names);
  demo_files = static_cast<const char **>(xmalloc(sizeof(char *) * (size_t)(capacity + 1)));
  demo_display_names = static_cast<const char **>(xmalloc(sizeof(char *) * (size_t)(capacity + 1)));
  demo_file_count = 0;
  for (int i = 0; names[i]; i++) {
    const char *name = names[i];
    if (!is_demo_file(name)) continue;
    // Keeps the file layer's own pointer, which therefore has to outlive the list; demo_list_add
    // interns its name instead.
    demo_files[demo_file_count] = name;
    demo_display_names[demo_file_count] = demo_shown_name(name);
    if (verbose) vorl_log("%s -> %s\n", demo_display_names[demo_file_count], name);
    demo_file_count++;
  }
  demo_files[demo_file_count] = nullptr;
  demo_display_names[demo_file_count] = nullptr;
  demo_list_page = 0;
  label_buttons(demo_list_buttons, demo_display_names, demo_file_count, 0);
}

// Finds the place by strcmp and so relies on demo_files being in that order.
void demo_list_add(const char *name) {
  if (!is_demo_file(name)) return;
  int at = 0;
  while (at < demo_file_count && strcmp(demo_files[at], name) < 0) at++;
  if (at < demo_file_count && strcmp(demo_files[at], name) == 0) return;
  // Room for the new entry and the closing null: 3 listed demos need 5 pointers.
  size_t bytes = sizeof(char *) * ((size_t)demo_file_count + 2);
  demo_files = static_cast<const char **>(xrealloc(demo_files, bytes));
  demo_display_names = static_cast<const char **>(xrealloc(demo_display_names, bytes));
  // Runs from the end down so that an entry is moved before its place is overwritten.
  for (int i = demo_file_count; i > at; i--) {
    demo_files[i] = demo_files[i - 1];
    demo_display_names[i] = demo_display_names[i - 1];
  }
  demo_files[at] = string_intern(name);
  demo_display_names[at] = demo_shown_name(name);
  demo_file_count++;
  demo_files[demo_file_count] = nullptr;
  demo_display_names[demo_file_count] = nullptr;
  // The page in view stays, its entries moved along by the new one.
  label_buttons(demo_list_buttons, demo_display_names, demo_file_count, demo_list_page);
}

void series_scan(void) {
  const char *const *names = fs_list_names();
  int capacity = 0;
  for (int i = 0; names[i]; i++) capacity += ends_with(names[i], ".series");
  // The records own their events, so these go before the list that points to them.
  for (int i = 0; i < series_count; i++) free(series_list[i].events);
  free(series_list);
  series_list = nullptr;
  series_count = 0;
  SeriesRecord *records = capacity > 0 ? static_cast<SeriesRecord *>(xmalloc(sizeof(SeriesRecord) * (size_t)capacity))
                                       : nullptr;
  for (int i = 0; names[i]; i++) {
    if (!ends_with(names[i], ".series")) continue;
    FileStream *stream = fs_open((std::string("@") + names[i]).c_str(), "rb");
    if (!stream) continue;
    // series_count moves on only after a success, so a series that fails leaves its place to the
    // next one.
    int ok = series_parse(stream, names[i], &records[series_count]);
    fs_close(stream);
    if (!ok) {
      console_messagef("Series %s could not be read\n", names[i]);
      continue;
    }
    series_read_standings(&records[series_count]);
    series_count++;
  }
  if (series_count == 0) {
    free(records);
    records = nullptr;
  }
  series_list = records;
  // These index the list just replaced, so they start afresh.
  selected_series = 0;
  current_series = -1;
  current_event = -1;
  series_list_page = 0;
  for (int i = 0; i < SCAN_LIST_BUTTONS; i++)
    series_list_buttons[i].label = i < series_count ? series_list[i].name : nullptr;
}

int scans_run(void) {
  // Must come before series_scan: a series is refused when track_find does not know one of its
  // tracks.
  int tracks = track_scan();
  demo_track_known_hook = installed_track;
  demo_recording_closed_hook = demo_list_add;
  demo_scan();
  series_scan();
  return tracks;
}
