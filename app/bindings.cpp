/*
 * Turns the names of keys and controller axes into the numbers a simulation step is steered by.
 * Text becomes a name in a binding widget, bindings_resolve looks that name up for a window, and
 * the rows of control_mappings then carry values that are summed into the control vector. The
 * widgets and control_mappings are shared state. control_mappings_reset has to run before
 * bindings_resolve, because the working table starts zeroed and its first row then already reads
 * as the terminator.
 */
#include "app/bindings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"

// A default is a key name with code 0 and no axis; the code is filled in once bindings_resolve has
// a window to ask.
#define BINDING(label, key)                               \
  {                                                       \
    label, key, 0, nullptr, nullptr, 0, 0, { 0, 0, 0, 0 } \
  }

BindingWidget throttle_binding = BINDING("Throttle", "x");
BindingWidget front_brake_binding = BINDING("Front Brake", "c");
BindingWidget rear_brake_binding = BINDING("Rear Brake", "v");
BindingWidget left_binding = BINDING("Left", "left");
BindingWidget right_binding = BINDING("Right", "right");
BindingWidget clutch_binding = BINDING("Clutch", "z");
BindingWidget upshift_binding = BINDING("Upshift", "up");
BindingWidget downshift_binding = BINDING("Downshift", "down");
BindingWidget dab_binding = BINDING("Sit/Dab", "right ctrl");
BindingWidget back_up_binding = BINDING("Back up", "b");
BindingWidget lean_forward_binding = BINDING("Lean Forward", "n");
BindingWidget lean_backward_binding = BINDING("Lean Backward", "m");
BindingWidget pause_binding = BINDING("Pause", "pause");
BindingWidget step_binding = BINDING("Step", ".");
BindingWidget rewind_binding = BINDING("Rewind", "\\");
BindingWidget skip_binding = BINDING("Skip", "/");
BindingWidget prev_binding = BINDING("Previous Bike", "[");
BindingWidget next_binding = BINDING("Next Bike", "]");
BindingWidget console_binding = BINDING("Chat", "t");
BindingWidget screenshot_binding = BINDING("Screenshot", "s");

const BindingKey binding_keys[BINDING_COUNT] = {
    {"throttle_key", &throttle_binding},
    {"front_brake_key", &front_brake_binding},
    {"rear_brake_key", &rear_brake_binding},
    {"left_key", &left_binding},
    {"right_key", &right_binding},
    {"clutch_key", &clutch_binding},
    {"upshift_key", &upshift_binding},
    {"downshift_key", &downshift_binding},
    {"dab_key", &dab_binding},
    {"back_up_key", &back_up_binding},
    {"lean_forward_key", &lean_forward_binding},
    {"lean_backward_key", &lean_backward_binding},
    {"pause_key", &pause_binding},
    {"step_key", &step_binding},
    {"rewind_key", &rewind_binding},
    {"skip_key", &skip_binding},
    {"prev_key", &prev_binding},
    {"next_key", &next_binding},
    {"console_key", &console_binding},
    {"screenshot_key", &screenshot_binding},
};

// Opposite actions share a slot with opposite scales, so holding both cancels out: left and right
// at 1 give +1 - 1 = 0 in slot 0. The loops stop at the null binding, so that row must stay last.
const ControlMapping control_table[CONTROL_MAPPING_ROWS + 1] = {
    {&left_binding, 0, +1, 0},
    {&right_binding, 0, -1, 0},
    {&throttle_binding, 1, +1, 0},
    {&front_brake_binding, 2, +1, 0},
    {&rear_brake_binding, 3, +1, 0},
    {&upshift_binding, 4, +1, 0},
    {&downshift_binding, 4, -1, 0},
    {&clutch_binding, 5, +1, 0},
    {&dab_binding, 6, +1, 0},
    {&back_up_binding, 7, +1, 0},
    {&lean_forward_binding, 8, -1, 0},
    {&lean_backward_binding, 8, +1, 0},
    {nullptr, 0, 0, 0},
};

ControlMapping control_mappings[CONTROL_MAPPING_ROWS + 1];

int setting_parse_binding(BindingWidget *binding, const char *text) {
  while (isspace((unsigned char)*text)) text++;
  float lo = 0, hi = 0;
  // "(k)up" also starts with a parenthesis but yields no number, so it falls through to the key
  // form. The sscanf count reaches 2 without proving that ")" is there, hence the strchr test,
  // which the axis name below depends on.
  bool axis = text[0] == '(' && strchr(text, ')') && sscanf(text, "(%f,%f)", &lo, &hi) == 2;
  // Bounds that are not numbers would carry NaN into the control vector.
  if (axis && (!std::isfinite(lo) || !std::isfinite(hi))) {
    // This returns before any field is cleared, so the binding keeps what it had.
    console_messagef("Ignoring axis binding \"%s\" for %s\n", text, binding->label);
    return 1;
  }
  // Both names are cleared so that only one is set afterwards. Code and axis stay empty until
  // bindings_resolve runs again.
  binding->key_name = nullptr;
  binding->key_code = 0;
  binding->axis_name = nullptr;
  binding->axis = nullptr;
  binding->axis_min = 0;
  binding->axis_max = 1;
  if (axis) {
    binding->axis_min = lo;
    binding->axis_max = hi;
    binding->axis_name = string_intern(strchr(text, ')') + 1);
    return 1;
  }
  // The prefix is optional on reading: "(k)right ctrl" and "right ctrl" give the same name.
  binding->key_name = string_intern(strncmp(text, "(k)", 3) == 0 ? text + 3 : text);
  return 1;
}

