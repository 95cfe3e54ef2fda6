/*
 * Delivers a window's input: events through a locked, time-ordered queue, axes through handles
 * read straight from the device. Opening builds the window's linked list of devices, each a set of
 * function pointers, so the code that reads them need not tell a joystick from the cursor. An
 * event read handles the window's messages first and polls the active devices when no suitable
 * event is queued; joystick polls push their button changes into that same queue. Device names tie
 * it together: ids are hashed from them, and axis names are parsed to find them.
 */
#include "platform/vorl_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vorl_alias.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window_record.h"

namespace {

enum { MAX_AXES = 100, MAX_BUTTONS = 500, DEVICE_NAME_BYTES = 80 };

// One allocation holds the device and its name; base.name points into name_text, so the name lives
// exactly as long as the device.
struct JoystickDevice {
  InputDevice base;  // first, so the device operations can cast back
  SDL_Joystick *joystick;
  int *axis_values;
  // 0x80 or 0 per button, as the last poll saw it; a difference from this is what makes an event.
  unsigned char *button_states;
  char name_text[DEVICE_NAME_BYTES];
};

// Counts the roll calls that started SDL's joystick subsystem, so that vorl_input_close can quit
// it once for each.
int joystick_subsystem_started = 0;

// The axis-name list when there was no memory for even its end mark.
const char *no_axes[] = {nullptr};

// A null bound_seconds means no time limit; otherwise bound_microseconds must be set too, and the
// stamp outputs are left unwritten.
int pop_locked(VorlWindow *window, int *code, int *down, int64_t *seconds, int32_t *microseconds,
               const int64_t *bound_seconds, const int32_t *bound_microseconds) {
  std::lock_guard<std::mutex> lock(window->queue_mutex);
  if (bound_seconds) {
    return vorl_queue_pop_until(&window->event_queue, code, down, *bound_seconds, *bound_microseconds);
  }
  return vorl_queue_pop(&window->event_queue, code, down, seconds, microseconds);
}

int read_event(VorlWindow *window, int *code, int *down, int64_t *seconds, int32_t *microseconds,
               const int64_t *bound_seconds, const int32_t *bound_microseconds) {
  vorl_window_handle_messages(window);
  if (pop_locked(window, code, down, seconds, microseconds, bound_seconds, bound_microseconds)) return 1;
  // The queue mutex must be free here: polls push through vorl_push_event, which locks it, and a
  // std::mutex cannot be locked twice by one thread. Events polled now may be stamped after the
  // bound; they then stay queued for a later read.
  for (InputDevice *device = window->input_devices; device; device = device->next) {
    if (device->active) device->poll(device);
  }
  return pop_locked(window, code, down, seconds, microseconds, bound_seconds, bound_microseconds);
}

// Parses "<device>.<kind>[n]" or "<device> <word> n".
int parse_device_item(const char *name, const char *kind, const char *word, char device_name[64], int *index) {
  char dotted[40];
  char spaced[40];
  // With kind and word both "axis" the formats become %63[^.].axis[%d] and %63s axis %d, so
  // "Joystick1.axis[2]" and "Joystick1 axis 2" both give Joystick1 and 2. The width 63 leaves room
  // for the terminator in device_name.
  snprintf(dotted, sizeof dotted, "%%63[^.].%s[%%d]", kind);
  snprintf(spaced, sizeof spaced, "%%63s %s %%d", word);
  return sscanf(name, dotted, device_name, index) == 2 || sscanf(name, spaced, device_name, index) == 2;
}

// Joysticks, through SDL in index order.

JoystickDevice *joystick_of(InputDevice *device) { return reinterpret_cast<JoystickDevice *>(device); }

// add_joystick has already opened the SDL joystick, so there is nothing left to acquire; the 1
// also becomes device->active when a button is bound.
int joystick_acquire(InputDevice *) { return 1; }

void joystick_unacquire(InputDevice *) {}

void joystick_poll(InputDevice *device) {
  JoystickDevice *stick = joystick_of(device);
  // With joystick events ignored, SDL needs this explicit update to refresh the state read below.
  SDL_JoystickUpdate();
  for (int axis = 0; axis < device->axes; axis++) {
    int value = SDL_JoystickGetAxis(stick->joystick, axis);
    // SDL's range is -32768 to 32767; raising the lowest value by one makes it symmetric.
    stick->axis_values[axis] = value < -32767 ? -32767 : value;
  }
  for (int button = 0; button < device->buttons; button++) {
    unsigned char state = SDL_JoystickGetButton(stick->joystick, button) ? 0x80 : 0;
    if (state == stick->button_states[button]) continue;
    stick->button_states[button] = state;
    vorl_push_event_now(device->window, device->id + button, state != 0);
  }
}

// Reading one axis polls the whole stick, so it can also queue button events, even for a stick
// that is not active. vorl_axis_open has checked index against axes.
int joystick_read_axis(InputDevice *device, int index) {
  joystick_poll(device);
  return joystick_of(device)->axis_values[index];
}

// Also cleans up after a half-finished add_joystick, where calloc left the unset pointers null.
// The name is logged first because it lies inside the block freed last.
void joystick_free(InputDevice *device) {
  JoystickDevice *stick = joystick_of(device);
  vorl_log("Killing %s\n", device->name);
  free(stick->axis_values);
  free(stick->button_states);
  if (stick->joystick) SDL_JoystickClose(stick->joystick);
  free(stick);
}

void add_joystick(VorlWindow *window, int index) {
  char instance_name[32];
  snprintf(instance_name, sizeof instance_name, "Joystick %d", index + 1);
  JoystickDevice *stick = (JoystickDevice *)calloc(1, sizeof(JoystickDevice));
  if (!stick) {
    vorl_log("Out of memory\n");
    return;
  }
  const char *product = SDL_JoystickNameForIndex(index);
  vorl_log("%s (%s)\n", instance_name, product ? product : "");
  InputDevice *device = &stick->base;
  device->window = window;
  // The name comes before the id, which is hashed from it. The device joins the window's list only
  // at the end, so neither search finds the device itself.
  vorl_unique_device_name(window, instance_name, stick->name_text, sizeof stick->name_text);
  device->name = stick->name_text;
  device->id = vorl_device_id(window, device->name);
  device->activate = joystick_acquire;
  device->open = joystick_acquire;
  device->close = joystick_unacquire;
  device->read_axis = joystick_read_axis;
  device->poll = joystick_poll;
  device->free = joystick_free;
  stick->joystick = SDL_JoystickOpen(index);
  if (!stick->joystick) {
    vorl_log("Can't create \"%s\"\n", device->name);
    free(stick);
    return;
  }
  int axes = SDL_JoystickNumAxes(stick->joystick);
  int buttons = SDL_JoystickNumButtons(stick->joystick);
  if (axes < 0 || buttons < 0) {
    vorl_log("Can't get device caps\n");
    joystick_free(device);
    return;
  }
  if (axes == 0 && buttons == 0) {
    vorl_log("Ignoring Dunsel device\n");
    joystick_free(device);
    return;
  }
  vorl_log("%d axes, %d keys\n", axes, buttons);
  if (axes > MAX_AXES) {
    vorl_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s\"\n", "axis 100");
    axes = MAX_AXES;
  }
  if (buttons > MAX_BUTTONS) {
    vorl_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s\"\n", "button 500");
    buttons = MAX_BUTTONS;
  }
  device->axes = axes;
  device->buttons = buttons;
  // One spare element keeps the size above zero, where calloc may return null and look like a lack
  // of memory for a stick without axes or buttons.
  stick->axis_values = (int *)calloc((size_t)axes + 1, sizeof(int));
  stick->button_states = (unsigned char *)calloc((size_t)buttons + 1, 1);
  if (!stick->axis_values || !stick->button_states) {
    vorl_log("Out of memory\n");
    joystick_free(device);
    return;
  }
  for (int axis = 0; axis < axes; axis++) {
    char axis_name[256];
    snprintf(axis_name, sizeof axis_name, "%.200s axis %d", device->name, axis);
    vorl_log("Adding axis \"%s\"\n", axis_name);
    const char *stored = vorl_intern(axis_name);
    if (stored) vorl_array_push(&window->axis_name_collector, &stored);
  }
  vorl_add_device(window, device);
}

