/*
 * Changes the values held in widget records, from setting text or from key codes, and tests the
 * pointer against their rects. Nothing is drawn here: the rects and slider track ends come from
 * the last draw, so clicks are judged against what was last on screen. Both slider paths end in
 * one clamping store, and key handlers ignore codes they do not know.
 */
#include "gfx/widget.h"

#include <cmath>
#include <cstdio>
#include <cstring>

UiKeys ui_keys = {};
int pointer_x = 0;
int pointer_y = 0;

namespace {

// An unresolved interface key (0) never matches, so a stray code 0 is no press.
bool is_key(int key, int code) { return code != 0 && key == code; }

// Stores at float precision, clamped to the range. A NaN would pass both comparisons, so callers
// must keep it out.
void slider_store(SliderWidget *slider, double candidate) {
  float value = (float)candidate, lo = (float)slider->min, hi = (float)slider->max;
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  slider->value = value;
}

}  // namespace

// Matches the whole option text, case included; the first match wins.
int widget_choice_set(ChoiceWidget *choice, const char *text) {
  for (int i = 0; i < choice->count; i++) {
    if (strcmp(choice->options[i], text) == 0) {
      choice->index = i;
      return 1;
    }
  }
  return 0;
}

int widget_slider_set(SliderWidget *slider, const char *text) {
  float parsed;
  if (sscanf(text, "%f", &parsed) != 1) return 0;
  // "nan" and "inf" read as numbers; a setting must never hold one.
  if (!std::isfinite(parsed)) return 0;
  slider_store(slider, parsed);
  return 1;
}

// Cuts text at max_length and zeroes the rest. With max_length 8, "ab" copies 2 bytes and clears
// 7. The cursor is left as it was; widget_text_key pulls it back into range.
int widget_text_set(TextFieldWidget *field, const char *text) {
  size_t limit = field->max_length > 0 ? (size_t)field->max_length : 0;
  size_t length = strnlen(text, limit);
  memcpy(field->text, text, length);
  memset(field->text + length, 0, limit + 1 - length);
  return 1;
}

void widget_rect_clear(WidgetRect *rect) { rect->x0 = rect->y0 = rect->x1 = rect->y1 = -1; }

// Edges are outside: x from 10 to 20 accepts 11 to 19.
int widget_mouse_in_rect(const WidgetRect *rect) {
  return rect->x0 < pointer_x && pointer_x < rect->x1 && rect->y0 < pointer_y && pointer_y < rect->y1;
}

int widget_hit_test_list(const WidgetRect *const *rects) {
  for (int i = 0; rects[i]; i++) {
    if (widget_mouse_in_rect(rects[i])) return i;
  }
  return -1;
}

// The keys count wherever the pointer is; the pointer button counts only over this button.
int widget_is_activation(const ButtonWidget *button, int key) {
  if (is_key(key, ui_keys.enter) || is_key(key, ui_keys.keypad_enter) || key == ' ') return 1;
  return is_key(key, ui_keys.cursor_left) && widget_mouse_in_rect(&button->rect);
}

void widget_choice_key(ChoiceWidget *choice, int key) {
  if (choice->count <= 0) return;
  int index = choice->index;
  if (is_key(key, ui_keys.enter) || is_key(key, ui_keys.keypad_enter) || key == ' ' || is_key(key, ui_keys.right) ||
      (is_key(key, ui_keys.cursor_left) && widget_mouse_in_rect(&choice->rect))) {
    index++;
  } else if (is_key(key, ui_keys.left)) {
    index--;
  } else {
    return;
  }
  // Wraps both ways: of 3 options, right from 2 gives 0 and left from 0 gives 2. An index beyond
  // the list also lands on 0.
  if (index < 0) index = choice->count - 1;
  if (index >= choice->count) index = 0;
  choice->index = index;
}

void widget_slider_key(SliderWidget *slider, int key) {
  double candidate;
  if (is_key(key, ui_keys.left)) {
    candidate = slider->value - slider->step;
  } else if (is_key(key, ui_keys.right)) {
    candidate = slider->value + slider->step;
  } else if (is_key(key, ui_keys.cursor_left) || key == WIDGET_DRAG_CODE) {
    if (!widget_mouse_in_rect(&slider->rect)) return;
    // Allows 15 pixels of slack past each end, so the extremes are easy to hit; the store clamps
    // the overshoot.
    if (pointer_x < slider->track_x0 - 15 || pointer_x > slider->track_x1 + 15) return;
    // A bar never drawn has no width to place the pointer on.
    int width = slider->track_x1 - slider->track_x0;
    if (width == 0) return;
    double units = (double)(pointer_x - slider->track_x0) / width * (slider->max - slider->min);
    // Snaps to steps counted from min. On a track from 100 to 300, range 0 to 10 and step 0.5,
    // pointer 163 gives 3.15 units, which becomes 3.
    candidate = slider->step > 0 ? floor(units / slider->step + 0.5) * slider->step + slider->min : units + slider->min;
  } else {
    return;
  }
  slider_store(slider, candidate);
}

void widget_text_key(TextFieldWidget *field, int key) {
  char *text = field->text;
  int length = (int)strlen(text);
  // Text set from a file may have left the cursor past its end; every edit
  // below needs it within the text.
  if (field->cursor > length) field->cursor = length;
  if (field->cursor < 0) field->cursor = 0;
  int cursor = field->cursor;
  if (is_key(key, ui_keys.left) || is_key(key, ui_keys.right)) {
    cursor += is_key(key, ui_keys.left) ? -1 : 1;
    field->cursor = cursor < 0 ? 0 : cursor > length ? length : cursor;
    return;
  }
  if (key == 8 || key == 127) {
    if (key == 8) {
      if (cursor == 0) return;
      // Backspace steps left, then shares the removal code with delete.
      field->cursor = --cursor;
    }
    if (cursor >= length) return;
    // The count takes in the terminator: in "abcd" at cursor 1 it moves "cd" and the zero.
    memmove(text + cursor, text + cursor + 1, (size_t)(length - cursor));
    return;
  }
  if (key < 32 || key > 126) return;
  if (cursor >= field->max_length) return;
  if (field->insert == 1) {
    // In a full field the last character drops off: "abcde" with limit 5 and x typed at 1 becomes
    // "axbcd".
    memmove(text + cursor + 1, text + cursor, (size_t)(field->max_length - cursor - 1));
    text[field->max_length] = 0;
  }
  // Typing at the end writes over the terminator, so it relies on the zeros kept after the text.
  text[cursor] = (char)key;
  field->cursor = cursor + 1;
}
