// Bitmap fonts and text. Every line on screen is drawn from the one
// proportional font; the two digit fonts are only painted into the pixels of
// number plates. A font is one image whose marker pixels cut out the glyphs,
// so its metrics come from the image alone. Text may carry ANSI colour
// escapes: drawing follows them and every width measurement skips them.
//
// Text units: every glyph is drawn one unit high; the first line spans y 0
// to 1 and each further line lies one unit lower.
#pragma once

#include <cstdint>

struct Font {
  unsigned texture;  // 0 when not uploaded
  uint8_t *pixels;   // RGBA mip chain, or null
  int width, height;
  float glyph[256][4];  // s0, t0, s1, t1; t from the top row; all 0: no glyph
  float advance[256];   // in text units; 2/3 for a character without a glyph
};

extern Font font_main;               // "@font.png", "!" to "~"
extern Font font_numbers;            // "@numbers.png", the digits
extern Font font_numbers_condensed;  // "@numbers-condensed.png", for wide numbers

enum TextMode { TEXT_FOREGROUND = 0, TEXT_BACKGROUND = 1 };

// Loads the three fonts and uploads the main one (its pixels are then freed).
void fonts_init(void);
// An unreadable image leaves the font empty: no texture, no pixels, no
// glyphs, every advance 2/3.
void font_load(Font *font, const char *image_name, const char *characters);
// Frees the fonts' pixels and empties them; tests only.
void fonts_reset_for_tests(void);

// Bytes an escape starting at text[0] (an ESC) runs over; it never runs past
// the text's terminator.
int text_escape_length(const char *text);
// Width of the text's last line with font_main's advances.
float text_width(const char *text);

// One glyph quad of a text, in text units, with its colour.
struct TextQuad {
  float x0, y0, x1, y1;
  float s0, t0, s1, t1;
  float rgba[4];
};

// Where a text being laid out has got to: the pen and the colour state.
struct TextPen {
  const char *at;
  float x, y;
  int default_colour, bold, colour;
  int mode;
  float caller[4];
};

void text_pen_start(TextPen *pen, float r, float g, float b, float a, const char *text, int mode);
// Lays out up to max further quads; 0 once the text is done.
int text_pen_quads(TextPen *pen, TextQuad *quads, int max);

// Draws with font_main at the current origin; nothing without its texture.
void text_draw(float r, float g, float b, float a, const char *text, int mode);
void text_draw_colour(float r, float g, float b, float a, const char *text);
void text_draw_white(const char *text);
void text_draw_shadowed(float r, float g, float b, float a, const char *text);
void text_draw_shadowed_grey(const char *text);
void text_draw_centred(float r, float g, float b, float a, float left, float right, const char *text);
void text_draw_centred_shadowed(float r, float g, float b, float a, float left, float right, const char *text);
void text_draw_right_shadowed(float r, float g, float b, float a, float right, const char *text);

// Paints the text centred into a width x height RGBA buffer with the digit
// fonts (the condensed one when the number is too wide for the buffer).
void text_blit_rgba(uint8_t *pixels, int width, int height, float r, float g, float b, float a, const char *text);