// The cursor: the pointer's position in the window's client pixels.

int cursor_answer_yes(InputDevice *) { return 1; }

void cursor_nothing(InputDevice *) {}

// Returns 0 for both axes while there is no SDL window. Outside the window, coordinates can be
// negative: pointer at x 500, window at 600, result -100.
int cursor_read_axis(InputDevice *device, int index) {
  SDL_Window *window = device->window->window;
  if (!window) return 0;
  int x = 0, y = 0;
  if (SDL_GetMouseFocus() == window) {
    SDL_GetMouseState(&x, &y);
  } else {
    // Outside the window the pointer still has a position relative to it.
    int left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window, &left, &top);
    x -= left;
    y -= top;
  }
  return index == 0 ? x : y;
}

void cursor_free(InputDevice *device) { free(device); }

}  // namespace

void vorl_push_event(VorlWindow *window, int code, int down, int64_t seconds, int32_t microseconds) {
  std::lock_guard<std::mutex> lock(window->queue_mutex);
  vorl_queue_push(&window->event_queue, code, down, seconds, microseconds);
}

void vorl_push_event_now(VorlWindow *window, int code, int down) {
  int64_t seconds;
  int32_t microseconds;
  vorl_time(&seconds, &microseconds);
  vorl_push_event(window, code, down, seconds, microseconds);
}

