/*
 * Turns the next key press or strong axis push into a control binding. menu_watch_axes opens the
 * window's axes and sets binding_capture, which the other entry points test before doing anything;
 * a key, an axis reading past half scale or binding_capture_end then ends the session through
 * finish. Both capture paths overwrite the key and the axis on the widget, so it ends up with one
 * or the other.
 */
#include "ui/binding_capture.h"

#include <cmath>

#include "core/string_pool.h"
#include "gfx/widget.h"
#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_log.h"

namespace {

// In raw units this is half of AXIS_FULL_SCALE, the same level as AXIS_CAPTURE_READING, so an axis
// already resting past the capture level is not watched and cannot win at once.
constexpr int AXIS_CENTRE_LIMIT = 0x4000;
constexpr float AXIS_FULL_SCALE = 32768.0f;
constexpr float AXIS_CAPTURE_READING = 0.5f;
constexpr float AXIS_RANGE_LOW = 0.0625f, AXIS_RANGE_HIGH = 0.9375f;

// Empties the watch list and closes its handles, except the one at index keep; -1 keeps none. The
// kept slot is cleared too, so its handle must already be stored elsewhere.
void close_watched(int keep) {
  for (int i = 0; i < capture_axis_count; i++) {
    if (i != keep) vorl_axis_close(capture_axes[i]);
    capture_axes[i] = nullptr;
    capture_axis_names[i] = nullptr;
  }
  capture_axis_count = 0;
}

void finish(int keep) {
  binding_capture = nullptr;
  close_watched(keep);
  if (verbose) vorl_log("Done watching pots\n");
}

}  // namespace

BindingWidget *binding_capture = nullptr;
VorlWindow *binding_capture_window = nullptr;
const char *capture_axis_names[CAPTURE_AXES_MAX];
AxisHandle *capture_axes[CAPTURE_AXES_MAX];
int capture_axis_count = 0;

void menu_watch_axes(BindingWidget *binding) {
  close_watched(-1);
  binding_capture = binding;
  if (verbose) vorl_log("Watching pots\n");
  if (!binding_capture_window) return;
  const char *const *names = vorl_axis_names(binding_capture_window);
  for (int i = 0; names && names[i] && capture_axis_count < CAPTURE_AXES_MAX; i++) {
    AxisHandle *axis = vorl_axis_open(binding_capture_window, names[i]);
    if (axis && std::abs(vorl_axis_read(axis)) > AXIS_CENTRE_LIMIT) {
      vorl_axis_close(axis);
      if (verbose) vorl_log("\t%s Ignored (not centered)\n", names[i]);
      continue;
    }
    if (verbose) vorl_log("\t%s %s\n", names[i], axis ? "Ok" : "Failed");
    if (!axis) continue;
    capture_axis_names[capture_axis_count] = names[i];
    capture_axes[capture_axis_count++] = axis;
  }
}

int binding_capture_key(int code) {
  if (!binding_capture) return 0;
  if (ui_keys.esc && code == ui_keys.esc) {
    finish(-1);
    return 1;
  }
  const char *name = binding_capture_window ? vorl_key_name(binding_capture_window, code) : nullptr;
  if (!name) return 0;
  BindingWidget *binding = binding_capture;
  binding->key_name = string_intern(name);
  binding->key_code = code;
  binding->axis_name = nullptr;
  vorl_axis_close(binding->axis);
  binding->axis = nullptr;
  finish(-1);
  return 1;
}

int binding_capture_axes(void) {
  if (!binding_capture) return 0;
  int best = -1;
  float best_reading = 0;
  for (int i = 0; i < capture_axis_count; i++) {
    float reading = (float)vorl_axis_read(capture_axes[i]) / AXIS_FULL_SCALE;
    // Strictly greater, so the lower index wins a tie and axes that all read zero leave best at
    // -1.
    if (std::fabs(reading) > std::fabs(best_reading)) {
      best_reading = reading;
      best = i;
    }
  }
  if (best < 0 || !(std::fabs(best_reading) > AXIS_CAPTURE_READING)) return 0;
  BindingWidget *binding = binding_capture;
  binding->key_name = nullptr;
  binding->key_code = 0;
  binding->axis_name = string_intern(capture_axis_names[best]);
  vorl_axis_close(binding->axis);
  // The widget owns this handle from here on, which is why finish is told to leave it open.
  binding->axis = capture_axes[best];
  float sign = best_reading > 0 ? 1.0f : -1.0f;
  // A push to -0.8 stores -0.0625 and -0.9375: the range runs outward from the centre on the side
  // pushed.
  binding->axis_min = sign * AXIS_RANGE_LOW;
  binding->axis_max = sign * AXIS_RANGE_HIGH;
  finish(best);
  return 1;
}

void binding_capture_end(void) {
  if (binding_capture) finish(-1);
}
