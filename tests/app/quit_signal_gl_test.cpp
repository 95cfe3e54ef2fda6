// The real game under the test display, stopped from outside: SIGTERM and
// SIGINT end it through the ordinary shutdown, which writes the config, and
// so does a window destroyed by another program, which ends it with status 1.
// A quit signal repeated while the game is stopping (as `timeout` sends one
// to the game and one to its process group) changes nothing: at start-up,
// in the menus and mid-race the game still writes its config and ends with
// status 0, as for one signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/temp_home.h"
#include "tests/common/x_input_driver.h"

namespace {

// A small window: the video stream that tells how far the game got stays
// small too.
const std::vector<std::string> kSmallWindow = {"--width", "160", "--height", "120"};
const int kDeadlineSeconds = 60;

bool wait_until(const std::function<bool()> &done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(20 * 1000);
  }
  return true;
}

bool still_running(pid_t pid) {
  siginfo_t ended = {};
  return waitid(P_PID, (id_t)pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

// The process catches SIGTERM: its handler is in place, so the game's own
// start-up is under way.
bool catches_term(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    unsigned long long mask = 0;
    if (sscanf(line.c_str(), "SigCgt: %llx", &mask) == 1) return (mask >> (SIGTERM - 1)) & 1;
  }
  return false;
}

// Whole frames in the "--record-video" stream so far: each is a P6 header
// and the window's pixels. The race's frames are recorded, under the menu
// too, but not the title's.
long frames_recorded(const std::string &stream_path) {
  std::string stream = read_file(stream_path);
  int width = 0, height = 0, header = 0;
  if (sscanf(stream.c_str(), "P6 %d %d 255%n", &width, &height, &header) != 2 || width <= 0 || height <= 0) return 0;
  return (long)(stream.size() / ((size_t)header + 1 + (size_t)width * height * 3));
}

// Two quit signals one millisecond apart.
void send_pair(XInputDriver &driver, int first, int second) {
  driver.send_signal(first);
  usleep(1000);
  driver.send_signal(second);
}

enum class Moment { kStartUp, kMenus, kMidRace };

struct MomentCase {
  const char *name;
  Moment moment;
  std::vector<std::string> args;
};

class QuitSignalGl : public TempHome {
 protected:
  std::string video() const { return root() + "/game-stdout.txt"; }

  // Starts the game, recording its frames, and waits for the moment. The
  // config it starts with has no "fov=": one that does was written by it.
  void start_at(XInputDriver &driver, const MomentCase &c) {
    write_file(home_dir() + "config", "video_mode=Windowed\n");
    std::vector<std::string> args = kSmallWindow;
    args.push_back("--record-video");
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(driver.start_game(root(), args));
    pid_t pid = driver.game_pid();
    switch (c.moment) {
      case Moment::kStartUp:
        ASSERT_TRUE(wait_until([&] { return catches_term(pid) || !still_running(pid); })) << driver.log();
        break;
      case Moment::kMenus:
        ASSERT_TRUE(driver.wait_for_window()) << driver.log();
        ASSERT_TRUE(wait_until([&] { return frames_recorded(video()) >= 3 || !still_running(pid); }));
        break;
      case Moment::kMidRace: {
        ASSERT_TRUE(driver.wait_for_window()) << driver.log();
        ASSERT_TRUE(wait_until([&] { return frames_recorded(video()) >= 1 || !still_running(pid); }));
        // The menu goes; the race behind it runs on in view.
        ASSERT_TRUE(driver.tap_key("Escape"));
        long closed = frames_recorded(video());
        ASSERT_TRUE(wait_until([&] { return frames_recorded(video()) >= closed + 30 || !still_running(pid); }));
        break;
      }
    }
    ASSERT_TRUE(still_running(pid)) << c.name << " ended before the signals\n" << driver.errors();
  }

  // What the ordinary shutdown leaves: status 0, the config written, the
  // frame loop's line and the window's last line in the log.
  void expect_ordinary_end(XInputDriver &driver, const std::string &what) {
    EXPECT_EQ(driver.wait_for_exit(kDeadlineSeconds), 0) << what << driver.errors();
    EXPECT_NE(read_file(home_dir() + "config").find("fov="), std::string::npos) << what;
    std::string log = driver.log();
    size_t ran = log.find("] Frame loop ran ");
    EXPECT_NE(ran, std::string::npos) << what << log;
    EXPECT_NE(log.find("] Window shutdown complete", ran == std::string::npos ? 0 : ran), std::string::npos)
        << what << log;
  }
};

TEST_F(QuitSignalGl, TermAndInterruptWriteTheConfig) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    XInputDriver driver;
    if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
    start_at(driver, {"menus", Moment::kMenus, {"--track", "rabbithill"}});
    if (HasFatalFailure()) return;
    driver.send_signal(signal_number);
    expect_ordinary_end(driver, "signal " + std::to_string(signal_number) + ": ");
  }
}

