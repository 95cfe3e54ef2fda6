// Setting records edited from text and from keys.
#include "gfx/widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Drives the slider, choice, text field and button records through key codes, pointer positions
// and text, then checks the stored values, with nothing drawn. The fixture fills the global key
// bindings and pointer that the key handlers read, so a test sets the pointer first and then sends
// a key. Records are built by hand with rects and bar ends that drawing would otherwise store. The
// last test stands apart from the fixture and checks how the layout cursor is worked out from the
// global view and window sizes.
enum { KEY_LEFT = 0x1100, KEY_RIGHT, KEY_ENTER, KEY_PAD_ENTER, MOUSE_LEFT };

class Widget : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bindings are globals and one test empties them, so each test starts from a full reset.
    ui_keys = UiKeys{};
    // These codes start at 0x1100, above the character range, so a binding cannot be mistaken for
    // a typed character.
    ui_keys.left = KEY_LEFT;
    ui_keys.right = KEY_RIGHT;
    ui_keys.enter = KEY_ENTER;
    ui_keys.keypad_enter = KEY_PAD_ENTER;
    ui_keys.cursor_left = MOUSE_LEFT;
    pointer_x = pointer_y = 0;
  }
};

// The bar runs from x = 200 to 400 for values 0 to 50, so four pixels make one lap. The rect is
// wider than the bar on both sides.
SliderWidget laps() {
  SliderWidget s = {"Laps", 5, 1, 0, 50, {100, 10, 450, 30}, 200, 400};
  return s;
}

TEST_F(Widget, SliderKeysStepAndStopAtTheEnds) {
  SliderWidget s = laps();
  widget_slider_key(&s, KEY_RIGHT);
  EXPECT_EQ(s.value, 6);
  s.value = 50;
  widget_slider_key(&s, KEY_RIGHT);
  EXPECT_EQ(s.value, 50);
  s.value = 0;
  widget_slider_key(&s, KEY_LEFT);
  EXPECT_EQ(s.value, 0);
  widget_slider_key(&s, 'x');
  EXPECT_EQ(s.value, 0);
}

TEST_F(Widget, SliderPointerPlacesTheValueOnTheBar) {
  // Position maps linearly: x = 300 gives (300 - 200) / 200 * 50 = 25, and x = 301 gives 25.25,
  // which the step of 1 rounds to 25.
  struct Case {
    int key, x, y;
    double expected;
  } cases[] = {
      {MOUSE_LEFT, 190, 20, 0},         // in the margin left of the bar: clamped to min
      {MOUSE_LEFT, 300, 20, 25},        // the middle of the bar
      {WIDGET_DRAG_CODE, 301, 20, 25},  // rounded to the step
      {MOUSE_LEFT, 414, 20, 50},        // in the right margin
      {WIDGET_DRAG_CODE, 416, 20, 7},   // beyond the margin: no change
      {WIDGET_DRAG_CODE, 300, 5, 7},    // outside the rect, within the margin's reach: no change
  };
  for (const Case &c : cases) {
    SliderWidget s = laps();
    // No accepted position in the table gives 7, so a 7 afterwards proves the key was ignored.
    s.value = 7;
    pointer_x = c.x;
    pointer_y = c.y;
    widget_slider_key(&s, c.key);
    EXPECT_EQ(s.value, c.expected) << c.x << "," << c.y;
  }
}

TEST_F(Widget, SliderWithoutABarOrStepStaysFinite) {
  SliderWidget s = laps();
  // A bar of zero width has no position to divide by; the click lies inside the rect, yet the
  // value must stay.
  s.track_x0 = s.track_x1 = 0;  // never drawn
  pointer_x = 150;
  pointer_y = 20;
  s.value = 7;
  widget_slider_key(&s, MOUSE_LEFT);
  EXPECT_EQ(s.value, 7);
  s = laps();
  // With no step there is nothing to round to, so the plain position, 25, is kept.
  s.step = 0;
  pointer_x = 300;
  widget_slider_key(&s, MOUSE_LEFT);
  EXPECT_TRUE(std::isfinite(s.value));
  EXPECT_EQ(s.value, 25);
}

