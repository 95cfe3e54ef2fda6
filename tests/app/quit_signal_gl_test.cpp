// The real game under the test display, stopped from outside: SIGTERM and
// SIGINT end it through the ordinary shutdown, which writes the config, and
// so does a window destroyed by another program, which ends it with status 1.
// A quit signal repeated while the game is stopping (as `timeout` sends one
// to the game and one to its process group) changes nothing: at start-up,
// in the menus and mid-race the game still writes its config and ends with
// status 0, as for one signal.
//
// Hostile displays: a display that takes the connection and never answers
// (or answers with a reply it never finishes) holds the start-up, and a quit
// signal still ends the game within the bound, its config written; an X
// server that goes away mid-race ends the game with status 1, the config
// written and the log saying why.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/quit_signals.h"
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

// What a forced end may take beyond the bound: a log line and the config
// written, under the sanitizers on a busy machine.
const int kForcedEndSlackSeconds = 20;

// The displays tried for a fake X server: TCP ports 6000 + N on loopback.
const int kFirstFakeDisplay = 40, kLastFakeDisplay = 99;

// A socket that is closed with its owner.
struct Socket {
  int fd = -1;
  Socket() = default;
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

// Listens on 127.0.0.1 at the first free X port of the range; the display
// number, or -1.
int listen_as_display(Socket *listener) {
  for (int display = kFirstFakeDisplay; display <= kLastFakeDisplay; display++) {
    listener->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)(6000 + display));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener->fd >= 0 && bind(listener->fd, (sockaddr *)&address, sizeof address) == 0 &&
        listen(listener->fd, 4) == 0) {
      return display;
    }
    if (listener->fd >= 0) close(listener->fd);
    listener->fd = -1;
  }
  return -1;
}

bool readable(int fd, double seconds) {
  pollfd wait_for = {fd, POLLIN, 0};
  return poll(&wait_for, 1, (int)(seconds * 1000)) == 1;
}

// The displays tried for a private X server, from one that depends on the
// test's process, so that suites run side by side seldom try the same.
const int kPrivateDisplayBase = 200, kPrivateDisplaySpread = 500, kPrivateDisplayTries = 20;

