// Interface items that are also the program's settings: every user setting is
// one static choice, slider, text field or binding record whose current value
// is the setting. The configuration reader sets them from text, the menus
// edit them by key, everything else reads the value straight from the record.
#pragma once

struct AxisHandle;

// Window pixels, origin top-left, y down. All -1: hidden. All 0 (a record
// never drawn): no pointer position is inside either.
struct WidgetRect {
  int x0, y0, x1, y1;
};

struct ButtonWidget {
  const char *label;
  WidgetRect rect;
};

// Yes/no settings are choices over "No" and "Yes" (index 0 and 1).
struct ChoiceWidget {
  const char *label;
  const char *const *options;  // borrowed; several records share one list
  int count;
  int index;
  WidgetRect rect;
};

struct SliderWidget {
  const char *label;
  double value;
  double step;  // the change of one left or right key
  double min, max;
  WidgetRect rect;
  int track_x0, track_x1;  // the bar's ends as last drawn
};

struct TextFieldWidget {
  const char *label;
  int max_length;
  char *text;  // max_length + 1 bytes, zero after the text to the end
  int cursor;  // byte index of the edit position
  int insert;  // 1: typing shifts the rest right; else it overwrites
  WidgetRect rect;
};

// One key binding: a key, an axis, or neither (unbound).
struct BindingWidget {
  const char *label;
  const char *key_name;  // interned, or null
  int key_code;          // resolved once the window exists; 0 until then
  const char *axis_name; // interned, or null
  AxisHandle *axis;
  float axis_min, axis_max;  // readings (-1..1) that map to 0 and to 1
  WidgetRect rect;
};

// The interface keys, resolved by name at start-up; 0 while unresolved.
struct UiKeys {
  int up, down, left, right;
  int enter, keypad_enter, esc, pause;
  int cursor_left, cursor_right;  // the primary and secondary pointer buttons
  int page_up, page_down;
};

extern UiKeys ui_keys;
// The pointer in window pixels, kept by the frame loop.
extern int pointer_x;
extern int pointer_y;

// Sent to an open menu when the pointer moves with the primary button held.
enum { WIDGET_DRAG_CODE = 16 };

// Setting from text: 1 when used, 0 with the record unchanged.
int widget_choice_set(ChoiceWidget *choice, const char *text);
int widget_slider_set(SliderWidget *slider, const char *text);
int widget_text_set(TextFieldWidget *field, const char *text);

void widget_rect_clear(WidgetRect *rect);
int widget_mouse_in_rect(const WidgetRect *rect);
// Index of the first rect holding the pointer in a null-ended list, or -1.
int widget_hit_test_list(const WidgetRect *const *rects);

int widget_is_activation(const ButtonWidget *button, int key);
// Key is a key code, a character code or the drag code.
void widget_choice_key(ChoiceWidget *choice, int key);
void widget_slider_key(SliderWidget *slider, int key);
void widget_text_key(TextFieldWidget *field, int key);
