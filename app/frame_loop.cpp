#include "app/frame_loop.h"

#include <GL/gl.h>

#include <atomic>

#include "app/command_line.h"
#include "app/frame_audio.h"
#include "app/free_camera_control.h"
#include "app/plain_settings.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/step_input.h"
#include "app/video_capture.h"
#include "app/video_modes.h"
#include "app/warp_races.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/vec.h"
#include "core/worker_pool.h"
#include "editor/editor.h"
#include "gfx/widget.h"
#include "net/net.h"
#include "platform/vorl_input.h"
#include "platform/vorl_log.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "render/camera.h"
#include "render/chase_camera.h"
#include "render/projection.h"
#include "render/render_settings.h"
#include "render/world.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "ui/hud.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

constexpr float ORBIT_ZOOM_STEP = 1.0f / 64;
constexpr float ORBIT_MIN_DISTANCE = 0.25f;
enum { CONTROL_STEER = 0, CONTROL_THROTTLE = 1, CONTROL_FRONT_BRAKE = 2, CONTROL_SHIFT = 4, CONTROL_BACK_UP = 7 };

}  // namespace

int frame_time_histogram[8];
double min_frame_time = 1.0;
double max_frame_time = 0.0;
volatile sig_atomic_t quit_requested = 0;

namespace {

// The loop's counts, readable from another thread: an end that cuts the
// loop short logs them as the loop itself would have.
std::atomic<int> loop_running{0};
std::atomic<int> loop_frames{0};
std::atomic<long> loop_steps{0};

void real_sleep(double seconds) {
  // The lock rate's bound keeps a wait to a minute; the clamp keeps the
  // conversion below in range whatever the clock reports.
  if (!(seconds > 0)) return;
  if (seconds > 1 / LOCK_FPS_MIN) seconds = 1 / LOCK_FPS_MIN;
  int64_t us = (int64_t)(seconds * 1e6);
  vorl_sleep(us / 1000000, (int32_t)(us % 1000000));
}

void count_frame(double dt) {
  int bucket = 7;
  for (int n = 0; n < 7; n++) {
    if (dt < (double)(1 << n) * STEP_SECONDS) {
      bucket = n;
      break;
    }
  }
  frame_time_histogram[bucket]++;
}

// Watching another rider, the steer turns the chase camera round it, the
// throttle and front brake bring it nearer and farther, the shift raises it.
void frame_orbit_control(MainLoopState *state, const ControlVector *controls) {
  float angle = state->orbit_angle + controls->v[CONTROL_STEER] * (float)(TWO_PI / 1024);
  if (angle > (float)PI) angle -= (float)TWO_PI;
  if (angle < (float)-PI) angle += (float)TWO_PI;
  state->orbit_angle = angle;
  if (controls->v[CONTROL_THROTTLE] > 0.5f && state->orbit_distance - ORBIT_ZOOM_STEP >= ORBIT_MIN_DISTANCE) {
    state->orbit_distance -= ORBIT_ZOOM_STEP;
  }
  if (controls->v[CONTROL_FRONT_BRAKE] > 0.5f) state->orbit_distance += ORBIT_ZOOM_STEP;
  state->orbit_height += (float)STEP_SECONDS * controls->v[CONTROL_SHIFT];
}

RiderRecord *viewed_bike(void) { return viewed_slot >= 0 && viewed_slot < MAX_RIDERS ? riders[viewed_slot] : nullptr; }

// The renderer reads the player's settings from its own record.
void copy_render_settings(void) {
  render_settings.fov = fov_slider.value;
  render_settings.first_person_height = first_person_height_slider.value;
  render_settings.first_person_angle = first_person_angle_slider.value;
  render_settings.hide_rider = hide_rider_choice.index == 1;
  render_settings.ghost_fade_distance = ghost_fade_distance_slider.value;
  render_settings.lens_flare = lens_flare_choice.index == 1;
  render_settings.model_detail = model_detail_slider.value;
  render_settings.billboard_optimize_lookahead = billboard_optimize_lookahead;
  render_settings.print_orientation = print_orientation;
  render_settings.third_person_distance = third_person_distance_slider.value;
  render_settings.third_person_height = third_person_height_slider.value;
  render_settings.rigid_camera = rigid_camera_choice.index == 1;
}

// The picture of the current view.
void draw_view(const MainLoopState *state) {
  RiderRecord *viewed = viewed_bike();
  switch (state->view_mode) {
    case VIEW_ON_BIKE:
      if (viewed) camera_on_bike(viewed->bodies[BODY_RIDER], viewed_slot);
      break;
    case VIEW_CHASE:
      if (viewed) {
        ChaseOrbit orbit = {state->orbit_angle, state->orbit_distance, state->orbit_height};
        camera_chase(viewed->bodies[BODY_CHASSIS], state->chase_center, rider_kinds[viewed_slot] == RIDER_LOCAL,
                     &orbit);
      }
      break;
    case VIEW_FREE: camera_free(); break;
    case VIEW_EDITOR: editor_draw(); break;
    case VIEW_TITLE: render_loading_screen(""); break;
    default: break;
  }
}

// One simulation step: the viewed rider's controls, then the multiplayer
// client, which must run before the race step.
void run_step(MainLoopState *state, double instant) {
  // The frame's steps were worked out from the time now in last_time.
  ControlVector controls;
  step_input_read(state, instant, state->last_time, &controls);
  int viewing_own = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_kinds[viewed_slot] == RIDER_LOCAL;
  int connecting = server_socket != -1;
  // Offline a menu over the player's own bike stops the race; over another
  // rider the race runs on under it.
  if (menu_id != MENU_NONE && viewing_own && !connecting) return;
  if (state->view_mode == VIEW_EDITOR) {
    editor_step();
    // Offline the race stands frozen while the track is edited.
    if (!connecting) return;
  } else if (menu_id == MENU_NONE && state->view_mode != VIEW_TITLE) {
    if (viewing_own) {
      // Backing up gives up a time-trial attempt when the player asked so.
      if (time_trial_mode && controls.v[CONTROL_BACK_UP] > 0.5f && time_trial_abort_choice.index == 1) {
        session_reset_to_start();
      }
      if (riders[viewed_slot]) session_apply_controls(riders[viewed_slot], &controls);
    } else if (state->view_mode == VIEW_CHASE) {
      frame_orbit_control(state, &controls);
    } else if (state->view_mode == VIEW_FREE) {
      int slot_ok = viewed_slot >= 0 && viewed_slot < MAX_RIDERS;
      free_camera_control(&controls, slot_ok ? riders[viewed_slot] : nullptr, state->paused);
    }
  }
  if (connecting) state->paused = 0;
  net_update();
  // The client may have started or ended a session.
  if (!track_dir) state->view_mode = VIEW_TITLE;
  // Online the race waits for the server's clock to start.
  if (!state->paused && state->view_mode != VIEW_TITLE && (server_socket == -1 || server_tick > 0)) {
    race_step();
    frame_audio_record_step(state);
  }
}

// A pass first points the view at what there is to see. The local rider is
// watched on the bike or from the chase camera only.
void correct_view(MainLoopState *state) {
  int track_loaded = track_dir != nullptr;
  if (track_loaded && state->view_mode == VIEW_TITLE) state->view_mode = VIEW_ON_BIKE;
  int slot_valid = viewed_slot >= 0 && viewed_slot < MAX_RIDERS;
  if (slot_valid && rider_kinds[viewed_slot] == RIDER_LOCAL && state->view_mode != VIEW_EDITOR &&
      state->view_mode != VIEW_ON_BIKE && state->view_mode != VIEW_CHASE) {
    state->view_mode = VIEW_ON_BIKE;
  }
  if (!slot_valid || !riders[viewed_slot]) state->view_mode = VIEW_FREE;
  if (!track_loaded) state->view_mode = VIEW_TITLE;
}

// The instruments over the on-bike and chase views; the overlays in every
// view, each of which starts a new measure of the longest frame.
void draw_hud(const MainLoopState *state) {
  hud_settings = HudSettings{draw_fps,          draw_time,     draw_ping, lean_indicator_choice.index == 1,
                             draw_render_stats, max_frame_time};
  if (state->view_mode == VIEW_ON_BIKE || state->view_mode == VIEW_CHASE) hud_draw(viewed_slot);
  hud_draw_overlays(viewed_slot);
  max_frame_time = 0;
  min_frame_time = 1;
}

void draw_notices(const MainLoopState *state) {
  if (state->paused && state->show_pause) hud_draw_centred_line("Paused", 1, 0);
  bool local_viewed = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_kinds[viewed_slot] == RIDER_LOCAL;
  if (local_viewed && race_online() && net_start_position == NO_SLOT) {
    hud_draw_centred_line("Warmup mode - collisions disabled", 28, 0);
  }
}

}  // namespace

