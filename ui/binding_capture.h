// Capture of a new binding from the Customize Controls page: the next key
// pressed or the first watched axis pushed past half way becomes the binding.
#pragma once

struct AxisHandle;
struct BindingWidget;
struct VorlWindow;

enum { CAPTURE_AXES_MAX = 64 };

extern BindingWidget *binding_capture;  // null while nothing is captured
extern VorlWindow *binding_capture_window;
extern const char *capture_axis_names[CAPTURE_AXES_MAX];
extern AxisHandle *capture_axes[CAPTURE_AXES_MAX];
extern int capture_axis_count;

// Starts capture: every centred axis of the window is watched.
void menu_watch_axes(BindingWidget *binding);
// A press while capturing: Esc cancels, a named key becomes the binding,
// an unnamed key is ignored. 1 when the capture ended.
int binding_capture_key(int code);
// Once a step: the axis pushed furthest, when past half way, becomes the
// binding. 1 when the capture ended.
int binding_capture_axes(void);
// Capture ends and the watched axes are closed.
void binding_capture_end(void);