int vorl_next_event(VorlWindow *window, int *code, int *down) {
  return read_event(window, code, down, nullptr, nullptr, nullptr, nullptr);
}

int vorl_next_event_until(VorlWindow *window, int *code, int *down, int64_t seconds, int32_t microseconds) {
  return read_event(window, code, down, nullptr, nullptr, &seconds, &microseconds);
}

int vorl_next_event_timed(VorlWindow *window, int *code, int *down, int64_t *seconds, int32_t *microseconds) {
  return read_event(window, code, down, seconds, microseconds, nullptr, nullptr);
}

// Sums the characters at even and odd places apart. For "cursor" the even sum is 99 + 114 + 111 =
// 324 and the odd one 346 & 0xff = 90; 324 + 256 * 90 = 23364, times 65536 gives 0x5B440000. The
// low 16 bits stay clear for the button number.
int vorl_device_id(VorlWindow *window, const char *name) {
  unsigned even_sum = 0, odd_sum = 0;
  for (size_t i = 0; name[i]; i++) {
    if (i % 2 == 0) {
      even_sum = (even_sum + (unsigned char)name[i]) & 0xffff;
    } else {
      odd_sum = (odd_sum + (unsigned char)name[i]) & 0xff;
    }
  }
  unsigned id = ((even_sum + 256 * odd_sum) % 32768) * 65536;
  for (int tries = 0; id == 0 || vorl_find_device_by_id(window, (int)id); tries++) {
    if (tries >= 65535) return 0;
    // A step changes only the upper half; past 0x7fff0000 it wraps to 0, which the loop skips.
    id = (id + 65536) % 0x80000000u;
  }
  return (int)id;
}

// Blanks and dots go because parse_device_item ends a device name at them. "Joystick 1" becomes
// "Joystick1", then "Joystick1#2" if that is taken. A buffer under 16 bytes is left unwritten.
void vorl_unique_device_name(VorlWindow *window, const char *instance_name, char *name, size_t size) {
  if (size < 16) return;
  // Room stays for a numbering suffix.
  char *out = name;
  for (const char *in = instance_name; *in && out < name + size - 12; in++) {
    if (*in != ' ' && *in != '.') *out++ = *in;
  }
  *out = 0;
  size_t base_length = strlen(name);
  for (int number = 2; vorl_find_device(window, name) && number < 100000; number++) {
    snprintf(name + base_length, size - base_length, "#%d", number);
  }
}

InputDevice *vorl_find_device(VorlWindow *window, const char *name) {
  for (InputDevice *device = window->input_devices; device; device = device->next) {
    if (strcmp(device->name, name) == 0) return device;
  }
  return nullptr;
}

InputDevice *vorl_find_device_by_id(VorlWindow *window, int id) {
  for (InputDevice *device = window->input_devices; device; device = device->next) {
    if (device->id == id) return device;
  }
  return nullptr;
}

void vorl_add_device(VorlWindow *window, InputDevice *device) {
  device->window = window;
  device->next = window->input_devices;
  window->input_devices = device;
}

const char *const *vorl_axis_names(VorlWindow *window) { return window->axis_names; }

AxisHandle *vorl_axis_open(VorlWindow *window, const char *name) {
  if (!window || !name) return nullptr;
  name = vorl_alias_resolve(name);
  char device_name[64];
  int index = -1;
  if (!parse_device_item(name, "axis", "axis", device_name, &index) || index < 0) return nullptr;
  InputDevice *device = vorl_find_device(window, device_name);
  if (!device || index >= device->axes) return nullptr;
  if (device->open_count == 0 && !device->open(device)) return nullptr;
  AxisHandle *handle = (AxisHandle *)malloc(sizeof(AxisHandle));
  if (!handle) {
    // open_count is still 0 when this call did the opening, so only then is it undone.
    if (device->open_count == 0) device->close(device);
    return nullptr;
  }
  device->open_count++;
  handle->device = device;
  handle->index = index;
  return handle;
}

// Touches the device, so handles must be closed before vorl_input_close frees the devices.
void vorl_axis_close(AxisHandle *handle) {
  if (!handle) return;
  InputDevice *device = handle->device;
  if (device->open_count > 0 && --device->open_count == 0) device->close(device);
  free(handle);
}