// The key is tested first, as in resolve, and the output is a form setting_parse_binding reads
// back.
void binding_write(FileStream *stream, const char *key, const BindingWidget *binding) {
  if (binding->key_name) {
    fs_printf(stream, "%s=(k)%s\n", key, binding->key_name);
  } else if (binding->axis_name) {
    fs_printf(stream, "%s=(%f,%f)%s\n", key, binding->axis_min, binding->axis_max, binding->axis_name);
  }
}

void control_mappings_reset(void) { memcpy(control_mappings, control_table, sizeof control_mappings); }

namespace {

// A name the lookup does not know sets the code to 0, dropping any earlier one. An axis handle is
// overwritten here, so bindings_close_axes belongs before a second resolve.
void resolve(VorlWindow *window, BindingWidget *binding) {
  if (binding->key_name) {
    int code = 0;
    binding->key_code = vorl_key_code(window, &code, binding->key_name) ? code : 0;
  } else if (binding->axis_name) {
    binding->axis = vorl_axis_open(window, binding->axis_name);
  }
}

int ui_key(VorlWindow *window, const char *name) {
  int code = 0;
  return vorl_key_code(window, &code, name) ? code : 0;
}

}  // namespace

void bindings_resolve(VorlWindow *window) {
  for (ControlMapping *row = control_mappings; row->binding; row++) {
    resolve(window, row->binding);
    // Starts the row at rest, so a value from before the resolve does not linger.
    row->value = 0;
  }
  // These eight have no row in the control mapping and would otherwise stay unresolved.
  BindingWidget *others[] = {&pause_binding, &step_binding, &rewind_binding,  &skip_binding,
                             &next_binding,  &prev_binding, &console_binding, &screenshot_binding};
  for (BindingWidget *binding : others) resolve(window, binding);
  // The interface keys use fixed names, so rebinding Left does not change which key moves left in
  // the interface.
  ui_keys.up = ui_key(window, "up");
  ui_keys.down = ui_key(window, "down");
  ui_keys.left = ui_key(window, "left");
  ui_keys.right = ui_key(window, "right");
  ui_keys.enter = ui_key(window, "enter");
  ui_keys.keypad_enter = ui_key(window, "keypad enter");
  ui_keys.esc = ui_key(window, "esc");
  ui_keys.pause = ui_key(window, "pause");
  ui_keys.cursor_left = ui_key(window, "cursor-left");
  ui_keys.cursor_right = ui_key(window, "cursor-right");
  ui_keys.page_up = ui_key(window, "page up");
  ui_keys.page_down = ui_key(window, "page down");
}

// Walks binding_keys because it covers both the mapped bindings and the other eight. Clearing the
// pointer makes a second call harmless.
void bindings_close_axes(void) {
  for (const BindingKey &entry : binding_keys) {
    if (entry.binding->axis) vorl_axis_close(entry.binding->axis);
    entry.binding->axis = nullptr;
  }
}

float binding_axis_value(const BindingWidget *binding, int raw_reading) {
  // -32768 becomes -1, while 32767 becomes just under 1.
  float reading = (float)raw_reading / 32768.0f;
  float lo = binding->axis_min, hi = binding->axis_max;
  float value;
  if (hi == lo) {
    // No range to divide by: the binding is fully on once the reading is at
    // the bound, on the side of it away from the centre.
    value = (lo >= 0 ? reading >= lo : reading <= lo) ? 1.0f : 0.0f;
  } else {
    // The bounds may run downwards: with lo 0 and hi -1, a raw -16384 reads as -0.5 and gives 0.5.
    // A reading on the other side of lo goes negative and is clamped to 0, so two bindings can
    // split one stick.
    value = (reading - lo) / (hi - lo);
  }
  return value < 0 ? 0 : value > 1 ? 1 : value;
}

void control_mappings_read_axes(ControlMapping *rows) {
  for (ControlMapping *row = rows; row->binding; row++) {
    // Rows without an open axis are skipped, so a value set for a key survives.
    if (row->binding->axis) row->value = binding_axis_value(row->binding, vorl_axis_read(row->binding->axis));
  }
}

void control_mappings_sum(const ControlMapping *rows, float vector[CONTROL_SLOTS]) {
  for (int i = 0; i < CONTROL_SLOTS; i++) vector[i] = 0;
  for (const ControlMapping *row = rows; row->binding; row++) {
    // Rows add up rather than replace each other: left at 1 and right at 0.25 leave 0.75 in slot
    // 0. A slot outside the vector is ignored.
    if (row->slot >= 0 && row->slot < CONTROL_SLOTS) vector[row->slot] += row->scale * row->value;
  }
}
