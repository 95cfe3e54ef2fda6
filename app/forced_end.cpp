#include "app/forced_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "app/config_file.h"
#include "app/frame_loop.h"
#include "platform/vorl_log.h"
#include "platform/vorl_x11.h"

namespace {

std::atomic_flag ending = ATOMIC_FLAG_INIT;

void log_config_end(ConfigEndWrite written) {
  switch (written) {
    case CONFIG_END_WRITTEN: vorl_log("Config written\n"); break;
    case CONFIG_END_FAILED: vorl_log("Config not written\n"); break;
    case CONFIG_END_KEPT: vorl_log("Config left as it was: the game had not taken it in\n"); break;
    case CONFIG_END_DONE_BEFORE: break;
    case CONFIG_END_BUSY: vorl_log("Config not written: the shutdown's write of it did not finish\n"); break;
  }
}

}  // namespace

void forced_end(const char *cause) {
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  vorl_log("%s\n", cause);
  // Straight to the descriptor: the stuck thread may hold the stream's lock.
  dprintf(STDERR_FILENO, "%s\n", cause);
  int frames;
  long steps;
  if (frame_loop_counts(&frames, &steps)) vorl_log("Frame loop ran %d frames and %ld steps\n", frames, steps);
  log_config_end(config_write_at_end());
  vorl_log("Game ended without its ordinary shutdown\n");
  vorl_log(nullptr);
  // Nothing of the process's own ending may run: its destructors would call
  // into the display that is stuck or gone.
  _exit(1);
}

void forced_end_install(void) { vorl_x11_set_display_lost_hook(forced_end); }
