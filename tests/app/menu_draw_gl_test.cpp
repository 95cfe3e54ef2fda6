// The menu pages drawn over a cleared frame: every item is drawn where the
// pointer finds it, the focused one is the bright box, the columns stand
// where the pages put them, and the main menu's notice fades out.
#include <gtest/gtest.h>

#include <vector>

#include "app/menu_pages.h"
#include "app/scans.h"
#include "app/settings.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "gfx/widget.h"
#include "race/series.h"
#include "tests/gfx/gl_picture.h"
#include "ui/console.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

constexpr int kWidth = GlPicture::width_, kHeight = GlPicture::height_;

class MenuDrawGl : public ScreenFontGl {
 protected:
  void SetUp() override {
    ScreenFontGl::SetUp();
    if (IsSkipped()) return;
    menu_reset();
    menu_pages_install(&quit_);
    game_clock = 0;
  }
  void TearDown() override {
    menu_reset();
    series_list = nullptr;
    series_count = 0;
    selected_series = series_list_page = 0;
    for (ButtonWidget &button : series_list_buttons) button.label = nullptr;
    for (ButtonWidget &button : demo_list_buttons) button.label = nullptr;
    ScreenFontGl::TearDown();
  }
  void draw(int page, int focused, const char *picture) {
    menu_open(page);
    menu_item = focused;
    gl_.clear(0, 0, 0);
    menu_draw();
    gl_.read_back();
    gl_.keep(picture);
  }
  // The item the pointer at (x, y) focuses, or -1.
  static int hovered(int x, int y) {
    pointer_x = -100, pointer_y = -100;
    menu_hover();
    menu_item = -1;
    pointer_x = x, pointer_y = y;
    menu_hover();
    return menu_item;
  }
  static const WidgetRect &rect(int page, int item) { return *menu_item_rect(&menu_page(page)->items[item]); }
  int box_grey(const WidgetRect &r) const {
    return gl_.pixel(r.x1 - 6, (r.y0 + r.y1) / 2)[0];  // right of any label
  }
  volatile sig_atomic_t quit_ = 0;
};

