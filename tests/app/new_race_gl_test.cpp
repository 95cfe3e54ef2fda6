// A whole evening of the real game played from the keyboard alone, through
// the display and the game's own event queue: a one-lap race set up and
// started from the New Race page, its results, and the Quit page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"
#include "tests/common/x_input_driver.h"

namespace {

class NewRaceGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!driver_.connected()) GTEST_SKIP() << "no display with the X test extension";
  }
  // Each tap returns once the game has shown the frames that take it in: a
  // page just opened ignores keys until its next frame, and a tap waits for
  // that.
  void taps(const std::string &key, int count = 1) {
    for (int i = 0; i < count; i++) ASSERT_TRUE(driver_.tap_key(key)) << key;
  }
  bool wait_for_file(const std::string &name, double seconds = kGenerousSeconds) {
    return wait_until(
        [&] {
          bool ok = false;
          read_file(home_dir() + name, &ok);
          return ok;
        },
        seconds);
  }
  // The sizes of the screenshots in the home folder, in their order.
  std::vector<std::pair<int, int>> screenshot_sizes() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto &entry : std::filesystem::directory_iterator(home_dir(), ignored)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("screenshot") && name.ends_with(".png")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::pair<int, int>> sizes;
    for (const std::string &name : names) {
      std::string png = read_file(home_dir() + name);
      if (png.size() < 24) continue;
      auto be32 = [&](size_t at) {
        return (int)((uint8_t)png[at] << 24 | (uint8_t)png[at + 1] << 16 | (uint8_t)png[at + 2] << 8 |
                     (uint8_t)png[at + 3]);
      };
      sizes.emplace_back(be32(16), be32(20));  // the header chunk's width and height
    }
    return sizes;
  }
  bool wait_for_screenshots(size_t count) {
    wait_until([&] { return screenshot_sizes().size() >= count; });
    return screenshot_sizes().size() == count;
  }
  XInputDriver driver_;
};

// "--warp" runs the race a hundred steps a frame, so the lap is over in
// seconds however slowly the display draws it.
TEST_F(NewRaceGl, AOneLapRobotRaceSetUpFromTheMenuFinishesAndTheQuitPageEndsTheGame) {
  // A window draws faster than the display's full screen.
  write_file(home_dir() + "config", "video_mode=Windowed\n");
  ASSERT_TRUE(driver_.start_game(root(), {"--warp"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  // The main menu shows from the start; Esc takes it away and brings it back.
  taps("Escape");
  taps("Escape");
  taps("Return");   // New Race
  taps("Down", 6);  // Laps, from 5 down to 1
  taps("Left", 4);
  taps("Down");  // Gate 1: Empty, Human, Robot
  taps("Right", 2);
  taps("Up", 6);  // Start
  taps("Return");
  // The main menu over a race the player only watches: the race runs on
  // under it to the flag.
  taps("Escape");

  ASSERT_TRUE(wait_for_file("results.txt", 240)) << driver_.log();
  std::string results = read_file(home_dir() + "results.txt");
  EXPECT_NE(results.find("|Laps=1|Track=rabbithill|"), std::string::npos) << results;

  taps("Down", 8);  // Quit
  taps("Return");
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

// The Video Mode choice is taken into use at once by Switch To Selected
// Mode Now: from a window of the configured size to the full screen.
TEST_F(NewRaceGl, SwitchToSelectedModeNowTurnsTheWindowIntoTheFullScreen) {
  write_file(home_dir() + "config", "xres=800\nyres=600\nvideo_mode=Windowed\n");
  ASSERT_TRUE(driver_.start_game(root(), {"--track", "rabbithill"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  taps("Escape");
  taps("s");
  ASSERT_TRUE(wait_for_screenshots(1)) << driver_.log();
  EXPECT_EQ(screenshot_sizes()[0], std::make_pair(800, 600));

  taps("Escape");
  taps("Down", 6);  // Graphics/Sound Setup
  taps("Return");
  taps("Down", 6);  // Video Mode: Default Fullscreen, Windowed
  taps("Left");
  taps("Down");  // Switch To Selected Mode Now
  taps("Return");
  taps("Escape");
  taps("s");
  ASSERT_TRUE(wait_for_screenshots(2)) << driver_.log();
  // The display's own size, which the test display makes larger.
  auto [width, height] = screenshot_sizes()[1];
  EXPECT_GT(width * height, 800 * 600) << width << "x" << height;

  driver_.close_window();
  EXPECT_EQ(driver_.wait_for_exit(), 0) << driver_.errors();
  // The full screen leaves the window size the player set alone.
  std::string config = "\n" + read_file(home_dir() + "config");
  EXPECT_NE(config.find("\nvideo_mode=Default Fullscreen\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nxres=800\nyres=600\n"), std::string::npos) << config;
}

}  // namespace
