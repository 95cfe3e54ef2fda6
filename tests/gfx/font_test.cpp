/*
 * Checks the font code without opening a window: cutting a sheet image into glyphs, measuring and
 * laying out text, and painting digits into RGBA memory. One group writes a small PNG into a
 * temporary home folder and loads it; the others fill the glyph tables by hand, so their expected
 * numbers depend on no image. The fonts are shared globals such as font_main and font_numbers, so
 * the fixtures reset them around each test. Text then goes through text_width, through the pen
 * that hands out quads, or through text_blit_rgba into a small plate whose pixels are compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fs.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/texture_extras.h"
#include "tests/common/temp_home.h"

namespace {

const uint8_t kRed[3] = {255, 0, 0};

// A 16 x 8 RGB sheet: glyph row 0 is cut at columns 4, 10 and 15, glyph
// row 1 starts at y 5 and is cut at column 8. Non-marker pixels are grey.
std::vector<uint8_t> synthetic_sheet(void) {
  // Grey 100 differs from both the red marker and the clear white that replaces it, so a pixel
  // changed by mistake shows up.
  std::vector<uint8_t> rgb(16 * 8 * 3, 100);
  auto mark = [&](int x, int y) { memcpy(&rgb[(y * 16 + x) * 3], kRed, 3); };
  for (int x : {0, 4, 10, 15}) mark(x, 0);
  // Row 1 runs from y 5 to the bottom, 3 pixels high. No marker closes the part right of column 8,
  // so this row holds one glyph only.
  for (int x : {0, 8}) mark(x, 5);
  return rgb;
}

// Puts the synthetic sheet on disk as "@sheet.png", so that font_load reads it through the
// ordinary file and image path.
class FontSheet : public TempHome {
 protected:
  void SetUp() override {
    // The home folder has to exist before home_dir() is used for the sheet's path below.
    TempHome::SetUp();
    std::vector<uint8_t> rgb = synthetic_sheet();
    // The writer takes its rows bottom first.
    std::vector<uint8_t> flipped(rgb.size());
    // A row is 16 x 3 = 48 bytes; row 0 of the copy takes row 7 of the sheet.
    for (int y = 0; y < 8; y++) memcpy(&flipped[y * 48], &rgb[(7 - y) * 48], 48);
    ASSERT_TRUE(image_write_png_rgb((home_dir() + "sheet.png").c_str(), flipped.data(), 16, 8));
  }
  void TearDown() override {
    // Clears the global fonts, since a test here may load into font_main and the next one must
    // start empty.
    fonts_reset_for_tests();
    TempHome::TearDown();
  }
};

// A glyph's rectangle is given as fractions of the sheet, and its advance is its width over its
// row's height: "A" is 4 pixels wide in a row of 5, so 0.8, while "D" is 8 wide in a row of 3, so
// 8/3.
TEST_F(FontSheet, MarkersCutGlyphsAndTheirAdvances) {
  Font font;
  // The "-" is a glyph of its own between "A" and "C", not a range: it takes the second cell,
  // columns 4 to 10.
  font_load(&font, "@sheet.png", "A-CDE");
  ASSERT_NE(font.pixels, nullptr);
  EXPECT_EQ(font.width, 16);
  EXPECT_EQ(font.height, 8);
  struct Case {
    char c;
    float s0, t0, s1, t1, advance;
  } cases[] = {
      {'A', 0, 0, 4 / 16.f, 5 / 8.f, 4 / 5.f},
      {'-', 4 / 16.f, 0, 10 / 16.f, 5 / 8.f, 6 / 5.f},
      {'C', 10 / 16.f, 0, 15 / 16.f, 5 / 8.f, 1},
      {'D', 0, 5 / 8.f, 8 / 16.f, 1, 8 / 3.f},
      // Out of slots: the list starts over at the first row.
      {'E', 0, 0, 4 / 16.f, 5 / 8.f, 4 / 5.f},
  };
  for (const Case &c : cases) {
    // The cast keeps the index from going negative for bytes above 127 where char is signed.
    const float *g = font.glyph[(unsigned char)c.c];
    EXPECT_FLOAT_EQ(g[0], c.s0) << c.c;
    EXPECT_FLOAT_EQ(g[1], c.t0) << c.c;
    EXPECT_FLOAT_EQ(g[2], c.s1) << c.c;
    EXPECT_FLOAT_EQ(g[3], c.t1) << c.c;
    EXPECT_FLOAT_EQ(font.advance[(unsigned char)c.c], c.advance) << c.c;
  }
  // The space is not in the list, yet its advance equals that of "-". A character without a cell,
  // such as "Z", gets 2/3 and an empty rectangle.
  EXPECT_FLOAT_EQ(font.advance[' '], 6 / 5.f);
  EXPECT_FLOAT_EQ(font.advance['Z'], 2 / 3.f);
  EXPECT_EQ(font.glyph['Z'][2], 0);

  // Markers turn clear white, the top-left one included; the rest is kept.
  auto pixel = [&](int x, int y) { return font.pixels + (y * 16 + x) * 4; };
  const uint8_t clear[4] = {255, 255, 255, 0}, grey[4] = {100, 100, 100, 255};
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {15, 0}, {0, 5}, {8, 5}}) {
    EXPECT_EQ(memcmp(pixel(x, y), clear, 4), 0) << x << "," << y;
  }
  // These neighbours of markers, one of them directly below the marker at column 4, must keep
  // their grey and become opaque.
  for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {4, 1}, {1, 5}}) {
    EXPECT_EQ(memcmp(pixel(x, y), grey, 4), 0) << x << "," << y;
  }
  // This font is a local variable, so the test releases its pixels itself.
  free(font.pixels);
}

// Loads into font_main because text_width measures with that font. With no sheet, "A" and "B" both
// fall back to 2/3, which makes 4/3.
TEST_F(FontSheet, AMissingImageLeavesTheFontEmptyButMeasurable) {
  font_load(&font_main, "@none.png", "A");
  EXPECT_EQ(font_main.pixels, nullptr);
  EXPECT_EQ(font_main.texture, 0u);
  EXPECT_FLOAT_EQ(text_width("AB"), 4 / 3.f);
}

// Gives font_main a few round advances by hand, so every width can be added up on paper.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_reset_for_tests();
    font_main.advance['a'] = 0.5f;
    font_main.advance['b'] = 0.75f;
    font_main.advance[' '] = 0.25f;  // 8 spaces: a tab stop every 2 units
    font_main.glyph['a'][2] = 0.5f;
  }
  void TearDown() override { fonts_reset_for_tests(); }
  // Runs the pen over the whole text and collects its quads. The pen carries the position and
  // colour from one call to the next, so a batch of four is enough for text of any length; a
  // return of 0 ends the loop.
  std::vector<TextQuad> layout(const char *text, int mode, float r, float g, float b, float a) {
    TextPen pen;
    text_pen_start(&pen, r, g, b, a, text, mode);
    std::vector<TextQuad> quads;
    TextQuad batch[4];
    for (int n; (n = text_pen_quads(&pen, batch, 4)) > 0;) quads.insert(quads.end(), batch, batch + n);
    return quads;
  }
};

// The width is where the pen stands at the end of the text, not the widest line: "bbbbb\n" gives
// 0. In "a\tb" the pen goes from 0.5 to the stop at 2, and "b" adds 0.75 to make 2.75.
TEST_F(TextLayout, WidthsSkipEscapesAndFollowTabsAndLines) {
  struct Case {
    const char *text;
    float width;
  } cases[] = {
      {"ab", 1.25f},       {"a b", 1.5f},           {"\t", 2.0f},
      {"aaaa\t", 4.0f},  // exactly on a stop moves to the next one
      {"a\tb", 2.75f},     {"bbbbb\n", 0},          {"bbbbb\na", 0.5f},
      {"bbbbb\ra", 0.5f},  {"a\x1b[1;31mb", 1.25f}, {"a\x1b[\xc3\xa9mb", 1.25f},  // high bytes run inside the escape
      {"a\x1bxb", 1.25f},                                                         // an escape without "["
      {"a\x1b[1;3", 0.5f},                                                        // cut short by the end of the text
      {"a\x1b", 0.5f},     {"z", 2 / 3.f},
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
}

// The length counts the escape byte, the bracket, the parameters and the final byte, but not the
// "X" after it. Bytes 0x7f and 0x80 do not end an escape, so the last case runs on to its "m".
TEST_F(TextLayout, EscapeLengthStopsAtTheFinalByteOrTheEnd) {
  struct Case {
    const char *text;
    int length;
  } cases[] = {{"\x1b[31mX", 5}, {"\x1b[mX", 3}, {"\x1bxX", 2}, {"\x1b[1;2", 5}, {"\x1b", 1}, {"\x1b[\x7f\x80mX", 5}};
  // Skipping the first byte keeps the raw escape out of the failure message.
  for (const Case &c : cases) EXPECT_EQ(text_escape_length(c.text), c.length) << c.text + 1;
}

TEST_F(TextLayout, EscapesChooseThePaletteByMode) {
  // Sixty-four zeros come first, so 31 is parameter 65. If it were read, the glyph would be red
  // 0.75 and not the caller's 0.2.
  std::string many = "\x1b[";
  for (int i = 0; i < 64; i++) many += "0;";
  many += "31ma";
  // Parameter 1 lifts a colour from 0.75 to 1 whether it comes before or after the 31, and 22
  // takes that back. Parameter 0 or an empty list returns to the caller's colour. Each mode
  // ignores the other's colours: 41 leaves the foreground alone and 31 the background.
  struct Case {
    const char *text;
    int mode;
    float caller, r, g, b;
  } cases[] = {
      {"\x1b[1;31ma", TEXT_FOREGROUND, 0.2f, 1, 0, 0},
      {"\x1b[31;1ma", TEXT_FOREGROUND, 0.2f, 1, 0, 0},
      {"\x1b[31ma", TEXT_FOREGROUND, 0.2f, 0.75f, 0, 0},
      {"\x1b[31m\x1b[0ma", TEXT_FOREGROUND, 0.2f, 0.2f, 0.2f, 0.2f},
      {"\x1b[31m\x1b[ma", TEXT_FOREGROUND, 0.2f, 0.2f, 0.2f, 0.2f},
      {"\x1b[1;32;22ma", TEXT_FOREGROUND, 0.2f, 0, 0.75f, 0},
      {"\x1b[1ma", TEXT_FOREGROUND, 0.9f, 1, 1, 1},
      {"\x1b[37;99ma", TEXT_FOREGROUND, 0.2f, 0.75f, 0.75f, 0.75f},
      {"\x1b[41ma", TEXT_FOREGROUND, 0.2f, 0.2f, 0.2f, 0.2f},
      {"\x1b[31ma", TEXT_BACKGROUND, 0, 0, 0, 0},
      {"\x1b[41ma", TEXT_BACKGROUND, 0, 0.75f, 0, 0},
      {"\x1b[41m\x1b[0;32ma", TEXT_BACKGROUND, 0, 0, 0, 0},
      {"\x1b[31ab", TEXT_FOREGROUND, 0.2f, 0.2f, 0.2f, 0.2f},   // final byte "a" is no colour
      {many.c_str(), TEXT_FOREGROUND, 0.2f, 0.2f, 0.2f, 0.2f},  // the 65th parameter is not read
  };
  for (const Case &c : cases) {
    std::vector<TextQuad> quads = layout(c.text, c.mode, c.caller, c.caller, c.caller, 0.5f);
    ASSERT_FALSE(quads.empty()) << c.text + 1;
    // The last quad is the glyph behind all the escapes, so it carries their combined result.
    const TextQuad &q = quads.back();
    EXPECT_FLOAT_EQ(q.rgba[0], c.r) << c.text + 1;
    EXPECT_FLOAT_EQ(q.rgba[1], c.g) << c.text + 1;
    EXPECT_FLOAT_EQ(q.rgba[2], c.b) << c.text + 1;
    EXPECT_FLOAT_EQ(q.rgba[3], 0.5f) << c.text + 1;
  }
}

TEST_F(TextLayout, QuadsStandOnTheirLines) {
  // The third quad is the "a" on the second line: the newline moves down to y -1 and back to x 0,
  // then the tab moves to the stop at 2.
  std::vector<TextQuad> quads = layout("ab\n\ta", TEXT_FOREGROUND, 1, 1, 1, 1);
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_FLOAT_EQ(quads[0].x0, 0);
  EXPECT_FLOAT_EQ(quads[0].x1, 0.5f);
  EXPECT_FLOAT_EQ(quads[0].s1, 0.5f);
  EXPECT_FLOAT_EQ(quads[1].x0, 0.5f);
  EXPECT_FLOAT_EQ(quads[1].y1, 1);
  EXPECT_FLOAT_EQ(quads[2].x0, 2);
  EXPECT_FLOAT_EQ(quads[2].y0, -1);
  EXPECT_FLOAT_EQ(quads[2].y1, 0);
  EXPECT_TRUE(layout("  \t \n\r ", TEXT_FOREGROUND, 1, 1, 1, 1).empty());
  // A glyph the font lacks still takes its 2/3 (of the clear corner pixel).
  std::vector<TextQuad> missing = layout("z", TEXT_FOREGROUND, 1, 1, 1, 1);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_FLOAT_EQ(missing[0].x1, 2 / 3.f);
  EXPECT_FLOAT_EQ(missing[0].s1, 0);
}

// A digit font in memory: 8 x 4 pixels, "1" black on the left half, "2"
// grey (128) on the right, "3" one grey column inside "2"'s first.
struct DigitFonts {
  // The vectors own the pixels and the global fonts only point into them. Only the full-size level
  // is filled; the rest of the chain stays zero.
  std::vector<uint8_t> normal = std::vector<uint8_t>(image_chain_bytes(8, 4, 4));
  std::vector<uint8_t> condensed = std::vector<uint8_t>(image_chain_bytes(2, 4, 4));
  // Without the condensed set that font stays as the reset left it, with no pixels.
  DigitFonts(bool with_condensed) {
    fonts_reset_for_tests();
    for (int y = 0; y < 4; y++) {
      for (int x = 0; x < 8; x++) {
        uint8_t v = x < 4 ? 0 : 128;
        uint8_t *p = &normal[(y * 8 + x) * 4];
        p[0] = p[1] = p[2] = v, p[3] = 255;
      }
      for (int x = 0; x < 2; x++) {
        uint8_t *p = &condensed[(y * 2 + x) * 4];
        // Grey 200 occurs in no normal digit, so it tells which set was painted.
        p[0] = p[1] = p[2] = 200, p[3] = 255;
      }
    }
    set(&font_numbers, normal.data(), 8);
    set_glyph(&font_numbers, '1', 0, 0.5f);
    set_glyph(&font_numbers, '2', 0.5f, 1);
    // 0.5 to 0.625 of 8 pixels is the single column 4. Condensed digits are one column wide too,
    // half of their 2 pixel sheet.
    set_glyph(&font_numbers, '3', 0.5f, 0.625f);
    if (with_condensed) {
      set(&font_numbers_condensed, condensed.data(), 2);
      for (char c : {'1', '2', '3'}) set_glyph(&font_numbers_condensed, c, 0, 0.5f);
    }
  }
  ~DigitFonts() {
    // The pointers are cleared before the reset, so that it never meets memory that belongs to the
    // vectors.
    font_numbers.pixels = font_numbers_condensed.pixels = nullptr;
    fonts_reset_for_tests();
  }
  static void set(Font *font, uint8_t *pixels, int width) {
    font->pixels = pixels;
    font->width = width;
    font->height = 4;
  }
  static void set_glyph(Font *font, char c, float s0, float s1) {
    float *g = font->glyph[(unsigned char)c];
    g[0] = s0, g[1] = 0, g[2] = s1, g[3] = 1;
  }
};

// A white but fully clear RGBA image to paint on: a changed alpha shows where something was
// painted, and red shows which grey.
struct Plate {
  int width, height;
  std::vector<uint8_t> rgba;
  Plate(int w, int h) : width(w), height(h), rgba((size_t)w * h * 4) {
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255, rgba[i + 3] = 0;
  }
  const uint8_t *at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
  void blit(const char *text, float a = 1) { text_blit_rgba(rgba.data(), width, height, 1, 1, 1, a, text); }
};

TEST(TextBlit, CentresTheNumberInThePlate) {
  DigitFonts fonts(true);
  Plate plate(8, 8);
  plate.blit("1");
  // 4 x 4 pixels centred: columns and rows 2 to 5.
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      EXPECT_EQ(plate.at(x, y)[0], inside ? 0 : 255) << x << "," << y;
      EXPECT_EQ(plate.at(x, y)[3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(TextBlit, ClipsAtEveryEdge) {
  // No condensed digits are set here, so the number keeps the normal ones although it is four
  // times as wide as the plate.
  DigitFonts fonts(false);
  Plate plate(2, 2);
  // 8 x 4 pixels into 2 x 2: starts at (-3, -1); column 3 of "1", then
  // column 0 of "2".
  plate.blit("12");
  for (int y = 0; y < 2; y++) {
    EXPECT_EQ(plate.at(0, y)[0], 0);
    EXPECT_EQ(plate.at(1, y)[0], 128);
  }
}

// "1" and "2" are 4 pixels wide and "3" is 1. "123" makes 9, the most that an 8 pixel plate takes
// in normal digits; "1233" makes 10 and switches to the condensed set.
TEST(TextBlit, WideNumbersTakeTheCondensedDigits) {
  struct Case {
    const char *text;
    bool condensed;
  } cases[] = {{"12", false}, {"123", false} /* exactly 9/8 of 8 */, {"1233", true}};
  for (const Case &c : cases) {
    DigitFonts fonts(true);
    Plate plate(8, 8);
    plate.blit(c.text);
    int painted = 0, condensed = 0;
    for (int i = 0; i < 64; i++) {
      if (plate.rgba[i * 4 + 3] != 0) painted++;
      if (plate.rgba[i * 4] == 200) condensed++;
    }
    EXPECT_GT(painted, 0) << c.text;
    EXPECT_EQ(condensed > 0, c.condensed) << c.text;
  }
}

