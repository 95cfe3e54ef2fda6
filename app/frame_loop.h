// The frame loop: one frame drawn, the audio updated, then fixed simulation
// steps of 1/128 s until simulated time catches up with real time.
#pragma once

#include <csignal>
#include <cstdio>

struct VorlWindow;
struct FileStream;
struct AxisHandle;

constexpr double STEP_SECONDS = 1.0 / 128.0;
// A slow frame slows the game down rather than piling up steps.
constexpr double MAX_FRAME_ADVANCE = 0.125;
// The frame lock a loop can honour: one frame a minute at the slowest, since
// a longer period would leave the window frozen, and no faster than the
// clock can tell frames apart.
constexpr double LOCK_FPS_MIN = 1.0 / 60.0;
constexpr double LOCK_FPS_MAX = 10000.0;
// How far the locked frames may fall behind their schedule and still catch
// up; a longer stall (a track loading) starts the schedule afresh instead of
// running the missed frames back to back.
constexpr double LOCK_CATCH_UP_SECONDS = MAX_FRAME_ADVANCE;

enum ViewMode { VIEW_ON_BIKE = 0, VIEW_EDITOR = 2, VIEW_CHASE = 3, VIEW_FREE = 4, VIEW_TITLE = 5 };

struct MainLoopState {
  VorlWindow *window;
  int view_mode;
  int paused;
  float lock_fps;
  int warp;
  int record_video;
  FileStream *record_audio_stream;
  int audio_block_frames;
  int show_pause;
  int show_hud;
  int gl_finish;
  int nosound;
  int window_flags;
  float chase_center[3];
  float orbit_angle;
  float orbit_distance;
  float orbit_height;
  AxisHandle *cursor_x_axis;  // "cursor-x", null when missing
  AxisHandle *cursor_y_axis;
  int cursor_button_held;  // the key named "cursor-left" is down
  double last_time;
  double sim_target;
  double step_time;
  // Under the frame lock, the instant the next frame is due: frames keep to
  // one schedule, so a late frame is made up by the next one's shorter wait.
  double lock_due;
};

void main_loop_defaults(MainLoopState *state);
// The picture of one frame under the notices and menus: the view with the
// player's drawing settings, then the HUD and overlays when shown. The frame
// benchmarks draw it as the loop does.
void frame_loop_draw_picture(const MainLoopState *state);

extern int frame_time_histogram[8];
extern double min_frame_time;
extern double max_frame_time;
// Set by the Quit page and by SIGINT or SIGTERM; the loop ends after its pass.
extern volatile sig_atomic_t quit_requested;
// The drawable size of the current frame (kept with the widgets, which lay
// out by it).
extern int window_width;
extern int window_height;

// Where the loop reads the time and how it waits; tests drive a fake clock.
struct FrameClock {
  double (*now)(void);
  void (*sleep)(double seconds);
};
extern const FrameClock frame_real_clock;

// Works out how far this frame moves simulated time, once the frame is
// drawn, and leaves the reading it used in *now.
double frame_advance(MainLoopState *state, const FrameClock *clock, int offline, double *now);

// Moves the clocks by the advance and runs every step that is due, calling
// step(state, instant) with the real instant each step stands for.
int frame_run_steps(MainLoopState *state, double advance, double now,
                    void (*step)(MainLoopState *state, double instant));

// Once a frame: an open menu or the track editor takes the pointer back
// from a mouse bound to the riding, and a menu follows it, hovering without
// the button and dragging with it; in the race a bound mouse holds the
// pointer again.
void frame_read_pointer(const MainLoopState *state);

// One simulation step of the loop: the events up to the instant, the viewed
// rider's controls, the multiplayer client and the race step.
void frame_step(MainLoopState *state, double instant);

// Runs passes until quit is asked for or the window goes away.
void frame_loop_run(MainLoopState *state);
// 1 while frame_loop_run runs, with the frames and steps it ran so far; any
// thread may ask.
int frame_loop_counts(int *frames, long *steps);