// A display number is taken when its lock file or socket exists, or when a
// server answers on its abstract socket, which a server started under
// another /tmp holds too.
bool display_taken(int display) {
  std::string number = std::to_string(display);
  if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0) return true;
  std::string name = "/tmp/.X11-unix/X" + number;
  if (access(name.c_str(), F_OK) == 0) return true;
  Socket probe;
  probe.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path + 1, name.data(), name.size());
  return probe.fd >= 0 &&
         connect(probe.fd, (sockaddr *)&address, (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
}

// A private X server on a display no one else uses, killed with its owner.
struct PrivateXServer {
  pid_t pid = -1;
  int display = -1;
  PrivateXServer(const PrivateXServer &) = delete;
  PrivateXServer &operator=(const PrivateXServer &) = delete;
  PrivateXServer() {
    int first = kPrivateDisplayBase + (int)(getpid() % kPrivateDisplaySpread);
    for (int n = first; n < first + kPrivateDisplayTries && display < 0; n++) {
      if (!display_taken(n) && start(n)) display = n;
    }
  }
  ~PrivateXServer() { stop(SIGKILL); }
  // The server writes its display's number once it takes connections, and
  // ends at once when the display is someone else's after all.
  bool start(int n) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      std::string name = ":" + std::to_string(n), fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
             nullptr);
      _exit(127);
    }
    close(ready[1]);
    char number[16] = {};
    bool up = pid > 0 && readable(ready[0], kDeadlineSeconds) && read(ready[0], number, sizeof number - 1) > 0 &&
              atoi(number) == n;
    close(ready[0]);
    if (!up) stop(SIGKILL);
    return up;
  }
  void stop(int signal_number) {
    if (pid <= 0) return;
    kill(pid, signal_number);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

class HostileDisplay : public TempHome {
 protected:
  // The game started on the given display; the driver itself connects to
  // none, so nothing of the test's own waits on that display.
  void start_on(XInputDriver *driver, const std::string &display, const std::vector<std::string> &args) {
    write_file(home_dir() + "config", "video_mode=Windowed\n");
    const char *before = getenv("DISPLAY");
    std::string saved = before ? before : "";
    setenv("DISPLAY", display.c_str(), 1);
    bool started = driver->start_game(root(), args);
    if (before) {
      setenv("DISPLAY", saved.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    ASSERT_TRUE(started);
  }
  std::string log() const { return read_file(home_dir() + "lastlog.txt"); }
  bool config_written() const { return read_file(home_dir() + "config").find("fov=") != std::string::npos; }
};

// An X client's first request asks for the connection; its reply says
// success in a header of eight bytes and gives the length of the rest in
// four-byte units. This one promises the most and sends none of it.
const unsigned char kUnfinishedReply[8] = {1, 0, 11, 0, 0, 0, 0xff, 0xff};

TEST_F(HostileDisplay, AQuitSignalEndsAStartUpHeldByTheDisplay) {
  struct Case {
    const char *name;
    bool replies;
  };
  const Case cases[] = {{"silent", false}, {"unfinished reply", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Socket listener, game;
    int number = listen_as_display(&listener);
    ASSERT_GE(number, 0) << "no free X port on loopback";
    std::string display = "127.0.0.1:" + std::to_string(number);
    unsetenv("DISPLAY");
    XInputDriver driver;
    start_on(&driver, display, {"--track", "rabbithill"});
    if (HasFatalFailure()) return;
    // The game is in its start-up, waiting for the server's answer.
    ASSERT_TRUE(readable(listener.fd, kDeadlineSeconds)) << driver.errors();
    game.fd = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(game.fd, 0);
    if (c.replies) {
      char request[64];
      ASSERT_TRUE(readable(game.fd, kDeadlineSeconds));
      ASSERT_GT(read(game.fd, request, sizeof request), 0);
      ASSERT_EQ(write(game.fd, kUnfinishedReply, sizeof kUnfinishedReply), (ssize_t)sizeof kUnfinishedReply);
    }
    ASSERT_TRUE(still_running(driver.game_pid())) << driver.errors();
    send_pair(driver, SIGTERM, SIGTERM);
    EXPECT_EQ(driver.wait_for_exit(QUIT_BOUND_SECONDS + kForcedEndSlackSeconds), 1) << log();
    const std::string cause = "Quit signal: the display \"" + display + "\" did not answer within " +
                              std::to_string(QUIT_BOUND_SECONDS) + " seconds";
    EXPECT_NE(driver.errors().find(cause), std::string::npos) << driver.errors();
    std::string log = this->log();
    size_t said = log.find("] " + cause);
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_NE(log.find("] Config written\n", said == std::string::npos ? 0 : said), std::string::npos) << log;
    EXPECT_TRUE(config_written());
  }
}

TEST_F(HostileDisplay, AnXServerGoneMidRaceEndsTheGameWithItsConfigWritten) {
  PrivateXServer server;
  if (server.display < 0) GTEST_SKIP() << "no X server (Xvfb) to start";
  std::string display = ":" + std::to_string(server.display);
  unsetenv("DISPLAY");
  XInputDriver driver;
  std::string video = root() + "/game-stdout.txt";
  // The race of the start track runs under the main menu; its frames are
  // recorded.
  std::vector<std::string> args = kSmallWindow;
  args.insert(args.end(), {"--record-video", "--track", "rabbithill", "--lock-fps", "30"});
  start_on(&driver, display, args);
  if (HasFatalFailure()) return;
  pid_t pid = driver.game_pid();
  ASSERT_TRUE(wait_until([&] { return frames_recorded(video) >= 30 || !still_running(pid); }));
  ASSERT_TRUE(still_running(pid)) << driver.errors();
  server.stop(SIGKILL);
  EXPECT_EQ(driver.wait_for_exit(kDeadlineSeconds), 1) << driver.errors();
  const std::string cause = "The X connection to \"" + display + "\" is broken";
  EXPECT_NE(driver.errors().find(cause), std::string::npos) << driver.errors();
  std::string log = this->log();
  size_t said = log.find("] " + cause);
  ASSERT_NE(said, std::string::npos) << log;
  long frames = -1, steps = -1;
  size_t ran = log.find("] Frame loop ran ", said);
  ASSERT_NE(ran, std::string::npos) << log;
  sscanf(log.c_str() + ran, "] Frame loop ran %ld frames and %ld steps", &frames, &steps);
  EXPECT_GE(frames, 30) << log;
  EXPECT_NE(log.find("] Config written\n", ran), std::string::npos) << log;
  EXPECT_TRUE(config_written());
}

}  // namespace
