#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/font.h"
#include "gfx/widget.h"
#include "tests/gfx/gl_picture.h"

namespace {

class FontGl : public ScreenFontGl {
 protected:
  // Text lines lines_per_view high at the view's top-left corner.
  void draw_at_top(float lines_per_view, void (*draw)(void)) {
    widget_push_simple_layout(lines_per_view);
    draw();
    widget_pop_layout();
  }
  // Pixels of a window row whose channel c is above the level, as runs.
  int runs_in_row(int y, int x0, int x1, int c, int level) {
    int runs = 0;
    bool inside = false;
    for (int x = x0; x < x1; x++) {
      bool lit = gl_.pixel(x, y)[c] > level;
      if (lit && !inside) runs++;
      inside = lit;
    }
    return runs;
  }
};

TEST_F(FontGl, GlyphsAreCrispAndSingleAtTheOverlaySize) {
  gl_.clear(0, 0, 0);
  // The overlays' size: 50 lines over 768 pixels, 15.36 pixels a line.
  draw_at_top(50, [] { text_draw_white("l l l"); });
  gl_.read_back();
  gl_.keep("font_overlay_size");
  // Through the middle of the line each "l" is one stem that reaches close
  // to white; a blurred glyph stays grey, a doubled one gives two runs.
  int y = 7, x_end = (int)(text_width("l l l") * 15.36f) + 2;
  EXPECT_EQ(runs_in_row(y, 0, x_end, 0, 64), 3);
  int brightest = 0;
  for (int x = 0; x < x_end; x++) brightest = std::max<int>(brightest, gl_.pixel(x, y)[0]);
  EXPECT_GT(brightest, 200);
  // Nothing spills below the line or past its width.
  for (int x = 0; x < 200; x++) EXPECT_EQ(gl_.pixel(x, 17)[0], 0) << x;
  for (int yy = 0; yy < 16; yy++) EXPECT_EQ(gl_.pixel(x_end + 2, yy)[0], 0) << yy;
}

TEST_F(FontGl, EscapesColourAndShadowsFallDownRight) {
  gl_.clear(0.5f, 0.5f, 0.5f);
  draw_at_top(10, [] { text_draw_shadowed(1, 1, 1, 1, "\x1b[32mH"); });
  gl_.read_back();
  gl_.keep("font_escape_shadow");
  // 76.8 pixels a line: the "H" is palette green 0.75; the shadow is darker
  // than the grey background, and only to the right of and below the glyph.
  int green = 0, shadow = 0, shadow_left = 0;
  for (int y = 0; y < 90; y++) {
    for (int x = 0; x < 90; x++) {
      const uint8_t *p = gl_.pixel(x, y);
      if (p[1] > 150 && p[0] < 80 && p[2] < 80) {
        green++;
      } else if (p[0] < 110 && p[1] < 110 && p[2] < 110) {
        shadow++;
        if (x < 5) shadow_left++;
      }
    }
  }
  EXPECT_GT(green, 200);
  EXPECT_GT(shadow, 30);
  EXPECT_EQ(shadow_left, 0);
  // Edges mix green with grey or shadow, nothing else (no red or blue).
  for (int i = 0; i < 90 * 90; i++) {
    const uint8_t *p = gl_.pixel(i % 90, i / 90);
    EXPECT_LE(p[2], p[1] + 2) << i;
  }
}

TEST_F(FontGl, WhiteSpaceAloneDrawsNothing) {
  gl_.clear(0.2f, 0.2f, 0.2f);
  draw_at_top(10, [] { text_draw_white(" \t \n "); });
  gl_.read_back();
  for (int i = 0; i < 1024 * 100; i += 7) ASSERT_EQ(gl_.pixel(i % 1024, i / 1024)[0], 51) << i;
}

TEST_F(FontGl, CentredAndRightAlignedTextLandWhereMeasured) {
  gl_.clear(0, 0, 0);
  static float width;
  width = text_width("MM");
  draw_at_top(10, [] {
    text_draw_centred(1, 1, 1, 1, 0, 10, "MM");
    glTranslatef(0, -1, 0);
    text_draw_right_shadowed(1, 1, 1, 1, 10, "MM");
  });
  gl_.read_back();
  gl_.keep("font_alignment");
  auto lit_span = [&](int y, int *first, int *last) {
    *first = -1, *last = -1;
    for (int x = 0; x < 1024; x++) {
      if (gl_.pixel(x, y)[0] > 128) {
        if (*first < 0) *first = x;
        *last = x;
      }
    }
  };
  const float unit = 76.8f;
  int first, last;
  lit_span(38, &first, &last);
  EXPECT_NEAR((first + last) / 2.0f, 5 * unit, 4);
  lit_span(38 + 77, &first, &last);
  EXPECT_NEAR(last, 10 * unit, 6);
  EXPECT_NEAR(first, (10 - width) * unit, 8);
}

}  // namespace
