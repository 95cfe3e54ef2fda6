// A whole evening of the real game played from the keyboard alone, through
// the display and the game's own event queue: a one-lap race set up and
// started from the New Race page, its results, and the Quit page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/common/temp_home.h"
#include "tests/common/x_input_driver.h"

namespace {

class NewRaceGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!driver_.connected()) GTEST_SKIP() << "no display with the X test extension";
  }
  // Each tap; a page just opened ignores keys until its next frame, so a
  // page change is given time to show.
  void taps(const std::string &key, int count = 1) {
    for (int i = 0; i < count; i++) ASSERT_TRUE(driver_.tap_key(key)) << key;
  }
  static void let_the_page_show() { usleep(400000); }
  bool wait_for_file(const std::string &name, int seconds) {
    for (int i = 0; i < seconds * 10; i++) {
      bool ok = false;
      read_file(home_dir() + name, &ok);
      if (ok) return true;
      usleep(100000);
    }
    return false;
  }
  XInputDriver driver_;
};

// "--warp" runs the race a hundred steps a frame, so the lap is over in
// seconds however slowly the display draws it.
TEST_F(NewRaceGl, AOneLapRobotRaceSetUpFromTheMenuFinishesAndTheQuitPageEndsTheGame) {
  ASSERT_TRUE(driver_.start_game(root(), {"--warp"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  let_the_page_show();
  // The main menu shows from the start; Esc takes it away and brings it back.
  taps("Escape");
  let_the_page_show();
  taps("Escape");
  let_the_page_show();
  taps("Return");  // New Race
  let_the_page_show();
  taps("Down", 6);  // Laps, from 5 down to 1
  taps("Left", 4);
  taps("Down");  // Gate 1: Empty, Human, Robot
  taps("Right", 2);
  taps("Up", 6);  // Start
  taps("Return");
  // The main menu over a race the player only watches: the race runs on
  // under it to the flag.
  let_the_page_show();
  taps("Escape");

  ASSERT_TRUE(wait_for_file("results.txt", 240)) << driver_.log();
  std::string results = read_file(home_dir() + "results.txt");
  EXPECT_NE(results.find("|Laps=1|Track=rabbithill|"), std::string::npos) << results;

  taps("Down", 8);  // Quit
  taps("Return");
  let_the_page_show();
  taps("space");  // any key
  EXPECT_EQ(driver_.wait_for_exit(), 0) << driver_.errors();
  std::string config = read_file(home_dir() + "config");
  EXPECT_NE(config.find("\nslot00=Robot\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nslot01=Empty\n"), std::string::npos) << config;
  size_t laps = config.find("\nlaps=");
  ASSERT_NE(laps, std::string::npos) << config;
  EXPECT_EQ(std::stod(config.substr(laps + 6)), 1.0) << config;
  EXPECT_NE(driver_.log().find("] Window shutdown complete"), std::string::npos) << driver_.log();
}

}  // namespace