TEST(TextBlit, EscapesPaintNothingAndAlphaScalesTheGlyph) {
  DigitFonts fonts(true);
  Plate plain(8, 8), escaped(8, 8);
  plain.blit("1");
  // The escape's own digits must not be painted as "31".
  escaped.blit("\x1b[31m1");
  EXPECT_EQ(plain.rgba, escaped.rgba);

  Plate half(8, 8);
  half.blit("1", 0.5f);
  // Black at half alpha over white leaves 255 x 0.5 = 127.5, rounded to 128.
  EXPECT_EQ(half.at(3, 3)[0], 128);
  EXPECT_EQ(half.at(3, 3)[3], 64);  // alpha squared over a clear plate
}

TEST(TextBlit, PlatesShowTheDigitsInTheNumberColour) {
  DigitFonts fonts(true);
  const unsigned char plate[3] = {250, 200, 20}, number[3] = {10, 20, 200};
  std::vector<uint8_t> chain(image_chain_bytes(8, 8, 4));
  // The glyph's black becomes the number colour and the untouched plate the plate colour. Pixel
  // (3, 3) lies inside the centred digit, (1, 1) outside it.
  texture_number_plate_pixels("1", chain.data(), 8, 8, plate, number);
  const uint8_t *digit = &chain[(3 * 8 + 3) * 4], *open = &chain[(1 * 8 + 1) * 4];
  EXPECT_EQ(memcmp(digit, number, 3), 0);
  EXPECT_EQ(digit[3], 255);
  EXPECT_EQ(memcmp(open, plate, 3), 0);
}

TEST(TextBlit, NothingWithoutTheDigitFont) {
  fonts_reset_for_tests();
  Plate plate(8, 8);
  // Comparing the whole buffer with a copy catches a write to any pixel.
  std::vector<uint8_t> before = plate.rgba;
  plate.blit("12");
  EXPECT_EQ(plate.rgba, before);
}

}  // namespace
