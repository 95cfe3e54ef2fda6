// The real game under the test display, stopped from outside: SIGTERM and
// SIGINT end it through the ordinary shutdown, which writes the config.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

namespace {

class QuitSignalGl : public TempHome {
 protected:
  // Exit status, or -1 when the game did not end by itself within the time.
  int run_and_signal(int signal_number) {
    std::string exe = game_executable();
    pid_t pid = fork();
    if (pid == 0) {
      // The test's own environment (display, its authority, the temporary
      // home) with the generated data set.
      setenv("XDG_DATA_HOME", (root() + "/xdg").c_str(), 1);
      setenv("DV_HOME", DV_GAME_DIR, 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      char *argv[] = {exe.data(), (char *)"--nosound", nullptr};
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      execv(exe.c_str(), argv);
      _exit(127);
    }
    // Long enough for the window to open and the frame loop to run.
    sleep(5);
    kill(pid, signal_number);
    int status = 0;
    for (int i = 0; i < 300; i++) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
};

}  // namespace

TEST_F(QuitSignalGl, TermAndInterruptWriteTheConfig) {
  const char *display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display";
  for (int signal_number : {SIGTERM, SIGINT}) {
    std::remove((home_dir() + "config").c_str());
    EXPECT_EQ(run_and_signal(signal_number), 0) << signal_number;
    std::string config = read_file(home_dir() + "config");
    EXPECT_NE(config.find("fov="), std::string::npos) << signal_number;
  }
}
