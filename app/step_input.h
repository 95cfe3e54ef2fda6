// The input of one simulation step: the events stamped up to the real instant
// the step stands for, applied to the bindings and the view, then the
// bindings summed into the step's control vector.
#pragma once

struct MainLoopState;
struct ControlVector;

// now is the time the frame's steps were computed from; the step that
// reaches it takes every pending event, earlier steps only those stamped no
// later than their instant.
void step_input_read(MainLoopState *state, double instant, double now, ControlVector *controls);

// One event through the step's rules, in their order.
void step_input_event(MainLoopState *state, int code, int down);

// The open menu becomes the one the step rules compare with: at the start
// of every step, so a page opened between steps takes the step's keys.
void step_input_menu_reset(void);

// The previous (-1) or next (+1) rider of the running order becomes the
// viewed one, staying at either end.
void step_input_switch_bike(int direction);
