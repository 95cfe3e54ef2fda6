/*
 * Fills the console_shell table with addresses of the game's own variables and functions, so a
 * write through one of its pointers changes the live setting, not a copy.
 */
#include "app/console_shell.h"

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/named_setups.h"
#include "app/plain_settings.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "net/reliable.h"
#include "race/rider_slots.h"
#include "ui/console.h"
#include "ui/hud.h"

namespace {

void apply_setup_to_viewed_bike(void) {
  // The range test comes first because viewed_slot indexes both arrays below. An empty slot, or
  // one not ridden locally, is left alone.
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS) return;
  if (rider_kinds[viewed_slot] != RIDER_LOCAL || !riders[viewed_slot]) return;
  settings_push_bike_setup(riders[viewed_slot], net_no_arcade);
}

const char *track_long_name(const char *folder) {
  int i = track_find(folder);
  // A negative index from track_find gives null, so callers must be ready for a folder without a
  // name.
  return i >= 0 ? track_display_names[i] : nullptr;
}

}  // namespace

void console_shell_install(void) {
  console_shell.field_of_view = &fov_slider;
  console_shell.spy = &spy;
  console_shell.draw_fps = &draw_fps;
  console_shell.draw_time = &draw_time;
  console_shell.draw_ping = &draw_ping;
  console_shell.billboard_lookahead = &billboard_optimize_lookahead;
  console_shell.message_lines = &message_lines;
  console_shell.draw_render_stats = &draw_render_stats;
  console_shell.track_reload_requested = &track_reload_requested;
  // The array decays to a pointer to its first bucket; its length of eight does not travel with
  // it.
  console_shell.frame_time_histogram = frame_time_histogram;
  console_shell.viewed_slot = &viewed_slot;
  console_shell.read_setup = setup_read_named;
  console_shell.write_setup = setup_write_named;
  console_shell.apply_setup = apply_setup_to_viewed_bike;
  console_shell.track_long_name = track_long_name;
  console_shell.render_stats_reset = hud_render_stats_reset;
}
