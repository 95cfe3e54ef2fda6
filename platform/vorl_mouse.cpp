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
  InputDevice base;  // first, so the device operations can cast back
  int acquired;      // motion counts only while acquired
  int axis_values[MOUSE_AXES];
  unsigned char button_states[MOUSE_BUTTONS];
};

MouseDevice *mouse_of(InputDevice *device) { return reinterpret_cast<MouseDevice *>(device); }

MouseDevice *window_mouse(VorlWindow *window) { return window && window->mouse ? mouse_of(window->mouse) : nullptr; }

// Acquired without taking the pointer: the menus have no pointer but the
// system's, and a mouse held for itself alone would hide it from them.
int mouse_acquire(InputDevice *device) {
  mouse_of(device)->acquired = 1;
  return 1;
}

void mouse_unacquire(InputDevice *device) {
  if (device->active) return;
  MouseDevice *mouse = mouse_of(device);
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
  device->activate = mouse_acquire;
  device->open = mouse_acquire;
  device->close = mouse_unacquire;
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
