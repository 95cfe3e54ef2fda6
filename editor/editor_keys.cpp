#include <cctype>
#include <cmath>
#include <cstdio>

#include "editor/editor.h"
#include "editor/editor_control.h"
#include "terrain/terrain.h"

namespace {

enum {
  TAB_KEY = 9,
  BACKSPACE_KEY = 8,
  DELETE_KEY = 127,
  CHARACTER_CODES = 256,
};

// The digit keys 1..9 reach the modes with no button shortcut of their own.
const int digit_modes[9] = {
    EDITOR_SMOOTH,
    EDITOR_SNAP,
    EDITOR_GRADIENT_LINEAR_PAINT,
    EDITOR_GRADIENT_LINEAR_ADD,
    EDITOR_GRADIENT_RADIAL_PAINT,
    EDITOR_GRADIENT_RADIAL_ADD,
    EDITOR_GRADIENT_PLACEMENT,
    EDITOR_GRADIENT_EDIT,
    EDITOR_TIMING_GATE,
};

constexpr double ZOOM_KEY_STEP = 0.5;

int is_key(int code, int resolved) { return resolved != 0 && code == resolved; }

void show_pressed(int code) {
  unsigned char c = (unsigned char)code;
  if (isalnum(c) || ispunct(c) || isblank(c)) {
    snprintf(editor_status_buffer, sizeof editor_status_buffer, "Pressed 0x%02x ('%c')", code, c);
  } else {
    snprintf(editor_status_buffer, sizeof editor_status_buffer, "Pressed 0x%02x", code);
  }
  editor_state.status = editor_status_buffer;
}

// A quarter of the shown width per arrow press.
float pan_step(void) { return editor_state.terrain->extent / (float)std::exp2(editor_zoom.value) / 4; }

void map_press(void) {
  EditorState *e = &editor_state;
  switch (e->mode) {
    case EDITOR_RAISE:
    case EDITOR_LOWER:
    case EDITOR_SMOOTH:
    case EDITOR_SNAP: editor_take_snapshot(); break;
    case EDITOR_SMUDGE:
      editor_mouse_world(&e->smudge_anchor[0], &e->smudge_anchor[1]);
      editor_take_snapshot();
      break;
    case EDITOR_GRADIENT_PLACEMENT: editor_gradient_placement_press(); break;
    case EDITOR_GRADIENT_EDIT: editor_gradient_pick_point(); break;
    case EDITOR_TIMING_GATE: editor_gate_press(); break;
    case EDITOR_BILLBOARDS: editor_billboard_press(); break;
    case EDITOR_STATUES: editor_statue_pick(); break;
    case EDITOR_DECALS: editor_decal_pick(); break;
    default: break;  // the gradient brushes and tile painting act while held
  }
}

int left_button(int code, int pressed) {
  EditorState *e = &editor_state;
  if (pressed) {
    e->tick = 0;
    // A press on the panel is the widget's; the game may still see it.
    if (hovered_widget >= 0) {
      e->button = hovered_widget + EDITOR_BUTTON_WIDGET;
      editor_widget_action(code);
      return 0;
    }
    e->button = 1;
    map_press();
    return 1;
  }
  if (e->button == 1) {
    if (e->mode <= EDITOR_SNAP) editor_take_snapshot();
    if (e->mode == EDITOR_GRADIENT_PLACEMENT) editor_gradient_release();
  }
  e->button = 0;
  return 1;
}

// The keys that act in some modes only; 1 when this one acted.
int mode_key(int code) {
  int mode = editor_state.mode;
  if (code == DELETE_KEY || code == 'x') {
    if (mode == EDITOR_BILLBOARDS) editor_billboard_delete_at_mouse();
    if (mode == EDITOR_STATUES) editor_statue_delete_at_mouse();
    if (mode == EDITOR_DECALS) editor_decals_delete_near_mouse(0);
    return mode == EDITOR_BILLBOARDS || mode == EDITOR_STATUES || mode == EDITOR_DECALS;
  }
  if (code == 'X') {
    if (mode == EDITOR_DECALS) editor_decals_delete_near_mouse(50);
    return mode == EDITOR_DECALS;
  }
  if (code == 'd') {
    if (mode == EDITOR_STATUES) editor_statue_duplicate_at_mouse();
    if (mode == EDITOR_DECALS) editor_decal_add(1);
    return mode == EDITOR_STATUES || mode == EDITOR_DECALS;
  }
  return 0;
}

// The map's own keys, with no widget under the pointer; 1 when consumed.
int map_key(int code) {
  EditorState *e = &editor_state;
  if (is_key(code, ui_keys.left)) {
    e->view_centre_x -= pan_step();
  } else if (is_key(code, ui_keys.right)) {
    e->view_centre_x += pan_step();
  } else if (is_key(code, ui_keys.up)) {
    e->view_centre_z -= pan_step();
  } else if (is_key(code, ui_keys.down)) {
    e->view_centre_z += pan_step();
  } else if (code >= '1' && code <= '9') {
    editor_select_mode(digit_modes[code - '1']);
  } else {
    switch (code) {
      case BACKSPACE_KEY: editor_undo(); break;
      case '-': editor_zoom.value = std::fmax(editor_zoom.value - ZOOM_KEY_STEP, editor_zoom.min); break;
      // Zooming in by key goes past the slider's end, for close work.
      case '=': editor_zoom.value += ZOOM_KEY_STEP; break;
      case '[':
        editor_strength.value = std::fmax(editor_strength.value - editor_strength.step, editor_strength.min);
        break;
      case ']':
        editor_strength.value = std::fmin(editor_strength.value + editor_strength.step, editor_strength.max);
        break;
      case 'f': editor_gradient_flatten(); break;
      case 'i':
        if (e->mode == EDITOR_STATUES) editor_statues_interpolate();
        break;
      case 'p': editor_export_pov(); break;
      case 's': editor_save(); break;
      case 'u': editor_take_snapshot(); break;
      default: return mode_key(code);
    }
  }
  return 1;
}

}  // namespace

int editor_key(int code, int pressed) {
  if (code == TAB_KEY) return 0;
  if (!editor_state.terrain) return 0;
  if (pressed && code >= 0 && code < CHARACTER_CODES) show_pressed(code);
  editor_refresh_hover();
  if (is_key(code, ui_keys.cursor_left)) return left_button(code, pressed);
  if (is_key(code, ui_keys.cursor_right)) {
    editor_state.right_held = pressed;
    if (pressed) {
      editor_state.pan_last_x = (float)pointer_x;
      editor_state.pan_last_y = (float)pointer_y;
    }
    return 1;
  }
  // Over the panel every key is the widget's: "s" typed into a slider must
  // not save the track.
  if (hovered_widget >= 0) {
    if (pressed) editor_widget_action(code);
    return 1;
  }
  return pressed ? map_key(code) : 0;
}
