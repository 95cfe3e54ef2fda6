// The program's entry point: start-up in its fixed order, the frame loop, and
// the shutdown in its fixed order.
#include <cstdio>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/plain_settings.h"
#include "app/track_scan.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "data_digests.h"
#include "platform/vorl_log.h"
#include "platform/vorl_message_box.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"

namespace {

int configured_message_lines() { return message_lines; }

void shutdown(MainLoopState *state) {
  vorl_gl_close(state->window);
  main_window = nullptr;
  vorl_log(nullptr);
  vorl_sleep(1, 0);
}

}  // namespace

int main(int argc, char **argv) {
  MainLoopState state;
  main_loop_defaults(&state);

  fs_set_expected_base_digest(DV_BASE_ARCHIVE_DIGEST);
  if (!fs_startup()) {
    // Missing data is a failure, and the shell must hear it as one.
    vorl_message_box("Problem starting Dorvane", "Can't find game data\n");
    return 1;
  }

  console_clear();
  console_set_line_limit_source(configured_message_lines);

  int status = command_line_parse(argc, argv, &state);
  if (status >= 0) return status;

  if (track_scan() == 0) {
    fprintf(stderr, "No tracks found\n");
    return 1;
  }
  int start = track_find(start_track_name ? start_track_name : "rabbithill");
  if (start >= 0) track_choice = start;

  // Default Fullscreen at the display's own size until the video-mode setting
  // can choose otherwise.
  state.window = vorl_gl_open("Dorvane", 0, 0, (unsigned)state.window_flags | 0x200u, 0, 16, 0, 0);
  if (!state.window) return 1;
  main_window = state.window;

  window_width = xres;
  window_height = yres;
  state.last_time = vorl_time_seconds();
  frame_loop_run(&state);

  shutdown(&state);
  return 0;
}
