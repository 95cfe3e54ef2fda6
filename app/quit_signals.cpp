#include "app/quit_signals.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/forced_end.h"
#include "app/frame_loop.h"

namespace {

volatile sig_atomic_t signal_seen = 0;
sem_t signal_came;
std::atomic<int> stage{QUIT_STAGE_START_UP};
std::atomic<long long> shutdown_began_ns{0};

constexpr long long NS_PER_SECOND = 1000000000;

long long monotonic_ns(void) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * NS_PER_SECOND + now.tv_nsec;
}

void sleep_until(long long due_ns) {
  timespec due = {(time_t)(due_ns / NS_PER_SECOND), (long)(due_ns % NS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

// Only sets the flag: a repeat finds it set and leaves all as it is. The
// first signal also wakes the watch; a semaphore is what a handler may post.
void request_quit(int) {
  quit_requested = 1;
  if (signal_seen) return;
  signal_seen = 1;
  sem_post(&signal_came);
}

void describe_stage(char *text, size_t size) {
  const char *display = getenv("DISPLAY");
  switch (stage.load()) {
    case QUIT_STAGE_START_UP:
      snprintf(text, size, "the start-up did not reach the frame loop within %d seconds", QUIT_BOUND_SECONDS);
      break;
    case QUIT_STAGE_DISPLAY:
      snprintf(text, size, "the display \"%.200s\" did not answer within %d seconds", display ? display : "",
               QUIT_BOUND_SECONDS);
      break;
    case QUIT_STAGE_FRAME_LOOP:
      snprintf(text, size, "the frame loop did not end within %d seconds", QUIT_BOUND_SECONDS);
      break;
    case QUIT_STAGE_SHUTDOWN:
      snprintf(text, size, "the shutdown did not finish within %d seconds", QUIT_BOUND_SECONDS);
      break;
  }
}

void *watch_bound(void *) {
  while (sem_wait(&signal_came) != 0) {
  }
  // The bound runs from the signal; a shutdown begun after it has the whole
  // bound of its own.
  const long long bound_ns = QUIT_BOUND_SECONDS * NS_PER_SECOND;
  long long due = monotonic_ns() + bound_ns;
  for (;;) {
    sleep_until(due);
    long long began = shutdown_began_ns;
    if (!began || began + bound_ns <= due) break;
    due = began + bound_ns;
  }
  char doing[300], cause[400];
  describe_stage(doing, sizeof doing);
  snprintf(cause, sizeof cause, "Quit signal: %s; ending the game without its ordinary shutdown", doing);
  forced_end(cause);
}

// The watch takes no signal itself, so a signal still interrupts what the
// main thread waits in, as before.
void start_watch(void) {
  sigset_t quit_set, before;
  sigemptyset(&quit_set);
  sigaddset(&quit_set, SIGINT);
  sigaddset(&quit_set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quit_set, &before);
  pthread_t watch;
  if (pthread_create(&watch, nullptr, watch_bound, nullptr) == 0) pthread_detach(watch);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void quit_signals_stage(QuitStage now) {
  if (now == QUIT_STAGE_SHUTDOWN) shutdown_began_ns = monotonic_ns();
  stage = now;
}

void quit_signals_install(void) {
  sem_init(&signal_came, 0, 0);
  start_watch();
  struct sigaction action = {};
  action.sa_handler = request_quit;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a frame half written to the video stream, or a line to a
  // log that is a pipe, is finished, not cut.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
