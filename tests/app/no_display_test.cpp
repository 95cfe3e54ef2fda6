// The game started where there is no display to open: it fails with status
// 1, and the log and standard error both say that the display could not be
// opened, and why, beside the window's own failure.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

namespace {

class NoDisplay : public TempHome {};

TEST_F(NoDisplay, TheLogAndStandardErrorNameTheCause) {
  struct Case {
    const char *display;
    std::string cause;
  };
  // Display 9999 has no server: no test display counts that high.
  const Case cases[] = {
      {"", "Can't open a display (DISPLAY is not set): "},
      {":9999", "Can't open the display \":9999\": "},
  };
  for (const Case &c : cases) {
    ProgramResult r = run_program(game_executable(), {"--track", "rabbithill", "--nosound"},
                                  {{"DISPLAY", c.display},
                                   {"WAYLAND_DISPLAY", ""},
                                   {"XDG_DATA_HOME", root() + "/xdg"},
                                   {"DV_HOME", DV_GAME_DIR}});
    EXPECT_EQ(r.exit_status, 1) << c.display;
    std::string log = read_file(home_dir() + "lastlog.txt");
    EXPECT_NE(log.find("] Error: Can't register window class\n"), std::string::npos) << log;
    // The cause with the video library's reason after it, on one line.
    size_t in_log = log.find("] " + c.cause);
    ASSERT_NE(in_log, std::string::npos) << log;
    size_t reason = in_log + 2 + c.cause.size();
    EXPECT_GT(log.find('\n', reason), reason) << "a reason follows: " << log;
    size_t on_stderr = r.err.find(c.cause);
    ASSERT_NE(on_stderr, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(on_stderr, r.err.find('\n', on_stderr) - on_stderr),
              log.substr(in_log + 2, log.find('\n', in_log) - in_log - 2))
        << "the same line on both";
  }
}

}  // namespace
