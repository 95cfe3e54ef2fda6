#include "app/frame_loop.h"

#include "core/console.h"
#include "core/game_clock.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"

int frame_time_histogram[8];
double min_frame_time = 1.0;
double max_frame_time = 0.0;
int quit_requested = 0;
int window_width = 0;
int window_height = 0;

namespace {

void real_sleep(double seconds) {
  if (seconds <= 0) return;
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

// One simulation step. Input, controls and the race step join here as the
// game grows; a step with nothing loaded has nothing to move.
void run_step(MainLoopState *, double) {}

}  // namespace

const FrameClock frame_real_clock = {vorl_time_seconds, real_sleep};

void main_loop_defaults(MainLoopState *state) {
  *state = MainLoopState{};
  state->view_mode = VIEW_ON_BIKE;
  state->audio_block_frames = (int)(STEP_SECONDS * 88320);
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
      if (dt < period) {
        clock->sleep(period - dt);
        *now = clock->now();
      }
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

void frame_loop_run(MainLoopState *state) {
  while (!quit_requested) {
    // No track can be loaded yet, so the title view shows.
    state->view_mode = VIEW_TITLE;
    if (vorl_begin_frame(state->window) && !vorl_end_frame(state->window)) break;
    double now = 0;
    double advance = frame_advance(state, &frame_real_clock, 1, &now);
    frame_run_steps(state, advance, now, run_step);
    if (state->view_mode != VIEW_TITLE && game_clock > console_expire && console_visible > 0) {
      console_visible--;
      console_expire = game_clock + 5.0;
    }
  }
}
