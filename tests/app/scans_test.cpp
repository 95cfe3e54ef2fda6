/*
 * Checks how series files, saved standings, tracks and demos are found and read from a temporary
 * data and home folder. The helpers at the top build series text piece by piece, and the fixture
 * writes it to a file and runs the parser on it. Tracks come first: a series event names its track
 * by folder, so the track scan has to be done before a series is parsed. Results land in globals
 * such as the track, demo and series lists, so tests that add files reset the file index and scan
 * again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/scans.h"
#include "app/track_scan.h"
#include "core/fs.h"
#include "race/demo.h"
#include "race/series.h"
#include "tests/common/outside_files.h"
#include "tests/common/temp_home.h"

namespace {

// Builds one line of evenly stepped numbers: numbers(3, 20) gives "20 21 22", and a step of 0
// repeats the first number.
std::string numbers(int count, int first, int step = 1) {
  std::string text;
  for (int i = 0; i < count; i++) text += std::to_string(first + i * step) + " ";
  return text + "\n";
}

// An event block: 40 points by place and 40 by standing.
std::string event(const std::string &name, const std::string &track, bool closes_round = false) {
  std::string text = name + " " + track + "\n0 3\n";
  std::string places;
  // The first ten places earn 10 down to 1 and the other thirty earn 0.
  for (int i = 0; i < 40; i++) places += std::to_string(i < 10 ? 10 - i : 0) + " ";
  text += places + "\n";
  // Without a closing round the standing points are 40 zeros: one "0" padded with spaces to 80
  // characters, then 39 more. The padding keeps the first zero apart from the second.
  text += closes_round ? places + "\n" : std::string(80, ' ').replace(0, 1, "0") + numbers(39, 0, 0);
  return text;
}

// The counts are written as given, even when they disagree with the text that follows, so a case
// can claim four events and supply three. A negative rider count gets an empty line of numbers.
// Rider numbers run up from 20.
std::string series_text(int riders, const std::string &events_text, int event_count, const char *skill = "Amateur") {
  return "\"My Cup\"\n" + std::to_string(riders) + " " + skill + "\n" + numbers(riders > 0 ? riders : 0, 20) +
         std::to_string(event_count) + "\n" + events_text;
}

class Scans : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    write_file(data_dir() + "rabbithill/terrain.hf", "x");
    write_file(data_dir() + "rabbithill/desc", "Rabbit Hill\r\nmore");
    // This track is compressed and has no "desc", so its folder name has to serve as its display
    // name.
    write_file(data_dir() + "beta/terrain.hf.gz", "x");
    ASSERT_EQ(track_scan(), 2);
  }
  // Parses the text as a ".series" file.
  int parse(const std::string &text, SeriesRecord *series) {
    // Each call overwrites the same file. A file that can't be opened gives -1, which matches
    // neither expected result. After a success the caller frees series->events.
    write_file(data_dir() + "cup.series", text);
    FileStream *stream = fs_open("@cup.series", "rb");
    if (!stream) return -1;
    int ok = series_parse(stream, "cup.series", series);
    fs_close(stream);
    return ok;
  }
};

TEST_F(Scans, SeriesFiles) {
  std::string three = event("One", "rabbithill") + event("\"Second Race\"", "\"beta\"") +
                      event("Three", "rabbithill", true);
  struct Case {
    const char *what;
    std::string text;
    int ok;
  };
  const Case cases[] = {
      {"a good series", series_text(5, three, 3), 1},
      {"159 riders and the player fill the slots", series_text(159, three, 3), 1},
      {"160 riders leave no slot for the player", series_text(160, three, 3), 0},
      {"a negative rider count", series_text(-3, three, 3), 0},
      {"a negative event count", series_text(5, three, -1), 0},
      {"an absurd event count", series_text(5, three, 2000000000), 0},
      {"more events than the file holds", series_text(5, three, 4), 0},
      {"an unknown track drops the series", series_text(5, event("One", "rabbithill") + event("Two", "nowhere"), 2), 0},
      {"track folders match exactly", series_text(5, event("One", "RabbitHill"), 1), 0},
      {"no events at all", series_text(5, "", 0), 1},
      {"cut short in the points", series_text(5, "One rabbithill\n0 3\n1 2 3\n", 1), 0},
  };
  for (const Case &c : cases) {
    SeriesRecord series;
    EXPECT_EQ(parse(c.text, &series), c.ok) << c.what;
    // A refused series must leave no events behind, so there is nothing to free on this path.
    if (c.ok != 1) {
      EXPECT_EQ(series.events, nullptr) << c.what;
      continue;
    }
    EXPECT_STREQ(series.name, "My Cup") << c.what;
    EXPECT_STREQ(series.standings_file, "@cup.series_standings");
    EXPECT_EQ(series.skill, 1);
    free(series.events);
  }
  SeriesRecord series;
  ASSERT_EQ(parse(series_text(5, three, 3, "Legend"), &series), 1);
  EXPECT_EQ(series.skill, 2) << "an unknown skill word is Expert";
  // Numbers start at 20, so the fifth rider has 20 + 4 = 24.
  EXPECT_EQ(series.rider_numbers[4], 24);
  EXPECT_STREQ(series.events[1].name, "Second Race");
  EXPECT_EQ(series.events[1].track, track_find("beta"));
  EXPECT_EQ(series.events[0].points_by_position[0], 10);
  // The file gives 40 values, indexes 0 to 39; the entry just past them must read as 0.
  EXPECT_EQ(series.events[0].points_by_position[40], 0);
  EXPECT_EQ(series.events[2].points_by_standing[0], 10);
  free(series.events);
}

// An event's track is one of the installed folders: a name that climbs out
// of the data folder, even to a real track folder there, drops the series and
// opens nothing.
TEST_F(Scans, SeriesTrackNamesNeverLeaveTheDataFolder) {
  OutsideFiles outside(root(), {"terrain.hf", "desc"});
  for (std::string name : outside.names_for("")) {
    name.pop_back();  // the folder outside, without its last "/"
    SCOPED_TRACE(name);
    SeriesRecord series;
    EXPECT_EQ(parse(series_text(5, event("One", "\"" + name + "\""), 1), &series), 0);
    EXPECT_EQ(series.events, nullptr);
    EXPECT_FALSE(outside.opened());
  }
}

// With two riders and the player, a full line holds three places. Only full lines count as
// completed events, so "2 1" as a third line leaves the count at 2.
TEST_F(Scans, SavedStandings) {
  std::string four = event("A", "rabbithill") + event("B", "rabbithill") + event("C", "rabbithill") +
                     event("D", "rabbithill");
  struct Case {
    const char *what;
    const char *standings;
    int completed;
  };
  const Case cases[] = {
      {"two full lines", "1 2 3\n3 1 2\n", 2},
      {"a third line one short", "1 2 3\n3 1 2\n2 1\n", 2},
      {"no standings file", nullptr, 0},
      {"places outside the table", "0 999 -5\n2147483647 1 2\n", 2},
  };
  for (const Case &c : cases) {
    SeriesRecord series;
    ASSERT_EQ(parse(series_text(2, four, 4), &series), 1);
    std::string file = home_dir() + "cup.series_standings";
    // Removes the file of the case before, or the case without standings would read it.
    std::remove(file.c_str());
    if (c.standings) write_file(file, c.standings);
    series_read_standings(&series);
    EXPECT_EQ(series.completed_events, c.completed) << c.what;
    for (int e = 0; e < series.completed_events; e++)
      for (int row = 0; row <= series.rider_count; row++) {
        // Whatever number the file holds, the stored result must stay within 0 to SERIES_ROWS - 1.
        EXPECT_GE(series.events[e].results[row], 0) << c.what;
        EXPECT_LT(series.events[e].results[row], SERIES_ROWS) << c.what;
      }
    free(series.events);
  }
}

// A copy of a track in the home folder shows the original's name; starting
// on the copy's folder ("--track", a demo's track) starts on the copy.
TEST_F(Scans, ATrackIsChosenByItsFolderNotItsName) {
  write_file(home_dir() + "mycopy/terrain.hf", "x");
  write_file(home_dir() + "mycopy/desc", "Rabbit Hill\r\nmore");
  fs_reset_for_tests();
  // The arrays from the scan in SetUp are released before the new scan fills these globals again.
  free(track_folders);
  free(track_display_names);
  ASSERT_EQ(track_scan(), 3);
  // An unknown folder returns 0 and the choice stays on rabbithill, which the case before it
  // selected.
  const struct {
    const char *folder;
    int found;
    const char *chosen;
  } cases[] = {{"mycopy", 1, "mycopy"}, {"rabbithill", 1, "rabbithill"}, {"nowhere", 0, "rabbithill"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(track_choose(c.folder), c.found);
    EXPECT_STREQ(track_folders[track_choice.index], c.chosen);
  }
}

TEST_F(Scans, StartUpScans) {
  // Only the first two files belong in the demo list: the third has another ending and the fourth
  // lies outside "demos". A bare ".dvdemo" still counts, with an empty display name.
  write_file(data_dir() + "demos/race one.dvdemo", "x");
  write_file(data_dir() + "demos/.dvdemo", "x");
  write_file(data_dir() + "demos/notes.txt", "x");
  write_file(data_dir() + "elsewhere/x.dvdemo", "x");
  write_file(data_dir() + "a.series", series_text(3, event("One", "rabbithill"), 1));
  write_file(data_dir() + "b.series", series_text(3, event("One", "nowhere"), 1));
  write_file(data_dir() + "c.series", series_text(2, event("One", "beta"), 1));
  // Two riders and the player make this one full line, hence one completed event. It puts row 0
  // second, stored as 1 because results count from 0.
  write_file(home_dir() + "c.series_standings", "2 1 3\n");
  fs_reset_for_tests();  // the index is taken once: see the new files
  free(track_folders);
  free(track_display_names);
  EXPECT_EQ(scans_run(), 2);
  ASSERT_EQ(demo_file_count, 2);
  EXPECT_STREQ(demo_files[0], "demos/.dvdemo");
  EXPECT_STREQ(demo_display_names[0], "");
  EXPECT_STREQ(demo_display_names[1], "race one");
  EXPECT_STREQ(demo_list_buttons[1].label, "race one");
  // The entry after the last demo must have a null label.
  EXPECT_EQ(demo_list_buttons[2].label, nullptr);
  ASSERT_EQ(series_count, 2) << "the series naming an unknown track is dropped";
  EXPECT_STREQ(series_list[0].standings_file, "@a.series_standings");
  EXPECT_EQ(series_list[0].completed_events, 0);
  EXPECT_EQ(series_list[1].completed_events, 1);
  EXPECT_EQ(series_list[1].events[0].results[0], 1);
  EXPECT_STREQ(series_list_buttons[0].label, "My Cup");
  EXPECT_EQ(current_series, -1);
  EXPECT_EQ(current_event, -1);
  // A demo's track must be one of these.
  ASSERT_NE(demo_track_known_hook, nullptr);
  EXPECT_TRUE(demo_track_known_hook("beta"));
  EXPECT_FALSE(demo_track_known_hook("gamma"));
  // A demo recorded later joins the list.
  EXPECT_EQ(demo_recording_closed_hook, demo_list_add);
  // Byte order would put the capital R first, so this order can't come from a plain comparison of
  // the display names. "Rabbit Hill" is only the first line of its "desc", without the line
  // ending.
  EXPECT_STREQ(track_display_names[0], "beta");
  EXPECT_STREQ(track_display_names[1], "Rabbit Hill");
  demo_reset_for_tests();
}

}  // namespace
