// The key bindings and the table that turns the twelve riding bindings into
// the control vector of each simulation step.
#pragma once

#include "gfx/widget.h"

struct FileStream;
struct VorlWindow;

enum {
  BINDING_COUNT = 20,
  CONTROL_MAPPING_ROWS = 12,
  CONTROL_SLOTS = 9,  // steer, throttle, front brake, rear brake, shift, clutch, sit/dab, back up, lean
};

extern BindingWidget throttle_binding;
extern BindingWidget front_brake_binding;
extern BindingWidget rear_brake_binding;
extern BindingWidget left_binding;
extern BindingWidget right_binding;
extern BindingWidget clutch_binding;
extern BindingWidget upshift_binding;
extern BindingWidget downshift_binding;
extern BindingWidget dab_binding;
extern BindingWidget back_up_binding;
extern BindingWidget lean_forward_binding;
extern BindingWidget lean_backward_binding;
extern BindingWidget pause_binding;
extern BindingWidget step_binding;
extern BindingWidget rewind_binding;
extern BindingWidget skip_binding;
extern BindingWidget prev_binding;
extern BindingWidget next_binding;
extern BindingWidget console_binding;
extern BindingWidget screenshot_binding;

// Every binding with its configuration key, in the order they are written.
struct BindingKey {
  const char *key;
  BindingWidget *binding;
};
extern const BindingKey binding_keys[BINDING_COUNT];

struct ControlMapping {
  BindingWidget *binding;  // null in the terminating row
  int slot;
  float scale;
  float value;  // the binding's current value 0..1
};

extern const ControlMapping control_table[CONTROL_MAPPING_ROWS + 1];
// The frame loop's working copy, which keeps each row's current value.
extern ControlMapping control_mappings[CONTROL_MAPPING_ROWS + 1];

// Sets a binding from its file form: "(k)name" or a bare name for a key,
// "(min,max)name" for an axis. Always 1.
int setting_parse_binding(BindingWidget *binding, const char *text);
// "key=(k)name\n" or "key=(min,max)name\n"; nothing for an unbound binding.
void binding_write(FileStream *stream, const char *key, const BindingWidget *binding);

void control_mappings_reset(void);
// Once the window exists: key codes for key names, axes for axis names, and
// the interface keys.
void bindings_resolve(VorlWindow *window);
void bindings_close_axes(void);

// An axis reading (raw, +-32768 full scale) as the binding's value 0..1.
float binding_axis_value(const BindingWidget *binding, int raw_reading);
// Reads every axis-bound row of the mapping into its value.
void control_mappings_read_axes(ControlMapping *rows);
// Clears the vector and adds scale x value of every row to its slot.
void control_mappings_sum(const ControlMapping *rows, float vector[CONTROL_SLOTS]);
