// The console's commands on the game shell's own settings and files.
#include <gtest/gtest.h>

#include <string>

#include "app/console_shell.h"
#include "app/named_setups.h"
#include "app/plain_settings.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "core/console.h"
#include "net/net.h"
#include "tests/common/temp_home.h"
#include "track/track.h"
#include "ui/console.h"

namespace {

// Typed command lines go through console_execute(), and each case checks the newest console line
// together with the settings, files or flags the command should have touched. The return value
// alone is not enough, as refused commands return 1 too. The commands exist only once SetUp() has
// installed them.
class ConsoleShellCommands : public TempHome {
 protected:
  void SetUp() override {
    // The base comes first, so that the home folder is ready before the commands are installed.
    TempHome::SetUp();
    console_clear();
    console_shell_install();
  }
  // console_ring_next is the slot to be written next, so the newest line is one before it. Adding
  // CONSOLE_LINES keeps the index from going negative when that slot is 0.
  static std::string last_line() { return console_ring[(console_ring_next + CONSOLE_LINES - 1) % CONSOLE_LINES]; }
};

TEST_F(ConsoleShellCommands, SetupsAreWrittenAndReadBackByName) {
  roll_damping_slider.value = 12;
  EXPECT_EQ(console_execute("/writesetup  race day "), 1);
  EXPECT_EQ(last_line(), "Setup written");
  EXPECT_NE(read_file(home_dir() + "setups/race day"), "");
  roll_damping_slider.value = 50;
  // Cleared so that the 1 below can only come from reading the setup.
  net_rider_info_dirty = 0;
  console_execute("/readsetup race day");
  EXPECT_EQ(last_line(), "Setup updated");
  EXPECT_EQ(roll_damping_slider.value, 12);
  EXPECT_EQ(net_rider_info_dirty, 1);
}

// A refused or unreadable name never reads as success.
TEST_F(ConsoleShellCommands, SetupNamesOutsideTheFolderAreRefused) {
  for (const char *line : {"/writesetup ..", "/writesetup", "/writesetup ../config"}) {
    console_clear();
    EXPECT_EQ(console_execute(line), 1) << line;
    EXPECT_NE(last_line(), "Setup written") << line;
  }
  net_rider_info_dirty = 0;
  console_execute("/readsetup missing");
  EXPECT_EQ(last_line(), "Error reading setup");
  // The flag is raised even though no setup was read.
  EXPECT_EQ(net_rider_info_dirty, 1);
}

// A name past the limit is refused whole: cut, it would name another setup.
TEST_F(ConsoleShellCommands, SetupNamesPastTheLimitAreRefusedNotCut) {
  char name[1100];
  // With the 8 characters of "@setups/" this makes 1023, or 1024 with the closing zero. Blanks at
  // the end are trimmed before the length is checked, so they do not count.
  const std::string longest(1015, 'a');
  EXPECT_EQ(setup_file_name((longest + "  ").c_str(), name, sizeof name), 1);
  EXPECT_EQ(std::string(name), "@setups/" + longest);
  console_clear();
  EXPECT_EQ(setup_write_named((longest + "b").c_str()), 0);
  EXPECT_EQ(last_line(), "Setup name too long");
  EXPECT_EQ(setup_read_named((longest + "b").c_str()), 0);
}

// The info file is named after the loaded folder: only a folder the track
// scan listed may name it.
TEST_F(ConsoleShellCommands, TrackInfoIsWrittenOnlyForAScannedTrack) {
  const char *folders[] = {"hills"}, *names[] = {"Rolling Hills"};
  track_folders = folders;
  track_display_names = names;
  track_count = 1;
  const struct {
    const char *loaded;
    const char *file;
    bool written;
  } cases[] = {{"hills", "hills.trackinfo", true},
               {"../hills", "../hills.trackinfo", false},
               {"dunes", "dunes.trackinfo", false}};
  for (const auto &c : cases) {
    track_dir = c.loaded;
    console_clear();
    EXPECT_EQ(console_execute("/savetrackinfo"), 1) << c.loaded;
    bool ok = false;
    std::string info = read_file(home_dir() + c.file, &ok);
    EXPECT_EQ(ok, c.written) << c.loaded;
    if (c.written) {
      EXPECT_EQ(last_line(), "Track info saved to hills.trackinfo");
      EXPECT_NE(info.find("longname=Rolling Hills\n"), std::string::npos) << info;
    } else {
      EXPECT_EQ(last_line(), std::string("Track info not saved: \"") + c.loaded + "\" is not in the track list");
    }
  }
  // The arrays end with this case, so the globals must not keep pointing at them.
  track_dir = nullptr;
  track_folders = track_display_names = nullptr;
  track_count = 0;
}

TEST_F(ConsoleShellCommands, TogglesReachTheShellSettings) {
  draw_ping = 1;
  console_execute("/toggleping");
  EXPECT_EQ(draw_ping, 0);
  EXPECT_EQ(last_line(), "Ping display OFF");
  console_execute("/fov 30");
  EXPECT_EQ(fov_slider.value, 30);
}

}  // namespace