TEST_F(Widget, SliderSetReadsClampsAndRefuses) {
  struct Case {
    const char *text;
    int result;
    double expected;
  } cases[] = {
      {"abc", 0, 5},  {"", 0, 5},   {"nan", 0, 5},   {"inf", 0, 5},  {"-inf", 0, 5},
      {"1e9", 1, 50}, {"-3", 1, 0}, {"7.5", 1, 7.5}, {" 12", 1, 12}, {"0.1", 1, (double)0.1f},
  };
  for (const Case &c : cases) {
    SliderWidget s = laps();
    EXPECT_EQ(widget_slider_set(&s, c.text), c.result) << c.text;
    EXPECT_EQ(s.value, c.expected) << c.text;
  }
}

TEST_F(Widget, ChoiceKeysWrapAndClicksCountOnlyInside) {
  const char *const options[] = {"a", "b", "c"};
  ChoiceWidget c = {"C", options, 3, 2, {10, 10, 50, 30}};
  widget_choice_key(&c, KEY_RIGHT);
  EXPECT_EQ(c.index, 0);
  widget_choice_key(&c, KEY_LEFT);
  EXPECT_EQ(c.index, 2);
  widget_choice_key(&c, ' ');
  EXPECT_EQ(c.index, 0);
  widget_choice_key(&c, KEY_PAD_ENTER);
  EXPECT_EQ(c.index, 1);
  // The rect ends at x = 50, so this click misses and the index stays at 1.
  pointer_x = 60;
  pointer_y = 20;
  widget_choice_key(&c, MOUSE_LEFT);
  EXPECT_EQ(c.index, 1);
  pointer_x = 20;
  widget_choice_key(&c, MOUSE_LEFT);
  EXPECT_EQ(c.index, 2);
  widget_choice_key(&c, 'q');
  EXPECT_EQ(c.index, 2);
}

TEST_F(Widget, ChoiceSetIsExact) {
  const char *const options[] = {"No", "Yes"};
  ChoiceWidget c = {"C", options, 2, 0, {}};
  EXPECT_EQ(widget_choice_set(&c, "yes"), 0);
  EXPECT_EQ(widget_choice_set(&c, "Yes "), 0);
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(widget_choice_set(&c, "Yes"), 1);
  EXPECT_EQ(c.index, 1);
}

TEST_F(Widget, UnresolvedInterfaceKeysMatchNothing) {
  ui_keys = UiKeys{};
  const char *const options[] = {"a", "b"};
  ChoiceWidget c = {"C", options, 2, 0, {}};
  // Code 0 equals every empty binding, so a plain comparison would take it for an arrow or enter
  // key.
  widget_choice_key(&c, 0);
  EXPECT_EQ(c.index, 0);
}

// Three characters plus the closing zero fill the buffer, so the starting text may be at most
// three long. The field points into its own object's buffer.
struct Field {
  char buffer[4];
  TextFieldWidget field;
  Field(const char *text, int cursor, int insert) : buffer{}, field{"Number", 3, buffer, cursor, insert, {}} {
    strcpy(buffer, text);
  }
  std::string text() const { return buffer; }
};

TEST_F(Widget, TextTypingOverwritesAndInserts) {
  Field over("12", 2, 0);
  widget_text_key(&over.field, '3');
  EXPECT_EQ(over.text(), "123");
  EXPECT_EQ(over.field.cursor, 3);
  // At the limit with the cursor at the end there is no character to overwrite, so the key is
  // dropped.
  widget_text_key(&over.field, '4');
  EXPECT_EQ(over.text(), "123");

  Field ins("123", 0, 1);
  // Inserting into a full text pushes the last character out: 123 becomes 912, and the closing
  // zero stays in place.
  widget_text_key(&ins.field, '9');
  EXPECT_EQ(ins.text(), "912");
  EXPECT_EQ(ins.field.cursor, 1);
  EXPECT_EQ(ins.buffer[3], 0);

  // Cut to eight bits, 300 would be 44, a comma; it must be refused whole, as must the control
  // code 7.
  widget_text_key(&ins.field, 300);
  widget_text_key(&ins.field, 7);
  EXPECT_EQ(ins.text(), "912");
}

TEST_F(Widget, TextEditingKeysStayInsideTheText) {
  Field f("123", 0, 1);
  widget_text_key(&f.field, 8);
  EXPECT_EQ(f.text(), "123");
  f.field.cursor = 3;
  widget_text_key(&f.field, 127);
  EXPECT_EQ(f.text(), "123");
  widget_text_key(&f.field, KEY_RIGHT);
  EXPECT_EQ(f.field.cursor, 3);
  widget_text_key(&f.field, 8);
  EXPECT_EQ(f.text(), "12");
  EXPECT_EQ(f.field.cursor, 2);
  f.field.cursor = 0;
  widget_text_key(&f.field, 127);
  EXPECT_EQ(f.text(), "2");
}