TEST_F(MenuDrawGl, EveryItemIsDrawnWhereThePointerFindsItAndTheFocusedOneIsBright) {
  // A series page needs its series; a list page shows only labelled entries.
  std::vector<SeriesEvent> events(3, SeriesEvent{});
  for (SeriesEvent &event : events) event.name = "Opener", event.points_by_standing[0] = 25;
  SeriesRecord series = {};
  series.name = "Summer Series";
  series.event_count = 3;
  series.events = events.data();
  series.rider_count = 4;
  series_list = &series;
  series_count = 1;
  selected_series = 0;
  const char *const demos[] = {"first", "second", "third"};
  for (int k = 0; k < 3; k++) demo_list_buttons[k].label = demos[k];

  const struct {
    int page;
    int focused;
    const char *picture;
    std::vector<int> hidden;  // items with nothing to draw
  } pages[] = {
      {MENU_MAIN, 2, "menu_main", {}},
      {MENU_NEW_RACE, 3, "menu_new_race", {}},
      {MENU_TIME_TRIAL, 2, "menu_time_trial", {}},
      {MENU_BIKE_SETUP, 3, "menu_bike_setup", {}},
      {MENU_SUSPENSION, 4, "menu_suspension", {}},
      {MENU_STABILITY, 1, "menu_stability", {}},
      {MENU_CONTROLS, 5, "menu_controls", {}},
      {MENU_GRAPHICS_SOUND, 7, "menu_graphics_sound", {}},
      {MENU_ADVANCED_GRAPHICS, 6, "menu_advanced_graphics", {}},
      {MENU_MULTIPLAYER, 3, "menu_multiplayer", {}},
      {MENU_PLAYBACK, 4, "menu_playback", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {MENU_SERIES_EVENT, 0, "menu_series_event", {}},
  };
  for (const auto &p : pages) {
    draw(p.page, p.focused, p.picture);
    const MenuPage *page = menu_page(p.page);
    for (int i = 0; i < page->count; i++) {
      const WidgetRect &r = rect(p.page, i);
      bool hidden = false;
      for (int h : p.hidden) hidden = hidden || h == i;
      if (hidden) {
        EXPECT_EQ(hovered((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), -1) << p.picture << " item " << i;
        continue;
      }
      ASSERT_GT(r.x1, r.x0) << p.picture << " item " << i;
      EXPECT_GE(r.x0, 0) << p.picture << " item " << i;
      EXPECT_LE(r.x1, kWidth) << p.picture << " item " << i;
      EXPECT_GE(r.y0, 0) << p.picture << " item " << i;
      EXPECT_LE(r.y1, kHeight) << p.picture << " item " << i;
      EXPECT_EQ(hovered((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), i) << p.picture << " item " << i;
    }
    EXPECT_GT(box_grey(rect(p.page, p.focused)), 120) << p.picture;
    if (p.focused != 0) {
      EXPECT_LT(box_grey(rect(p.page, 0)), 80) << p.picture;
    }
  }
}

TEST_F(MenuDrawGl, ColumnsStandWhereTheirPagesPutThem) {
  draw(MENU_BIKE_SETUP, 0, "menu_bike_setup_columns");
  // The right column of choices starts level with Arcade Physics.
  EXPECT_EQ(rect(MENU_BIKE_SETUP, 20).y0, rect(MENU_BIKE_SETUP, 15).y0);
  EXPECT_GT(rect(MENU_BIKE_SETUP, 20).x0, rect(MENU_BIKE_SETUP, 15).x1);
  // Bike stands half a row below Suspension and Gearing, right of it.
  EXPECT_GT(rect(MENU_BIKE_SETUP, 3).y0, rect(MENU_BIKE_SETUP, 1).y0);
  EXPECT_LT(rect(MENU_BIKE_SETUP, 3).y0, rect(MENU_BIKE_SETUP, 2).y0);
  EXPECT_GT(rect(MENU_BIKE_SETUP, 3).x0, rect(MENU_BIKE_SETUP, 1).x1);

  draw(MENU_NEW_RACE, 0, "menu_new_race_columns");
  EXPECT_EQ(rect(MENU_NEW_RACE, 2).y0, rect(MENU_NEW_RACE, 0).y0);  // Track beside Back
  EXPECT_GT(rect(MENU_NEW_RACE, 2).x0, rect(MENU_NEW_RACE, 0).x1);
  EXPECT_EQ(rect(MENU_NEW_RACE, 7 + 20).y0, rect(MENU_NEW_RACE, 7).y0);  // Gate 21 beside Gate 1
  EXPECT_GT(rect(MENU_NEW_RACE, 7 + 20).x0, rect(MENU_NEW_RACE, 7).x1);
  EXPECT_GT(rect(MENU_NEW_RACE, 7).y0, rect(MENU_NEW_RACE, 6).y1);  // the gates below Laps
}

TEST_F(MenuDrawGl, TheSeriesListShowsNoPageTurnsOnItsOnlyPage) {
  std::vector<SeriesRecord> all(20, SeriesRecord{});
  series_list = all.data();
  series_count = 20;
  for (int k = 0; k < 20; k++) series_list_buttons[k].label = "Series";
  draw(MENU_SERIES_LIST, 2, "menu_series_list");
  EXPECT_EQ(rect(MENU_SERIES_LIST, 1).x0, -1);   // Prev Page on page 0
  EXPECT_EQ(rect(MENU_SERIES_LIST, 22).x0, -1);  // Next Page on the last page
  EXPECT_GT(rect(MENU_SERIES_LIST, 21).x1, 0);
}

// The page's brightest pixel over the notice's lines, clear of the build stamp.
int notice_brightness(const GlPicture &gl) {
  int brightest = 0;
  for (int y = 690; y < 740; y++) {
    for (int x = 100; x < 600; x++) brightest = std::max(brightest, (int)gl.pixel(x, y)[0]);
  }
  return brightest;
}

TEST_F(MenuDrawGl, TheMainMenuNoticeFadesOutOverTheTenthSecond) {
  const double clocks[] = {0, 9.5, 10, 30};
  int seen[4];
  for (int k = 0; k < 4; k++) {
    game_clock = clocks[k];
    draw(MENU_MAIN, 0, k == 0 ? "menu_main_notice" : "menu_main_late");
    seen[k] = notice_brightness(gl_);
  }
  EXPECT_GT(seen[0], 200);
  EXPECT_LT(seen[1], seen[0] - 60);
  EXPECT_GT(seen[1], seen[2] + 60);
  EXPECT_EQ(seen[2], seen[3]);
  EXPECT_LT(seen[2], 80);  // the backdrop alone
}

TEST_F(MenuDrawGl, TheChooserDrawsOnlyTheEntriesOfItsPage) {
  static const char *const names[25] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                        "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y"};
  ChoiceWidget choice = {"Track", names, 25, 0, {0, 0, 0, 0}};
  menu_open(MENU_MAIN);
  menu_open_chooser(&choice, "Choose Track", menu_chooser_store);
  chooser_page = 1;
  for (int k = 0; k < CHOOSER_ENTRIES; k++) chooser_entries[k].label = k < 5 ? names[20 + k] : nullptr;
  gl_.clear(0, 0, 0);
  menu_draw();
  gl_.read_back();
  gl_.keep("menu_chooser");
  for (int item = 0; item < CHOOSER_ENTRIES + 3; item++) {
    const WidgetRect &r = menu_chooser_button(item)->rect;
    bool drawn = item < 2 + 5 || item == CHOOSER_ENTRIES + 2;
    if (drawn) {
      EXPECT_EQ(hovered((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), item) << item;
    } else {
      EXPECT_EQ(r.x0, -1) << item;
    }
  }
}

// Over a white frame: the console darkens the whole view to a quarter, the
// other pages' backdrop dims it to six tenths.
TEST_F(MenuDrawGl, TheConsoleDarkensTheViewAndTheQuitPageDimsIt) {
  console_clear();
  for (int i = 0; i < 60; i++) console_messagef("line %d of the console", i);
  const struct {
    int page;
    const char *picture;
    int grey;
  } pages[] = {{MENU_CONSOLE, "menu_console", 64}, {MENU_QUIT, "menu_quit", 153}, {MENU_MAIN, "menu_main_white", 153}};
  for (const auto &p : pages) {
    menu_open(p.page);
    gl_.clear(1, 1, 1);
    menu_draw();
    gl_.read_back();
    gl_.keep(p.picture);
    // A corner clear of text and items.
    EXPECT_NEAR(gl_.pixel(kWidth - 3, 3)[0], p.grey, 3) << p.picture;
    EXPECT_NEAR(gl_.pixel(kWidth * 3 / 4, kHeight * 3 / 4)[1], p.grey, 3) << p.picture;
  }
  console_scroll = 0;
}

}  // namespace
