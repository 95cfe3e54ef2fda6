// The system mouse as an input device: relative axes (x, y and the wheel)
// and its buttons, fed by the window's SDL mouse messages.
#include <SDL.h>

#include <cstdlib>

#include "platform/vorl_input.h"
#include "platform/vorl_log.h"
#include "platform/vorl_window_record.h"

namespace {

enum {
  MOUSE_AXES = 3,
  MOUSE_BUTTONS = 5,
  WHEEL_STEP = 120,  // the wheel's motion for one notch
};
constexpr long long kMotionLimit = 1 << 30;

struct MouseDevice {
  InputDevice base;   // first, so the device operations can cast back
  int acquired;       // motion counts only while acquired
  int axes_open;      // an axis handle is open: the mouse wants the pointer
  int pointer_shown;  // the game's menus want the pointer for themselves
  int exclusive;      // the pointer is held: motion has no screen edge
  int axis_values[MOUSE_AXES];
  unsigned char button_states[MOUSE_BUTTONS];
};

MouseDevice *mouse_of(InputDevice *device) { return reinterpret_cast<MouseDevice *>(device); }

MouseDevice *window_mouse(VorlWindow *window) { return window && window->mouse ? mouse_of(window->mouse) : nullptr; }

bool window_has_focus(const VorlWindow *window) {
  return window->window && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// A bound axis takes the pointer for itself, so that its motion goes on
// past the screen's edge, but only while the window has the focus and no
// menu needs the pointer. Where the pointer cannot be held the motion
// still counts, up to the edge, as the window's pointer moves.
void update_hold(MouseDevice *mouse) {
  VorlWindow *window = mouse->base.window;
  bool wanted = mouse->acquired && mouse->axes_open && !mouse->pointer_shown && window && window_has_focus(window);
  if (wanted == (mouse->exclusive != 0)) return;
  if (!wanted) {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    mouse->exclusive = 0;
  } else if (SDL_SetRelativeMouseMode(SDL_TRUE) == 0) {
    mouse->exclusive = 1;
  } else {
    // Tried again at the next change of focus or menu, and logged each time.
    vorl_log("Can't hold the mouse: %s\n", SDL_GetError());
  }
}

int mouse_activate(InputDevice *device) {
  mouse_of(device)->acquired = 1;
  return 1;
}

int mouse_open(InputDevice *device) {
  MouseDevice *mouse = mouse_of(device);
  mouse->acquired = 1;
  mouse->axes_open = 1;
  update_hold(mouse);
  return 1;
}

void mouse_close(InputDevice *device) {
  MouseDevice *mouse = mouse_of(device);
  mouse->axes_open = 0;
  update_hold(mouse);
  if (device->active) return;
  mouse->acquired = 0;
  for (int &value : mouse->axis_values) value = 0;
}

// The motion and buttons arrive with the window's messages.
void mouse_poll(InputDevice *device) { vorl_window_handle_messages(device->window); }

// The motion since the last read.
int mouse_read_axis(InputDevice *device, int index) {
  mouse_poll(device);
  MouseDevice *mouse = mouse_of(device);
  int value = mouse->axis_values[index];
  mouse->axis_values[index] = 0;
  return value;
}

void mouse_free(InputDevice *device) {
  vorl_log("Killing %s\n", device->name);
  if (mouse_of(device)->exclusive) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (device->window && device->window->mouse == device) device->window->mouse = nullptr;
  free(mouse_of(device));
}

void add_motion(int *value, int motion) {
  long long sum = (long long)*value + motion;
  *value = (int)(sum > kMotionLimit ? kMotionLimit : sum < -kMotionLimit ? -kMotionLimit : sum);
}

}  // namespace

void vorl_mouse_device_create(VorlWindow *window) {
  MouseDevice *mouse = (MouseDevice *)calloc(1, sizeof(MouseDevice));
  if (!mouse) {
    vorl_log("Out of memory\n");
    return;
  }
  InputDevice *device = &mouse->base;
  vorl_log("%s (%s)\n", "Mouse", "Mouse");
  device->window = window;
  device->name = "Mouse";
  device->id = vorl_device_id(window, device->name);
  device->axes = MOUSE_AXES;
  device->buttons = MOUSE_BUTTONS;
  device->activate = mouse_activate;
  device->open = mouse_open;
  device->close = mouse_close;
  device->read_axis = mouse_read_axis;
  device->poll = mouse_poll;
  device->free = mouse_free;
  vorl_log("%d axes, %d keys\n", MOUSE_AXES, MOUSE_BUTTONS);
  for (int axis = 0; axis < MOUSE_AXES; axis++) vorl_log("axis %d is %s\n", axis, "relative");
  vorl_add_device(window, device);
  window->mouse = device;
}

void vorl_mouse_motion(VorlWindow *window, int dx, int dy, int wheel) {
  MouseDevice *mouse = window_mouse(window);
  if (!mouse || !mouse->acquired) return;
  add_motion(&mouse->axis_values[0], dx);
  add_motion(&mouse->axis_values[1], dy);
  add_motion(&mouse->axis_values[2], wheel * WHEEL_STEP);
}

void vorl_mouse_show_pointer(VorlWindow *window, int shown) {
  MouseDevice *mouse = window_mouse(window);
  if (!mouse || mouse->pointer_shown == (shown != 0)) return;
  mouse->pointer_shown = shown != 0;
  update_hold(mouse);
}

void vorl_mouse_focus_changed(VorlWindow *window) {
  MouseDevice *mouse = window_mouse(window);
  if (mouse) update_hold(mouse);
}

int vorl_mouse_holds_pointer(VorlWindow *window) {
  MouseDevice *mouse = window_mouse(window);
  return mouse && mouse->exclusive;
}

void vorl_mouse_button(VorlWindow *window, int sdl_button, int down, int64_t seconds, int32_t microseconds) {
  MouseDevice *mouse = window_mouse(window);
  if (!mouse || !mouse->base.active) return;
  // Left, right, middle, then the side buttons, as the buttons of a mouse
  // device are numbered.
  int button;
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: button = 0; break;
    case SDL_BUTTON_RIGHT: button = 1; break;
    case SDL_BUTTON_MIDDLE: button = 2; break;
    case SDL_BUTTON_X1: button = 3; break;
    case SDL_BUTTON_X2: button = 4; break;
    default: return;
  }
  unsigned char state = down ? 0x80 : 0;
  if (mouse->button_states[button] == state) return;
  mouse->button_states[button] = state;
  vorl_push_event(window, mouse->base.id + button, down, seconds, microseconds);
}
