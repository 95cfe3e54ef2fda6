#include "app/quit_signals.h"

#include <csignal>

#include "app/frame_loop.h"

namespace {

void request_quit(int) { quit_requested = 1; }

}  // namespace

void quit_signals_install(void) {
  struct sigaction action = {};
  action.sa_handler = request_quit;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a frame half written to the video stream is finished, not cut.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
