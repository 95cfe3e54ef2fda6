// The grid of a series event and the list pages' focus.
#include <gtest/gtest.h>

#include <vector>

#include "app/menu_pages.h"
#include "app/scans.h"
#include "app/series_event.h"
#include "app/session.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "ui/menu.h"

namespace {

struct GridCase {
  int riders;
  int completed;
  std::vector<int> previous_results;          // rows 0 .. riders (the player last)
  std::vector<std::pair<int, int>> expected;  // gate, lineup value
};

TEST(SeriesEvent, TheGridFollowsThePreviousResults) {
  const GridCase cases[] = {
      // First event: the riders in order on the small-field gates, then the player.
      {3, 0, {}, {{6, 1001}, {8, 1002}, {10, 1003}, {12, LINEUP_PLAYER}, {7, 0}}},
      // Later: the last finisher first; the player's own result orders it too.
      {3, 1, {0, 2, 1, 3}, {{6, LINEUP_PLAYER}, {8, 1002}, {10, 1003}, {12, 1001}}},
      // A stored result beyond the field counts as last, a negative one too.
      {3, 1, {0, 99, 1, -5}, {{6, 1002}, {8, LINEUP_PLAYER}, {10, 1003}, {12, 1001}}},
      // A full field starts from the middle of the row outwards.
      {20, 0, {}, {{10, 1001}, {9, 1002}, {11, 1003}, {0, 1020}, {20, LINEUP_PLAYER}}},
  };
  for (const GridCase &c : cases) {
    SeriesRecord series{};
    SeriesEvent events[2]{};
    series.events = events;
    series.event_count = 2;
    series.rider_count = c.riders;
    series.completed_events = c.completed;
    for (int k = 0; k < c.riders; k++) series.rider_numbers[k] = k + 1;
    for (size_t row = 0; row < c.previous_results.size(); row++) events[0].results[row] = c.previous_results[row];
    int lineup[MAX_RIDERS];
    series_event_lineup(&series, lineup);
    for (auto [gate, value] : c.expected) EXPECT_EQ(lineup[gate], value) << c.riders << " riders, gate " << gate;
  }
}

// More series riders than gates: the grid holds 40 and no more.
TEST(SeriesEvent, AFieldLargerThanTheGateRowStopsAtItsEnd) {
  SeriesRecord series{};
  SeriesEvent events[2]{};
  series.events = events;
  series.event_count = 2;
  series.rider_count = 160;
  for (int k = 0; k < 160; k++) series.rider_numbers[k] = k;
  for (int completed : {0, 1}) {
    series.completed_events = completed;
    int lineup[MAX_RIDERS];
    series_event_lineup(&series, lineup);
    int placed = 0;
    for (int i = 0; i < MAX_RIDERS; i++) placed += lineup[i] != LINEUP_EMPTY;
    EXPECT_EQ(placed, 40);
    for (int i = 40; i < MAX_RIDERS; i++) EXPECT_EQ(lineup[i], LINEUP_EMPTY);
  }
}

TEST(ListPages, FocusSkipsEmptyDemoEntriesOnTheLastPage) {
  constexpr int kUp = 0x1148, kDown = 0x1150;
  menu_reset();
  int quit = 0;
  menu_pages_install(&quit);
  ui_keys = UiKeys{};
  ui_keys.up = kUp;
  ui_keys.down = kDown;
  const char *files[] = {"demos/a.dvdemo", "demos/b.dvdemo"};
  demo_files = files;
  demo_file_count = 2;
  demo_list_page = 0;
  menu_open(MENU_PLAYBACK);
  menu_item = 4;  // the second demo
  menu_key(kDown);
  EXPECT_EQ(menu_item, 23);  // Next Page
  menu_key(kUp);
  EXPECT_EQ(menu_item, 4);
  demo_files = nullptr;
  demo_file_count = 0;
  menu_reset();
}

}  // namespace
