/*
 * Forks a child whose stdout and stderr feed two pipes, which the parent drains together so that
 * neither can fill up and block the child. The loop ends when both pipes close or the deadline
 * passes; then the child is reaped and its status decoded.
 */
#include "tests/common/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

std::string game_executable() { return std::string(DV_GAME_DIR) + "/dorvane"; }

ProgramResult run_program(const std::string &path, const std::vector<std::string> &args,
                          const std::vector<std::pair<std::string, std::string>> &env, int timeout_seconds,
                          const std::function<bool()> &stop_when) {
  ProgramResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    for (auto &[name, value] : env) {
      // An empty value removes an inherited variable instead of setting it to nothing.
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent holds a write end, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  time_t deadline = time(nullptr) + timeout_seconds;
  bool stopped = false;
  while (open_pipes > 0 && time(nullptr) < deadline) {
    if (!stopped && stop_when && stop_when()) {
      kill(pid, SIGKILL);
      stopped = true;
    }
    // The 200 ms limit brings the loop back to stop_when and the deadline even when the child
    // prints nothing.
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, (size_t)n);
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        open_pipes--;
      }
    }
  }
  if (open_pipes > 0) kill(pid, SIGKILL);
  for (auto &f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, SIGKILL included, keeps the default -1.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}
