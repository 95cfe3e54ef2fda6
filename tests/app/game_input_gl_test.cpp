// The real game under the test display, played only through injected input:
// the keys and the close box travel the display, SDL and the game's event
// queue as a player's would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"
#include "tests/common/x_input_driver.h"

namespace {

class GameInputGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!driver_.connected()) GTEST_SKIP() << "no display with the X test extension";
  }

  int screenshots() const {
    int count = 0;
    std::error_code ignored;
    for (auto &entry : std::filesystem::directory_iterator(home_dir(), ignored)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("screenshot") && name.ends_with(".png")) count++;
    }
    return count;
  }

  XInputDriver driver_;
};

}  // namespace

// The race starts under the main menu: Esc takes the menu away, after which
// the screenshot key reaches the race, and the close box quits the ordinary
// way, config and all.
TEST_F(GameInputGl, KeysReachTheRaceAndTheCloseBoxQuits) {
  ASSERT_TRUE(driver_.start_game(root(), {"--track", "rabbithill"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  EXPECT_FALSE(driver_.tap_key("NoSuchKeyName"));

  // Under the menu the race never sees the key. Each tap returns once the
  // game has shown the frames that take it in, so the first is over before
  // Esc takes the menu away.
  ASSERT_TRUE(driver_.tap_key("s"));
  ASSERT_TRUE(driver_.tap_key("Escape"));
  ASSERT_TRUE(driver_.tap_key("s"));
  EXPECT_TRUE(wait_until([&] { return screenshots() > 0; })) << driver_.log();
  EXPECT_EQ(screenshots(), 1) << driver_.log();

  driver_.close_window();
  EXPECT_EQ(driver_.wait_for_exit(), 0) << driver_.errors();
  EXPECT_NE(read_file(home_dir() + "config").find("fov="), std::string::npos);
  EXPECT_NE(driver_.log().find("] Window shutdown complete"), std::string::npos) << driver_.log();
}
