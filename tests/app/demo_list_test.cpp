// The Playback Race list and the demos recorded since start-up: a race
// recorded with Record Demo is listed once it has ended, without a new scan,
// and plays from the list.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/menu_pages.h"
#include "app/scans.h"
#include "app/session.h"
#include "app/track_scan.h"
#include "race/demo.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"
#include "ui/menu.h"

namespace {

constexpr int kEnter = 0x101C;
const int kRiders = 2;
const int kSlots[kRiders] = {7, 9};

class PlaybackList : public RaceWorld {
 protected:
  void SetUp() override {
    RaceWorld::SetUp();
    // The start-up scans, as the game runs them, over the tracks afresh.
    free(track_folders);
    free(track_display_names);
    ASSERT_GT(scans_run(), 0);
    track_choice.index = track_find("rabbithill");
    menu_reset();
    menu_pages_install(&quit_);
    ui_keys = UiKeys{};
    ui_keys.enter = kEnter;
  }
  void TearDown() override {
    menu_reset();
    RaceWorld::TearDown();
    // The list points into the file layer's index, which the case's end
    // forgot.
    free(demo_files);
    free(demo_display_names);
    demo_files = demo_display_names = nullptr;
    demo_file_count = 0;
    for (ButtonWidget &button : demo_list_buttons) button.label = nullptr;
  }
  // Where the list shows the name, and how often.
  static int listed(const char *shown, int *times) {
    int at = -1;
    *times = 0;
    for (int i = 0; i < demo_file_count; i++) {
      if (strcmp(demo_display_names[i], shown) != 0) continue;
      at = i;
      ++*times;
    }
    return at;
  }
  // Records a short race under the name (none: the default demo); the race
  // ends as the game ends one, with the next race's start.
  void record_and_end_race(const char *save_name) {
    start_recorded_race(kSlots, kRiders);
    for (int step = 0; step < 128; step++) scripted_step();
    if (save_name[0]) {
      ASSERT_EQ(demo_set_save_name(save_name), 1);
    }
    int next[MAX_RIDERS] = {};
    next[0] = LINEUP_AUTOPILOT;
    session_start(next, 0, 0, 0, 1, 0);
  }
  volatile sig_atomic_t quit_ = 0;
};

TEST_F(PlaybackList, ARecordedRaceIsListedOnceItHasEndedAndPlaysFromTheList) {
  ASSERT_NE(demo_file_count, 0) << "the data set ships a demo";
  int times = 0;
  ASSERT_EQ(listed("default", &times), -1);
  struct Case {
    const char *save_name;  // what /namedemo gave
    const char *shown;
  } cases[] = {
      {"", "default"},
      {"evening.dvdemo", "evening"},
      {"", "default"},        // recorded again: still one entry
      {"zoo.dvdemo", "zoo"},  // after every other entry
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    int before = demo_file_count;
    bool known = listed(c.shown, &times) >= 0;
    record_and_end_race(c.save_name);
    int at = listed(c.shown, &times);
    ASSERT_GE(at, 0) << "not listed after the race";
    EXPECT_EQ(times, 1);
    EXPECT_EQ(demo_file_count, before + (known ? 0 : 1));
    for (int i = 1; i < demo_file_count; i++) EXPECT_LT(strcmp(demo_files[i - 1], demo_files[i]), 0) << "in order";
    ASSERT_LT(at, SCAN_LIST_BUTTONS);
    EXPECT_STREQ(demo_list_buttons[at].label, c.shown);

    // Chosen on the Playback Race page, it plays.
    menu_open(MENU_PLAYBACK);
    menu_item = 3 + at;
    menu_key(kEnter);
    EXPECT_EQ(menu_id, MENU_NONE);
    ASSERT_NE(demo_reader, nullptr);
    EXPECT_EQ(demo_rider_count, kRiders);
  }
  // A race every rider has finished is over: its demo is listed at once,
  // while the field still rolls on behind the results.
  start_recorded_race(kSlots, kRiders);
  for (int step = 0; step < 128; step++) scripted_step();
  ASSERT_EQ(demo_set_save_name("finished.dvdemo"), 1);
  scripted_step();
  EXPECT_EQ(listed("finished", &times), -1) << "listed while the race runs";
  results_final = 1;
  scripted_step();
  EXPECT_EQ(demo_writer, nullptr) << "still recording a race that is over";
  EXPECT_GE(listed("finished", &times), 0);
  EXPECT_EQ(times, 1);

  // A time trial's own lap demos stay out of the list.
  int before = demo_file_count;
  demo_list_add("rabbithill/lastlap.dvdemo");
  EXPECT_EQ(demo_file_count, before);
}

}  // namespace