int vorl_axis_read(AxisHandle *handle) { return handle->device->read_axis(handle->device, handle->index); }

void vorl_dinput_roll_call(VorlWindow *window) {
  if (!vorl_option_bool("dinput", 1)) {
    vorl_log("DirectInput disabled\n");
    return;
  }
  if (!vorl_sdl_start(SDL_INIT_JOYSTICK)) {
    vorl_log("Can't open direct input library\n");
    return;
  }
  joystick_subsystem_started++;
  // The devices are read by polling; queued joystick events would only pile up.
  SDL_JoystickEventState(SDL_IGNORE);
  vorl_log("DirectInput roll call...\n");
  if (!vorl_option_bool("dinputsticksonly", 1)) vorl_mouse_device_create(window);
  int count = SDL_NumJoysticks();
  for (int index = 0; index < count; index++) add_joystick(window, index);
  vorl_log("End of DirectInput roll call\n");
  // The aliases are set whether or not such a device was found; without one, vorl_axis_open
  // returns null for them.
  vorl_alias("mouse-x", "Mouse.axis[0]");
  vorl_alias("mouse-y", "Mouse.axis[1]");
  vorl_alias("mouse-left", "Mouse.key[0]");
  vorl_alias("mouse-right", "Mouse.key[1]");
  vorl_alias("mouse-middle", "Mouse.key[2]");
  vorl_alias("joystick-a-x", "Joystick1.axis[0]");
  vorl_alias("joystick-a-y", "Joystick1.axis[1]");
  vorl_alias("joystick-a-1", "Joystick1.key[0]");
  vorl_alias("joystick-a-2", "Joystick1.key[1]");
  vorl_alias("joystick-b-x", "Joystick2.axis[0]");
  vorl_alias("joystick-b-y", "Joystick2.axis[1]");
  vorl_alias("joystick-b-1", "Joystick2.key[0]");
  vorl_alias("joystick-b-2", "Joystick2.key[1]");
}

// calloc leaves buttons at 0, so no button of the cursor can be bound. Its name is a literal, so
// cursor_free releases just the struct.
void vorl_cursor_device_create(VorlWindow *window) {
  InputDevice *device = (InputDevice *)calloc(1, sizeof(InputDevice));
  if (!device) return;
  device->name = "cursor";
  device->window = window;
  device->id = vorl_device_id(window, device->name);
  device->axes = 2;
  device->activate = cursor_answer_yes;
  device->open = cursor_answer_yes;
  device->close = cursor_nothing;
  device->read_axis = cursor_read_axis;
  device->poll = cursor_nothing;
  device->free = cursor_free;
  vorl_add_device(window, device);
  vorl_alias("cursor-x", "cursor.axis[0]");
  vorl_alias("cursor-y", "cursor.axis[1]");
}

void vorl_input_open(VorlWindow *window) {
  vorl_array_create(&window->axis_name_collector, (int)sizeof(const char *), 16);
  vorl_dinput_roll_call(window);
  vorl_cursor_device_create(window);
  GrowableArray *names = &window->axis_name_collector;
  vorl_array_push(names, nullptr);
  if (names->count > 0) {
    // Trims spare capacity; when realloc fails, the old block stays valid and is used as it is.
    void *shrunk = realloc(names->data, (size_t)names->count * sizeof(const char *));
    if (shrunk) names->data = shrunk;
    window->axis_names = vorl_array_items<const char *>(names);
  } else {
    window->axis_names = no_axes;
  }
  // The block now belongs to window->axis_names, and clearing the collector leaves it a single
  // owner.
  names->data = nullptr;
  names->capacity = names->count = 0;
  vorl_alias("cursor-left", "Mouse Left");
  vorl_alias("cursor-middle", "Mouse Middle");
  vorl_alias("cursor-right", "Mouse Right");
}

void vorl_input_close(VorlWindow *window) {
  if (window->axis_names != no_axes) free((void *)window->axis_names);
  window->axis_names = nullptr;
  if (window->input_devices) {
    vorl_log("Closing input devices\n");
    while (InputDevice *device = window->input_devices) {
      // Unlinked first, since freeing the device takes its next pointer with it.
      window->input_devices = device->next;
      if (device->open_count > 0) {
        device->open_count = 0;
        device->close(device);
      }
      device->free(device);
    }
  }
  // Comes after the devices, because joystick_free still calls SDL_JoystickClose.
  if (joystick_subsystem_started > 0) {
    joystick_subsystem_started--;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
}
