/*
 * Carries pointer and key input to the panel's widgets. editor_refresh_hover turns the pointer's
 * position into hovered_widget, and editor_widget_action hands a code to that widget and runs what
 * it stands for. The hover must therefore be fresh before an action is sent, as editor_step does
 * when it passes on a drag. The last pointer position seen saves the hit test while the pointer
 * rests.
 */
#include <climits>

#include "editor/editor.h"
#include "editor/editor_control.h"

namespace {

// The pointer as the last event or step saw it.
int seen_x = INT_MIN, seen_y = INT_MIN;

// Runs the action only for codes that widget_is_activation accepts; other codes do nothing.
void button_key(const ButtonWidget *button, int code, void (*action)(void)) {
  if (widget_is_activation(button, code)) action();
}

void copy_gradient(void) {
  if (!editor_gradient_selected()) {
    editor_state.status = "No gradient selected";
    return;
  }
  editor_gradient_copy();
}

// Drops editor_save's result to fit button_key's signature; the outcome still shows in the status
// line.
void save(void) { editor_save(); }

}  // namespace

void editor_refresh_hover(void) {
  if (pointer_x == seen_x && pointer_y == seen_y) return;
  seen_x = pointer_x;
  seen_y = pointer_y;
  hovered_widget = widget_hit_test_list(editor_widget_rects);
}

// No pointer position equals INT_MIN, so the next refresh runs the hit test even if the pointer
// has not moved.
void editor_forget_hover(void) {
  seen_x = INT_MIN;
  seen_y = INT_MIN;
}

// The snapshot is taken while the old mode is still set. Choosing the current mode again takes
// none.
void editor_select_mode(int mode) {
  if (mode != editor_state.mode) editor_take_snapshot();
  editor_state.mode = mode;
}

void editor_widget_action(int code) {
  int id = hovered_widget;
  // The ids below EDITOR_MODE_COUNT are the mode buttons, numbered as the modes.
  if (id >= 0 && id < EDITOR_MODE_COUNT) {
    if (widget_is_activation(&editor_mode_buttons[id], code)) editor_select_mode(id);
    return;
  }
  switch (id) {
    case EDITOR_W_SUBMODE: widget_choice_key(&editor_submode, code); break;
    case EDITOR_W_SAVE: button_key(&editor_save_button, code, save); break;
    case EDITOR_W_ZOOM: widget_slider_key(&editor_zoom, code); break;
    case EDITOR_W_STRENGTH: widget_slider_key(&editor_strength, code); break;
    case EDITOR_W_FOCUS: widget_slider_key(&editor_focus, code); break;
    case EDITOR_W_RADIUS: widget_slider_key(&editor_radius, code); break;
    case EDITOR_W_BILLBOARD_SPACING: widget_slider_key(&editor_billboard_spacing, code); break;
    case EDITOR_W_HEIGHT:
      widget_slider_key(&editor_height, code);
      // Passed on after every code, whether or not the slider moved.
      editor_billboard_set_height((float)editor_height.value);
      break;
    case EDITOR_W_NEW_GRADIENT: button_key(&editor_new_gradient_button, code, editor_gradient_new); break;
    case EDITOR_W_COPY_GRADIENT: button_key(&editor_copy_gradient_button, code, copy_gradient); break;
    case EDITOR_W_SEGMENT_TYPE:
      widget_choice_key(&editor_segment_type, code);
      editor_gradient_set_segment_type(editor_segment_type.index);
      break;
    case EDITOR_W_GRANULARITY: widget_slider_key(&editor_granularity, code); break;
    case EDITOR_W_SET_FROM_TERRAIN:
      button_key(&editor_set_from_terrain_button, code, editor_gradient_set_from_terrain);
      break;
    case EDITOR_W_FLATTEN: button_key(&editor_flatten_button, code, editor_gradient_flatten); break;
    case EDITOR_W_SET_SWITCH_POINT:
      // Called directly because button_key takes only actions without an argument: 1 sets the
      // switch point, 0 clears it.
      if (widget_is_activation(&editor_set_switch_point_button, code)) editor_switch_points(1);
      break;
    case EDITOR_W_CLEAR_SWITCH_POINT:
      if (widget_is_activation(&editor_clear_switch_point_button, code)) editor_switch_points(0);
      break;
    case EDITOR_W_TILE: widget_slider_key(&editor_tile, code); break;
    case EDITOR_W_DECAL_SPACING: widget_slider_key(&editor_decal_spacing, code); break;
    case EDITOR_W_ORIENTATION: widget_choice_key(&editor_orientation, code); break;
    case EDITOR_W_HIDE_DIFFERENT: widget_choice_key(&editor_hide_different, code); break;
    default: break;  // "dummy" and nothing: the panel's empty space takes the click
  }
}
