#include "app/quit_signals.h"

#include <csignal>

#include "app/frame_loop.h"

namespace {

// Only sets the flag: a repeat finds it set and leaves all as it is.
void request_quit(int) { quit_requested = 1; }

}  // namespace

void quit_signals_install(void) {
  struct sigaction action = {};
  action.sa_handler = request_quit;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a frame half written to the video stream, or a line to a
  // log that is a pipe, is finished, not cut.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
