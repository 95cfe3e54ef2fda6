#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/font.h"
#include "gfx/widget.h"
#include "tests/gfx/gl_picture.h"

namespace {

class WidgetGl : public ScreenFontGl {
 protected:
  int grey(int x, int y) { return gl_.pixel(x, y)[0]; }
};

// A page at 1024 x 768 (exactly 4:3): 32 rows make 24 pixels a unit, and a
// cursor at (2, -4) puts the first row's top at pixel 72.
TEST_F(WidgetGl, APageDrawsWhereItsRectsSay) {
  static char field_text[8] = "ab";
  ButtonWidget go = {"Go", {}}, back = {"Back", {}};
  static const char *const options[] = {"No", "Yes"};
  ChoiceWidget choice = {"Choice", options, 2, 1, {}};
  SliderWidget slider = {"Volume", 5, 1, 0, 10, {}, 0, 0};
  TextFieldWidget field = {"Name", 7, field_text, 1, 1, {}};

  gl_.clear(0, 0, 0);
  LayoutCursor cursor = widget_push_layout(32, 2, -4);
  widget_draw_button(&go, 1, &cursor, 8, 0);
  widget_translate(&cursor, 0, -2);
  widget_draw_button(&back, 0, &cursor, 8, 0);
  widget_translate(&cursor, 0, -2);
  widget_draw_slider(&slider, 0, &cursor, 20, 0, 0.5f);
  widget_translate(&cursor, 0, -2);
  widget_draw_text_field(&field, 1, &cursor, 20, 0, 0.5f);
  widget_translate(&cursor, 0, -2);
  widget_draw_choice(&choice, 0, &cursor, 20, 0, 0.5f);
  widget_pop_layout();
  gl_.read_back();
  gl_.keep("widget_page");

  EXPECT_EQ(go.rect.x0, 48);
  EXPECT_EQ(go.rect.y0, 72);
  EXPECT_EQ(go.rect.x1, 240);
  EXPECT_EQ(go.rect.y1, 96);
  EXPECT_EQ(back.rect.y0, 120);
  EXPECT_EQ(slider.track_x0, 291);
  EXPECT_EQ(slider.track_x1, 528);

  // The focused box: 0.9 at alpha 0.8 inside (184), twice on the border.
  EXPECT_NEAR(grey(230, 84), 184, 2);
  EXPECT_NEAR(grey(46, 84), 220, 2);
  // The unfocused box: 0.5 at alpha 0.25 (32).
  EXPECT_NEAR(grey(230, 132), 32, 2);
  // The slider bar filled to the half: the normal text colour over the bar.
  EXPECT_NEAR(grey(350, 180), 190, 3);
  EXPECT_NEAR(grey(470, 180), 32, 2);
  // The focused field's cursor block sits under "b", opaque grey.
  float block_x0 = 291 + text_width("a") * 24, block_x1 = block_x0 + text_width("b") * 24;
  EXPECT_NEAR(grey((int)block_x1 - 2, 218), 128, 2);
  EXPECT_NEAR(grey((int)block_x0 - 3, 218), 184, 3);

  // Hit tests use the rects just stored.
  const WidgetRect *rects[] = {&go.rect, &back.rect, &slider.rect, nullptr};
  pointer_x = 100, pointer_y = 130;
  EXPECT_EQ(widget_hit_test_list(rects), 1);
  pointer_x = 300, pointer_y = 180;
  EXPECT_EQ(widget_hit_test_list(rects), 2);
  pointer_x = 300, pointer_y = 100;
  EXPECT_EQ(widget_hit_test_list(rects), -1);
}

TEST_F(WidgetGl, ALongLabelWidensTheBoxButNotTheRect) {
  ButtonWidget wide = {"A label far wider than its box", {}};
  gl_.clear(0, 0, 0);
  LayoutCursor cursor = widget_push_layout(32, 2, -4);
  widget_draw_button(&wide, 1, &cursor, 2, 0);
  widget_pop_layout();
  gl_.read_back();
  EXPECT_EQ(wide.rect.x1, 96);
  int right = (int)((2 + text_width(wide.label)) * 24);
  EXPECT_GT(grey(right - 2, 74), 150);  // the box still runs under the text's end
  EXPECT_LT(grey(right + 6, 84), 10);
}

}  // namespace
