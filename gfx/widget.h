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
  const char *key_name;   // interned, or null
  int key_code;           // resolved once the window exists; 0 until then
  const char *axis_name;  // interned, or null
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
// The drawable size of the current frame, kept by the frame loop.
extern int window_width;
extern int window_height;
// The view's half extents on the plane at distance 1, set by the projection.
extern float view_half_width;
extern float view_half_height;

// Design units: a widget row is 1 high, y grows upward. The border is also
// the menus' spacing unit.
constexpr float widget_border = 0.125f;

// Where the next widget's origin lies as seen from the window's top-left
// corner: design units, y upward; the scale in window pixels per unit (sy
// negative).
struct LayoutCursor {
  float x, y;
  float sx, sy;
};

// A box colour and a text colour, RGBA.
struct WidgetColours {
  float box[4];
  float text[4];
};

extern const WidgetColours colours_list_odd;
extern const WidgetColours colours_list_even;
extern const WidgetColours colours_normal;
extern const WidgetColours colours_focused;
extern const WidgetColours colours_go;
extern const WidgetColours colours_go_focused;
extern const WidgetColours colours_label;
extern const WidgetColours colours_available;
extern const WidgetColours colours_unavailable;

// A design area size units high and 4/3 as wide, fitted into the view and
// centred, with the origin moved by (x, y) from its top-left corner. Pushes
// the model-view matrix; widget_pop_layout pops it.
LayoutCursor widget_push_layout(float size, float x, float y);
// The cursor such a push yields, without touching OpenGL.
LayoutCursor widget_layout_cursor(float size, float x, float y);
// size units equal the view's height, x from its left edge, the origin one
// unit below its top edge.
void widget_push_simple_layout(float size);
void widget_pop_layout(void);
void widget_translate(LayoutCursor *cursor, float dx, float dy);
// The rect of a widget width units wide at the cursor.
WidgetRect widget_rect_at(const LayoutCursor *cursor, float width);

// Drawing, at the current origin; focused is 0 or 1.
void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
void widget_draw_label_box(const char *text, const float text_colour[4], const float box_colour[4], float width,
                           float align);
void widget_draw_button(ButtonWidget *button, int focused, const LayoutCursor *cursor, float width, float align);
void widget_draw_button_coloured(ButtonWidget *button, const LayoutCursor *cursor, float width, float align,
                                 const WidgetColours *colours);
void widget_draw_list_item(ButtonWidget *button, int focused, const LayoutCursor *cursor, float width, float align,
                           int row);
void widget_draw_choice(ChoiceWidget *choice, int focused, const LayoutCursor *cursor, float width, float align,
                        float split);
void widget_draw_slider(SliderWidget *slider, int focused, const LayoutCursor *cursor, float width, float align,
                        float split);
void widget_draw_text_field(TextFieldWidget *field, int focused, const LayoutCursor *cursor, float width, float align,
                            float split);
// The block under the character at position, drawn before the text.
void widget_draw_text_cursor(const TextFieldWidget *field, float r, float g, float b, int position);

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