void frame_loop_draw_picture(const MainLoopState *state) {
  copy_render_settings();
  render_set_projection((float)window_width, (float)window_height, (float)fov_slider.value);
  draw_view(state);
  if (state->show_hud) draw_hud(state);
}

namespace {

// Then it draws one frame, when the window can show one.
int draw_frame(MainLoopState *state) {
  VorlFrame *frame = vorl_begin_frame(state->window);
  if (!frame) return 1;
  window_width = frame->width;
  window_height = frame->height;
  // A resized window is kept by the configuration.
  int full_width, full_height;
  if (!video_mode_window_size(video_mode_in_use, &full_width, &full_height)) {
    xres = frame->width;
    yres = frame->height;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  frame_loop_draw_picture(state);
  if (state->record_video && !state->paused && state->view_mode != VIEW_TITLE) {
    video_capture_frame(frame->width, frame->height);
  }
  draw_notices(state);
  menu_draw();
  if (state->gl_finish) glFinish();
  return vorl_end_frame(state->window);
}

}  // namespace

void frame_read_pointer(const MainLoopState *state) {
  vorl_mouse_show_pointer(state->window, menu_id != MENU_NONE || state->view_mode == VIEW_EDITOR);
  int last_x = pointer_x, last_y = pointer_y;
  pointer_x = state->cursor_x_axis ? vorl_axis_read(state->cursor_x_axis) : 0;
  pointer_y = state->cursor_y_axis ? vorl_axis_read(state->cursor_y_axis) : 0;
  if (menu_id == MENU_NONE) return;
  if (!state->cursor_button_held) {
    menu_hover();
  } else if (pointer_x != last_x || pointer_y != last_y) {
    menu_key(WIDGET_DRAG_CODE);
  }
}

const FrameClock frame_real_clock = {vorl_time_seconds, real_sleep};

void main_loop_defaults(MainLoopState *state) {
  *state = MainLoopState{};
  state->view_mode = VIEW_ON_BIKE;
  state->audio_block_frames = (int)(STEP_SECONDS * AUDIO_RECORD_RATE);
  state->show_pause = 1;
  state->show_hud = 1;
  state->window_flags = 16;
  state->chase_center[1] = 2.52f;
  state->chase_center[2] = 0.52f;
  state->orbit_distance = 10.0f;
  state->orbit_height = 5.0f;
}

double frame_advance(MainLoopState *state, const FrameClock *clock, int offline, double *now) {
  bool first = true;
  for (;;) {
    *now = clock->now();
    double dt = *now - state->last_time;
    if (first) count_frame(dt);
    first = false;
    if (offline && state->lock_fps > 0) {
      double period = 1.0 / state->lock_fps;
      // Waiting out the period from the last frame alone would lose the
      // time of every frame that ran late (a frame with a third step, a
      // moment of a busy machine), and the rate would fall below the lock
      // while the frames still fit it on average.
      double due = state->lock_due + period;
      if (due < *now - LOCK_CATCH_UP_SECONDS) due = *now - dt + period;
      if (*now < due) {
        clock->sleep(due - *now);
        *now = clock->now();
      }
      state->lock_due = due;
      return period;
    }
    if (offline && state->warp) return 100 * STEP_SECONDS;
    if (dt >= STEP_SECONDS) return dt < MAX_FRAME_ADVANCE ? dt : MAX_FRAME_ADVANCE;
    clock->sleep(STEP_SECONDS - dt);
  }
}

int frame_run_steps(MainLoopState *state, double advance, double now,
                    void (*step)(MainLoopState *state, double instant)) {
  if (advance < min_frame_time) min_frame_time = advance;
  if (advance > max_frame_time) max_frame_time = advance;
  // Online the local steps follow the server's: faster while behind,
  // slower while ahead.
  advance *= net_catch_up_factor();
  state->sim_target += advance;
  game_clock += advance;
  state->last_time = now;
  int steps = 0;
  while (state->step_time < state->sim_target) {
    state->step_time += STEP_SECONDS;
    step(state, now - (state->sim_target - state->step_time));
    steps++;
  }
  return steps;
}

void frame_step(MainLoopState *state, double instant) { run_step(state, instant); }

void frame_loop_run(MainLoopState *state) {
  // Counted for the log, where a run under --lock-fps can be checked against
  // the frames it recorded.
  loop_frames = 0;
  loop_steps = 0;
  loop_running = 1;
  // The steps come two or three at a time while the driver fills the last
  // frame, then none until the next is drawn: the pool's workers watching
  // for a next run would take the cores a software renderer fills frames on.
  worker_pool_set_watching(0);
  // From here on the game answers input: whoever drives it from outside
  // waits for this line, as the loading before it reads none.
  vorl_log("Frame loop started\n");
  while (!quit_requested) {
    correct_view(state);
    if (!draw_frame(state)) break;
    loop_frames++;
    frame_audio_update(state);
    double now = 0;
    double advance = frame_advance(state, &frame_real_clock, !race_online(), &now);
    frame_read_pointer(state);
    menu_input_blocked = 0;
    loop_steps += frame_run_steps(state, advance, now, run_step);
    if (state->view_mode != VIEW_TITLE && state->warp) warp_next_race();
    if (state->view_mode != VIEW_TITLE && terrain->heights) terrain_idle_update(terrain);
    if (state->view_mode != VIEW_TITLE && game_clock > console_expire && console_visible > 0) {
      console_visible--;
      console_expire = game_clock + 5.0;
    }
  }
  worker_pool_set_watching(1);
  loop_running = 0;
  vorl_log("Frame loop ran %d frames and %ld steps\n", loop_frames.load(), loop_steps.load());
}

int frame_loop_counts(int *frames, long *steps) {
  *frames = loop_frames;
  *steps = loop_steps;
  return loop_running;
}
