#include "app/step_input.h"

#include <cmath>
#include <cstdint>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/demo_seek.h"
#include "app/frame_loop.h"
#include "app/plain_settings.h"
#include "app/session.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "editor/editor.h"
#include "gfx/widget.h"
#include "platform/vorl_input.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "render/screenshot.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "ui/binding_capture.h"
#include "ui/menu.h"

namespace {

enum { TAB_CHARACTER = 9 };

int pressed(const BindingWidget &binding, int code, int down) {
  return down && binding.key_code != 0 && binding.key_code == code;
}

int remembered_menu = MENU_NONE;

int next_event(MainLoopState *state, double instant, double now, int *code, int *down) {
  if (instant < now) {
    double whole = std::floor(instant);
    int64_t seconds = (int64_t)whole;
    int32_t microseconds = (int32_t)((instant - whole) * 1e6);
    if (microseconds > 999999) microseconds = 999999;
    return vorl_next_event_until(state->window, code, down, seconds, microseconds);
  }
  return vorl_next_event(state->window, code, down);
}

// Back from the editor: the terrain's deferred work is done at once, and
// every bike is raised clear of ground the editor may have lifted under it.
void leave_editor_view() {
  terrain_finish_updates(terrain);
  for (RiderRecord *rider : riders) {
    if (!rider) continue;
    bike_translate(rider, 0, 0.125f, 0);
    while (bike_collide_terrain(rider)) {
      bike_translate(rider, 0, 0.25f, 0);
      dJointGroupEmpty(contact_group);
    }
    bike_translate(rider, 0, -0.125f, 0);
  }
  dJointGroupEmpty(contact_group);
}

}  // namespace

void step_input_switch_bike(int direction) {
  if (running_order_count <= 0) return;
  int m = 0;
  while (m < running_order_count && running_order[m].slot != viewed_slot) m++;
  int position = m + direction;
  if (position > running_order_count - 1) position = running_order_count - 1;
  if (position < 0) position = 0;
  // A racing player watches its own bike unless spying.
  int own = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_kinds[viewed_slot] == RIDER_LOCAL;
  int racing = !race_online() || net_start_position != NO_SLOT;
  if (own && racing && !spy) return;
  viewed_slot = running_order[position].slot;
}

void step_input_event(MainLoopState *state, int code, int down) {
  // The window's close box quits as the Quit page does.
  if (code == VORL_CLOSE) {
    quit_requested = 1;
    return;
  }
  // A page another event of this step opened must not take the keys still
  // on their way.
  if (menu_id != remembered_menu) {
    remembered_menu = menu_id;
    menu_input_blocked = 1;
  }
  // Bindings follow every press and release, whatever else the event does.
  for (ControlMapping *row = control_mappings; row->binding; row++) {
    if (row->binding->key_code != 0 && row->binding->key_code == code) row->value = down ? 1.0f : 0.0f;
  }
  if (ui_keys.cursor_left != 0 && code == ui_keys.cursor_left) state->cursor_button_held = down;
  if (binding_capture && down) {
    binding_capture_key(code);
    return;
  }
  if (down && ui_keys.esc != 0 && code == ui_keys.esc) menu_open(menu_id == MENU_NONE ? MENU_MAIN : MENU_NONE);
  // An open menu takes every event.
  if (menu_id != MENU_NONE) {
    if (down) menu_key(code);
    if (!track_dir) state->view_mode = VIEW_TITLE;
    return;
  }
  if (pressed(console_binding, code, down) && state->view_mode != VIEW_EDITOR) {
    menu_open(MENU_CONSOLE);
    return;
  }

  if (state->view_mode == VIEW_TITLE) return;
  // The editor sees every event first; what it leaves goes on to the game.
  if (state->view_mode == VIEW_EDITOR && editor_key(code, down)) return;
  if (pressed(pause_binding, code, down) && !race_online()) {
    state->paused = !state->paused;
  }
  if (pressed(step_binding, code, down) && state->paused) race_step();
  if (code == TAB_CHARACTER) {
    switch (state->view_mode) {
      case VIEW_EDITOR:
        leave_editor_view();
        state->view_mode = VIEW_CHASE;
        break;
      case VIEW_ON_BIKE: state->view_mode = editor_enabled ? VIEW_EDITOR : VIEW_CHASE; break;
      case VIEW_CHASE: state->view_mode = VIEW_FREE; break;
      case VIEW_FREE: state->view_mode = VIEW_ON_BIKE; break;
      default: break;
    }
  }
  if (pressed(rewind_binding, code, down)) demo_seek(-1);
  if (pressed(skip_binding, code, down)) demo_seek(1);
  if (pressed(prev_binding, code, down)) step_input_switch_bike(-1);
  if (pressed(next_binding, code, down)) step_input_switch_bike(1);
  if (pressed(screenshot_binding, code, down) && state->view_mode != VIEW_EDITOR) {
    render_screenshot(window_width, window_height);
  }
}

void step_input_menu_reset(void) { remembered_menu = menu_id; }

void step_input_read(MainLoopState *state, double instant, double now, ControlVector *controls) {
  step_input_menu_reset();
  int code, down;
  while (next_event(state, instant, now, &code, &down)) step_input_event(state, code, down);
  binding_capture_axes();
  control_mappings_read_axes(control_mappings);
  control_mappings_sum(control_mappings, controls->v);
}