TEST_F(Widget, TextCursorPastTheTextIsPulledBack) {
  // Text set from a file over a longer one leaves the cursor where it was.
  Field f("123", 3, 0);
  widget_text_set(&f.field, "9");
  EXPECT_EQ(f.field.cursor, 3);
  EXPECT_EQ(std::string(f.buffer, 4), std::string("9\0\0\0", 4));
  Field left = f;
  // The copied record still points at f's buffer, so it is turned to its own before editing.
  left.field.text = left.buffer;
  widget_text_key(&left.field, KEY_LEFT);
  // The cursor is first pulled from 3 to the text's end at 1, then moves left to 0.
  EXPECT_EQ(left.field.cursor, 0);
  // Typing goes to the end of the text, not past a gap of zero bytes.
  widget_text_key(&f.field, '7');
  EXPECT_EQ(f.text(), "97");
  EXPECT_EQ(f.field.cursor, 2);
  f.field.cursor = 3;
  widget_text_key(&f.field, 8);
  EXPECT_EQ(f.text(), "9");
}

TEST_F(Widget, TextSetCutsToTheLimitAndZeroesTheRest) {
  Field f("123", 0, 1);
  EXPECT_EQ(widget_text_set(&f.field, "abcdef"), 1);
  EXPECT_EQ(f.text(), "abc");
  EXPECT_EQ(widget_text_set(&f.field, ""), 1);
  EXPECT_EQ(std::string(f.buffer, 4), std::string(4, '\0'));
}

TEST_F(Widget, PointerTestsAreStrictAndHiddenRectsHoldNothing) {
  WidgetRect a = {10, 10, 20, 20}, b = {0, 0, 100, 100}, hidden;
  widget_rect_clear(&hidden);
  const WidgetRect *list[] = {&hidden, &a, &b, nullptr};
  pointer_x = 10;
  pointer_y = 15;
  // The pointer lies exactly on the left edge, which does not count as inside.
  EXPECT_EQ(widget_mouse_in_rect(&a), 0);
  EXPECT_EQ(widget_hit_test_list(list), 2);
  pointer_x = 15;
  // Both a and b hold this point; the earlier entry in the list wins.
  EXPECT_EQ(widget_hit_test_list(list), 1);
  pointer_x = pointer_y = -1;
  EXPECT_EQ(widget_hit_test_list(list), -1);
  ButtonWidget button = {"Go", a};
  // The mouse button needs the pointer inside the rect, while the keys work wherever it is.
  EXPECT_EQ(widget_is_activation(&button, MOUSE_LEFT), 0);
  EXPECT_EQ(widget_is_activation(&button, ' '), 1);
  EXPECT_EQ(widget_is_activation(&button, KEY_ENTER), 1);
}

}  // namespace

namespace {

// The fit of the menus' 4:3 area: wide windows centre it horizontally,
// narrow ones vertically; exactly 4:3 both give the same.
TEST(WidgetLayout, CursorFitsTheAreaIntoTheView) {
  // The scale is pixels per unit with 32 rows in the 4:3 area. At 1280 x 720 it is 720 / 32 =
  // 22.5, and half the spare 320 pixels moves x by 160 / 22.5 = 7.11. At 800 x 800 the area is 600
  // high, so the scale is 18.75 and y moves by 100 / 18.75 = 5.33.
  struct Case {
    float hw, hh;
    int w, h;
    float x, y, sx;
  } cases[] = {
      {1, 0.75f, 1024, 768, 2, -4, 24},
      {4 / 3.f * 0.75f * 16 / 12, 0.75f, 1280, 720, 2 + (1.3333334f - 1) * 32 / 1.5f, -4, 22.5f},
      {1, 1, 800, 800, 2, -4 - (1 - 0.75f) * (32 * 4 / 3.f) / 2, 18.75f},
  };
  for (const Case &c : cases) {
    view_half_width = c.hw, view_half_height = c.hh;
    window_width = c.w, window_height = c.h;
    LayoutCursor cursor = widget_layout_cursor(32, 2, -4);
    EXPECT_NEAR(cursor.x, c.x, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(cursor.y, c.y, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(cursor.sx, c.sx, 1e-4) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(cursor.sy, -cursor.sx);
  }
}

}  // namespace