TEST_F(QuitSignalGl, ASecondSignalWhileStoppingChangesNothing) {
  const MomentCase cases[] = {
      {"start-up", Moment::kStartUp, {"--track", "rabbithill"}},
      // The main menu over the race that the start track begins.
      {"menus", Moment::kMenus, {"--track", "rabbithill"}},
      {"mid-race", Moment::kMidRace, {"--track", "rabbithill", "--lock-fps", "30"}},
  };
  for (const MomentCase &c : cases) {
    XInputDriver driver;
    if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
    start_at(driver, c);
    if (HasFatalFailure()) return;
    send_pair(driver, SIGTERM, SIGTERM);
    expect_ordinary_end(driver, std::string(c.name) + ": ");
    std::string log = driver.log();
    long frames = -1, steps = -1;
    size_t ran = log.find("] Frame loop ran ");
    if (ran != std::string::npos)
      sscanf(log.c_str() + ran, "] Frame loop ran %ld frames and %ld steps", &frames, &steps);
    switch (c.moment) {
      // Asked before its first frame, the game draws none.
      case Moment::kStartUp: EXPECT_EQ(frames, 0) << log; break;
      case Moment::kMenus: EXPECT_GE(frames, 3) << log; break;
      // A second of race at the locked rate.
      case Moment::kMidRace: EXPECT_GE(steps, 128) << log; break;
    }
  }
}

// Signals of both kinds, one every few hundredths of a second through the
// whole shutdown: the threads it waits for, the files it writes and its last
// pause are not cut short.
TEST_F(QuitSignalGl, SignalsAllThroughTheShutdownChangeNothing) {
  XInputDriver driver;
  if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
  start_at(driver, {"mid-race", Moment::kMidRace, {"--track", "rabbithill", "--lock-fps", "30"}});
  if (HasFatalFailure()) return;
  pid_t pid = driver.game_pid();
  int sent = 0;
  EXPECT_TRUE(wait_until([&] {
    driver.send_signal(sent++ % 2 ? SIGINT : SIGTERM);
    return !still_running(pid);
  }));
  expect_ordinary_end(driver, std::to_string(sent) + " signals: ");
}

TEST_F(QuitSignalGl, AWindowDestroyedFromOutsideShutsDownAndFails) {
  XInputDriver driver;
  if (!driver.connected()) GTEST_SKIP() << "no display with the X test extension";
  start_at(driver, {"menus", Moment::kMenus, {"--track", "rabbithill"}});
  if (HasFatalFailure()) return;
  driver.destroy_window();
  EXPECT_EQ(driver.wait_for_exit(), 1) << driver.errors();
  EXPECT_NE(read_file(home_dir() + "config").find("fov="), std::string::npos);
  std::string log = driver.log();
  size_t lost = log.find("] Unexpected destroy message!\n");
  ASSERT_NE(lost, std::string::npos) << log;
  EXPECT_NE(log.find("] Window shutdown complete\n", lost), std::string::npos) << log;
}

}  // namespace
