// Input devices, axis handles and the event reads of a window. Keys, mouse
// buttons, the close box and device buttons all arrive as time-stamped
// events; axes are read by handle.
#pragma once

#include <cstddef>
#include <cstdint>

struct VorlWindow;

// Event codes besides typed characters (0..255) and device buttons
// (device id + button number).
enum {
  VORL_KEY_BASE = 0x1000,  // + 9-bit scan code, bit 8 for extended keys
  VORL_MOUSE_LEFT = 0x2000,
  VORL_MOUSE_MIDDLE = 0x2001,
  VORL_MOUSE_RIGHT = 0x2002,
  VORL_CLOSE = 0xDEAD,
};

struct InputDevice {
  InputDevice *next;
  VorlWindow *window;
  const char *name;
  int id;          // bits 16..30, unique among the window's devices
  int open_count;  // open AxisHandles
  int active;      // a button was named: polled for events
  int buttons;
  int axes;
  int (*activate)(InputDevice *device);
  int (*open)(InputDevice *device);
  void (*close)(InputDevice *device);
  int (*read_axis)(InputDevice *device, int index);
  void (*poll)(InputDevice *device);
  void (*free)(InputDevice *device);
};

struct AxisHandle {
  InputDevice *device;
  int index;
};

// The oldest event: code, down (1 pressed, 0 released). Window messages are
// handled first; with nothing queued the active devices are polled once.
int vorl_next_event(VorlWindow *window, int *code, int *down);
// Only when the oldest event is stamped no later than the instant.
int vorl_next_event_until(VorlWindow *window, int *code, int *down, int64_t seconds, int32_t microseconds);
// The oldest event with its stamp.
int vorl_next_event_timed(VorlWindow *window, int *code, int *down, int64_t *seconds, int32_t *microseconds);

// Locked pushes for the window's message handling and the device polls.
void vorl_push_event(VorlWindow *window, int code, int down, int64_t seconds, int32_t microseconds);
void vorl_push_event_now(VorlWindow *window, int code, int down);

// NULL-ended list of the absolute axes found when the window was created.
const char *const *vorl_axis_names(VorlWindow *window);
AxisHandle *vorl_axis_open(VorlWindow *window, const char *name);
void vorl_axis_close(AxisHandle *handle);
int vorl_axis_read(AxisHandle *handle);

// The name's device id: a hash of the name, moved on while it is 0 or
// taken by another device of the window; 0 when no id is free.
int vorl_device_id(VorlWindow *window, const char *name);
// The device name for an instance name: blanks and "." removed, then "#2",
// "#3"... appended while a device of the window has that name.
void vorl_unique_device_name(VorlWindow *window, const char *instance_name, char *name, size_t size);
InputDevice *vorl_find_device(VorlWindow *window, const char *name);
InputDevice *vorl_find_device_by_id(VorlWindow *window, int id);
// Puts the device at the front of the window's list.
void vorl_add_device(VorlWindow *window, InputDevice *device);

// Window creation: joysticks, the cursor device, the axis-name list and the
// built-in aliases. Window destruction closes and frees every device.
void vorl_input_open(VorlWindow *window);
void vorl_input_close(VorlWindow *window);
void vorl_dinput_roll_call(VorlWindow *window);
void vorl_cursor_device_create(VorlWindow *window);

// The system mouse, listed by the roll call when it takes every device
// ("dinputsticksonly" off): three relative axes (x, y, wheel) and five
// buttons. The window's mouse messages feed it: motion counts while the
// device is acquired, and its button events are queued while one of its
// buttons is bound.
void vorl_mouse_device_create(VorlWindow *window);
void vorl_mouse_motion(VorlWindow *window, int dx, int dy, int wheel);
// The game's menus want the system pointer (1) or not (0). While they do, or
// while the window is without the focus, the mouse leaves the pointer free;
// otherwise a mouse with an open axis holds it, so that its motion does not
// stop at the screen's edge. No mouse device: nothing happens.
void vorl_mouse_show_pointer(VorlWindow *window, int shown);
// The window's focus changed: the hold follows it.
void vorl_mouse_focus_changed(VorlWindow *window);
// 1 while the mouse holds the pointer.
int vorl_mouse_holds_pointer(VorlWindow *window);
void vorl_mouse_button(VorlWindow *window, int sdl_button, int down, int64_t seconds, int32_t microseconds);
