/*
 * Loads fonts from images whose cells are marked off by coloured pixels, and turns text with
 * terminal escapes into textured quads or into pixels of an image. Drawn lengths are in line
 * heights. A TextPen walks the text and yields quads in batches, which text_draw sends to GL; the
 * centred, right-aligned and shadowed calls shift the matrix around it. text_blit_rgba makes no GL
 * calls and reads the digit fonts' pixels. Until fonts_init has run, the drawing calls do nothing.
 */
#include "gfx/font.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gfx/image.h"
#include "gfx/texture.h"

Font font_main;
// The digit fonts keep their pixels and get no texture, as text_blit_rgba reads them directly.
Font font_numbers;
Font font_numbers_condensed;

namespace {

const float kMissingAdvance = 2.0f / 3.0f;
const int kEsc = 27;
const int kMaxEscapeParameters = 64;
// 256 quads have 1024 corners, which GLushort indices can number.
const int kBatchQuads = 256;
const float kShadowOffset = 1.0f / 16.0f;
const float kBoldRaise = 0.25f;

// The escapes' palette: 0-7 normal, 8-15 the bold forms.
const float kPalette[16][3] = {
    {0, 0, 0},     {0.75f, 0, 0},     {0, 0.75f, 0},     {0.75f, 0.75f, 0},
    {0, 0, 0.75f}, {0.75f, 0, 0.75f}, {0, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f},
    {0, 0, 0},     {1, 0, 0},         {0, 1, 0},         {1, 1, 0},
    {0, 0, 1},     {1, 0, 1},         {0, 1, 1},         {1, 1, 1},
};

// Does not free the pixels: the pointer is overwritten, so their owner must release them first.
void font_clear(Font *font) {
  memset(font, 0, sizeof *font);
  for (float &a : font->advance) a = kMissingAdvance;
}

bool is_marker(const uint8_t *pixels, int width, int x, int y, const uint8_t marker[4]) {
  return memcmp(pixels + ((size_t)y * width + x) * 4, marker, 4) == 0;
}

int next_marker_in_row(const uint8_t *pixels, int width, int y, int after, const uint8_t marker[4]) {
  for (int x = after + 1; x < width; x++) {
    if (is_marker(pixels, width, x, y, marker)) return x;
  }
  return width;
}

int next_marker_in_column(const uint8_t *pixels, int width, int height, int after, const uint8_t marker[4]) {
  for (int y = after + 1; y < height; y++) {
    if (is_marker(pixels, width, 0, y, marker)) return y;
  }
  return height;
}

// The markers would show as coloured dots: they become clear white. The
// top-left pixel, which every comparison reads, goes last.
void hide_markers(uint8_t *pixels, int width, int height, const uint8_t marker[4]) {
  static const uint8_t kClear[4] = {255, 255, 255, 0};
  for (int y = 0; y < height; y = next_marker_in_column(pixels, width, height, y, marker)) {
    for (int x = width - 1; x >= 0; x--) {
      if ((x == 0 && y == 0) || !is_marker(pixels, width, x, y, marker)) continue;
      memcpy(pixels + ((size_t)y * width + x) * 4, kClear, 4);
    }
  }
  memcpy(pixels, kClear, 4);
}

// Goes to the next multiple of 8 spaces, and from a stop to the one after: with a space of 0.5, x
// 1 gives 4 and x 4 gives 8. Without a space width x stays put.
float tab_stop(float x, float space) {
  if (space <= 0) return x;
  return (floorf(x / (8 * space)) + 1) * 8 * space;
}

// On success at moves past the digits; without a digit, even after a sign, neither at nor value
// changes and the result is 0.
int read_parameter(const char **at, int *value) {
  const char *p = *at;
  int sign = 1;
  if (*p == '-' || *p == '+') sign = *p++ == '-' ? -1 : 1;
  if (*p < '0' || *p > '9') return 0;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Beyond any code the escapes use; the cap only keeps the sum defined.
    if (v < 1000000) v = v * 10 + (*p - '0');
    p++;
  }
  *value = (int)(sign * v);
  *at = p;
  return 1;
}

void reset_colour(TextPen *pen) {
  pen->default_colour = 1;
  pen->bold = 0;
}

// Foreground pens heed 30-37 and background pens 40-47; other colour codes are skipped. With 1;31
// a foreground pen turns bold with colour 1, which pen_colour reads as palette entry 9, full red.
void apply_sgr(TextPen *pen, const int *params, int count) {
  // An escape without numbers is a reset.
  if (count == 0) reset_colour(pen);
  for (int i = 0; i < count; i++) {
    int p = params[i];
    if (p == 0) {
      reset_colour(pen);
    } else if (p == 1) {
      pen->bold = 1;
    } else if (p == 22) {
      pen->bold = 0;
    } else if (p >= 30 && p <= 37 && pen->mode == TEXT_FOREGROUND) {
      pen->colour = p - 30;
      pen->default_colour = 0;
    } else if (p >= 40 && p <= 47 && pen->mode == TEXT_BACKGROUND) {
      pen->colour = p - 40;
      pen->default_colour = 0;
    }
  }
}

// Follows the escape at pen->at and moves past it.
void pen_escape(TextPen *pen) {
  const char *p = pen->at;
  int length = text_escape_length(p);
  if (p[1] == '[') {
    int params[kMaxEscapeParameters];
    int count = 0;
    const char *q = p + 2;
    while (count < kMaxEscapeParameters && read_parameter(&q, &params[count])) {
      count++;
      if (*q != ';') break;
      q++;
    }
    // Only a final byte can be "m": an escape cut short by the end applies nothing.
    if (p[length - 1] == 'm') apply_sgr(pen, params, count);
  }
  pen->at = p + length;
}

void pen_colour(const TextPen *pen, float out[4]) {
  if (pen->default_colour) {
    for (int c = 0; c < 3; c++) {
      // Bold lightens the caller's own colour, which has no palette twin: 0.5 becomes 0.75, and
      // 0.75 and above become 1.
      float v = pen->caller[c] + (pen->bold ? kBoldRaise : 0);
      out[c] = v > 1 ? 1 : v;
    }
  } else {
    const float *entry = kPalette[pen->colour + (pen->bold ? 8 : 0)];
    for (int c = 0; c < 3; c++) out[c] = entry[c];
  }
  out[3] = pen->caller[3];
}

// Takes at most kBatchQuads quads and needs the client arrays that text_draw enables. The arrays
// live on the stack, so the draw call must come before the return.
void draw_batch(const TextQuad *quads, int count) {
  GLfloat positions[kBatchQuads * 4 * 3];
  GLfloat coords[kBatchQuads * 4 * 2];
  GLfloat colours[kBatchQuads * 4 * 4];
  GLushort indices[kBatchQuads * 6];
  for (int i = 0; i < count; i++) {
    const TextQuad &q = quads[i];
    // Counter-clockwise from the bottom left: the game draws with back
    // faces culled.
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    // t runs against y: image rows go downwards, so t0 belongs to the glyph's top.
    const float ss[4] = {q.s0, q.s1, q.s1, q.s0}, ts[4] = {q.t1, q.t1, q.t0, q.t0};
    for (int v = 0; v < 4; v++) {
      int k = i * 4 + v;
      positions[k * 3] = xs[v];
      positions[k * 3 + 1] = ys[v];
      positions[k * 3 + 2] = 0;
      coords[k * 2] = ss[v];
      coords[k * 2 + 1] = ts[v];
      memcpy(&colours[k * 4], q.rgba, sizeof q.rgba);
    }
    static const int kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int c = 0; c < 6; c++) indices[i * 6 + c] = (GLushort)(i * 4 + kCorners[c]);
  }
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glColorPointer(4, GL_FLOAT, 0, colours);
  glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, indices);
}

// Both edges are rounded before subtracting, as in text_blit_rgba, so measured and painted widths
// agree to the pixel.
int glyph_pixels(float from, float to, int side) { return (int)lroundf(to * side) - (int)lroundf(from * side); }

// Pixel size of the text in a digit font, escapes skipped.
void measure_pixels(const Font *font, const char *text, int *width, int *height) {
  *width = *height = 0;
  for (const char *p = text; *p;) {
    if (*p == kEsc) {
      p += text_escape_length(p);
      continue;
    }
    const float *g = font->glyph[(unsigned char)*p++];
    *width += glyph_pixels(g[0], g[2], font->width);
    int h = glyph_pixels(g[1], g[3], font->height);
    if (h > *height) *height = h;
  }
}

// Copies length pixels from one span to another after both starts are moved
// inside their images; returns the length that fits, and the moved starts.
int clip_span(int *dest, int dest_size, int *src, int src_size, int length) {
  // A start at -3 with source 10 and length 8 becomes 0, 13 and 5: the part hanging over is
  // skipped in both spans.
  if (*dest < 0) {
    *src -= *dest;
    length += *dest;
    *dest = 0;
  }
  if (*src < 0) {
    *dest -= *src;
    length += *src;
    *src = 0;
  }
  // A span wholly outside comes out zero or negative, and the loops of blit_glyph then do nothing.
  if (length > dest_size - *dest) length = dest_size - *dest;
  if (length > src_size - *src) length = src_size - *src;
  return length;
}

uint8_t blend_byte(float v) { return (uint8_t)lroundf(v * 255); }

void blit_glyph(uint8_t *pixels, int width, int height, const Font *font, const float colour[4], int sx, int sy, int sw,
                int sh, int x, int y) {
  int w = clip_span(&x, width, &sx, font->width, sw);
  int h = clip_span(&y, height, &sy, font->height, sh);
  for (int row = 0; row < h; row++) {
    for (int col = 0; col < w; col++) {
      const uint8_t *s = font->pixels + ((size_t)(sy + row) * font->width + sx + col) * 4;
      uint8_t *d = pixels + ((size_t)(y + row) * width + x + col) * 4;
      float alpha = s[3] / 255.0f * colour[3];
      for (int c = 0; c < 3; c++) {
        d[c] = blend_byte(d[c] / 255.0f * (1 - alpha) + s[c] / 255.0f * colour[c] * alpha);
      }
      // Alpha takes the same weights as the colours, as the blend function in text_draw does it:
      // half alpha on a clear pixel leaves a quarter.
      d[3] = blend_byte(alpha * alpha + d[3] / 255.0f * (1 - alpha));
    }
  }
}

}  // namespace

// The top-left pixel sets the marker colour. Markers along a row's top line part its cells,
// markers in column 0 part the rows, and the characters take the cells in reading order. If the
// image can't be read, the font stays cleared, and callers test for its null pixels.
void font_load(Font *font, const char *image_name, const char *characters) {
  font_clear(font);
  uint8_t *pixels;
  int width, height;
  if (!image_read_png_rgba(image_name, &pixels, &width, &height)) return;
  uint8_t marker[4];
  memcpy(marker, pixels, 4);
  int x_end = next_marker_in_row(pixels, width, 0, 0, marker);
  int y_end = next_marker_in_column(pixels, width, height, 0, marker);
  int x0 = 0, y0 = 0;
  for (const char *c = characters; *c; c++) {
    // No marker right of x0: the row is used up, and the strip behind its last marker is no cell.
    // Past the last row the search returns to the top.
    if (x_end == width) {
      y0 = y_end == height ? 0 : y_end;
      x0 = 0;
      x_end = next_marker_in_row(pixels, width, y0, 0, marker);
      y_end = next_marker_in_column(pixels, width, height, y0, marker);
    }
    unsigned char code = (unsigned char)*c;
    float *g = font->glyph[code];
    g[0] = (float)x0 / width;
    g[1] = (float)y0 / height;
    g[2] = (float)x_end / width;
    g[3] = (float)y_end / height;
    // A cell 20 pixels wide and 32 high advances 0.625 line heights.
    font->advance[code] = (float)(x_end - x0) / (float)(y_end - y0);
    x0 = x_end;
    x_end = next_marker_in_row(pixels, width, y0, x0, marker);
  }
  // The space has no cell and borrows the dash's width; in the digit fonts, which lack a dash,
  // that is kMissingAdvance.
  font->advance[' '] = font->advance['-'];
  // Only now, as the loop above needs the markers, and before the mip levels, which would smear
  // their colour into the glyphs.
  hide_markers(pixels, width, height, marker);
  image_build_mips(pixels, width, height, 4, 0);
  font->pixels = pixels;
  font->width = width;
  font->height = height;
}

void fonts_init(void) {
  static const char kDigits[] = "0123456789";
  char printable[127 - 33 + 1];
  for (int c = 33; c <= 126; c++) printable[c - 33] = (char)c;
  printable[126 - 33 + 1] = 0;
  font_load(&font_main, "@font.png", printable);
  font_load(&font_numbers, "@numbers.png", kDigits);
  font_load(&font_numbers_condensed, "@numbers-condensed.png", kDigits);
  if (font_main.pixels) {
    font_main.texture = (unsigned)texture_upload_plain(font_main.pixels, font_main.width, font_main.height, 4);
    free(font_main.pixels);
    font_main.pixels = nullptr;
  }
}

void fonts_reset_for_tests(void) {
  for (Font *font : {&font_main, &font_numbers, &font_numbers_condensed}) {
    free(font->pixels);
    font_clear(font);
  }
}

int text_escape_length(const char *text) {
  int i = 1;
  // "[" itself lies in 64 .. 126 and would end the escape at once. With it skipped, ESC[1;31m has
  // length 7.
  if (text[i] == '[') i++;
  for (; text[i]; i++) {
    unsigned char b = (unsigned char)text[i];
    if (b >= 64 && b <= 126) return i + 1;
  }
  // An escape cut short reaches up to the end byte, so callers stop there.
  return i;
}

// Makes the same moves as text_pen_quads and returns where the pen would stand, so only the part
// after the last line break counts. The text must not be null.
float text_width(const char *text) {
  float space = font_main.advance[' '];
  float w = 0;
  for (const char *p = text; *p;) {
    if (*p == kEsc) {
      p += text_escape_length(p);
      continue;
    }
    unsigned char c = (unsigned char)*p++;
    if (c == '\t') {
      w = tab_stop(w, space);
    } else if (c == '\n' || c == '\r') {
      w = 0;
    } else {
      w += font_main.advance[c];
    }
  }
  return w;
}

void text_pen_start(TextPen *pen, float r, float g, float b, float a, const char *text, int mode) {
  *pen = TextPen{text, 0, 0, 1, 0, 0, mode, {r, g, b, a}};
}

// The pen keeps its place and colour between calls, so a long text comes out in pieces; with max
// above 0, a result of 0 means the text has ended.
int text_pen_quads(TextPen *pen, TextQuad *quads, int max) {
  int n = 0;
  float space = font_main.advance[' '];
  while (n < max && *pen->at) {
    unsigned char c = (unsigned char)*pen->at;
    if (c == kEsc) {
      pen_escape(pen);
      continue;
    }
    pen->at++;
    if (c == ' ') {
      pen->x += space;
    } else if (c == '\r') {
      pen->x = 0;
    } else if (c == '\n') {
      pen->x = 0;
      pen->y -= 1;
    } else if (c == '\t') {
      pen->x = tab_stop(pen->x, space);
    } else {
      TextQuad &q = quads[n++];
      const float *g = font_main.glyph[c];
      q = TextQuad{pen->x, pen->y, pen->x + font_main.advance[c], pen->y + 1, g[0], g[1], g[2], g[3], {}};
      pen_colour(pen, q.rgba);
      pen->x += font_main.advance[c];
    }
  }
  return n;
}

void text_draw(float r, float g, float b, float a, const char *text, int mode) {
  if (!font_main.texture || !text) return;
  TextPen pen;
  text_pen_start(&pen, r, g, b, a, text, mode);
  TextQuad quads[kBatchQuads];
  int count = text_pen_quads(&pen, quads, kBatchQuads);
  // White space alone (or escapes alone) changes no state and sends nothing.
  if (count == 0) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, font_main.texture);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // 600 glyphs go out as 256, 256 and 88; the next call returns 0 and ends the loop.
  for (; count > 0; count = text_pen_quads(&pen, quads, kBatchQuads)) draw_batch(quads, count);
  // Blending, texturing and the bound texture stay as set above.
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void text_draw_colour(float r, float g, float b, float a, const char *text) {
  text_draw(r, g, b, a, text, TEXT_FOREGROUND);
}

void text_draw_white(const char *text) { text_draw(1, 1, 1, 1, text, TEXT_FOREGROUND); }

// The shadow goes first, so that the text covers it. Its background pen ignores the escapes'
// foreground colours, which would otherwise tint it.
void text_draw_shadowed(float r, float g, float b, float a, const char *text) {
  if (!font_main.texture) return;
  glPushMatrix();
  glTranslatef(kShadowOffset, -kShadowOffset, 0);
  text_draw(0, 0, 0, a * 0.5f, text, TEXT_BACKGROUND);
  glPopMatrix();
  text_draw(r, g, b, a, text, TEXT_FOREGROUND);
}

void text_draw_shadowed_grey(const char *text) { text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, text); }

namespace {

void draw_shadowed_at(float r, float g, float b, float a, float x, const char *text, bool shadowed) {
  if (!font_main.texture) return;
  glPushMatrix();
  glTranslatef(x, 0, 0);
  if (shadowed) {
    text_draw_shadowed(r, g, b, a, text);
  } else {
    text_draw(r, g, b, a, text, TEXT_FOREGROUND);
  }
  glPopMatrix();
}

}  // namespace

// Text wider than the span sticks out equally on both sides: between 0 and 10, width 4 starts at 3
// and width 14 at -2.
void text_draw_centred(float r, float g, float b, float a, float left, float right, const char *text) {
  draw_shadowed_at(r, g, b, a, left + (right - left - text_width(text)) / 2, text, false);
}

void text_draw_centred_shadowed(float r, float g, float b, float a, float left, float right, const char *text) {
  draw_shadowed_at(r, g, b, a, left + (right - left - text_width(text)) / 2, text, true);
}

void text_draw_right_shadowed(float r, float g, float b, float a, float right, const char *text) {
  draw_shadowed_at(r, g, b, a, right - text_width(text), text, true);
}

void text_blit_rgba(uint8_t *pixels, int width, int height, float r, float g, float b, float a, const char *text) {
  const Font *font = &font_numbers;
  if (!font->pixels || !pixels || !text) return;
  int tw, th;
  measure_pixels(font, text, &tw, &th);
  // Up to an eighth too wide is accepted, and blit_glyph clips it: in an image 64 wide, 72 stays
  // and 73 goes to the condensed font if that is loaded.
  if (tw > width * 9 / 8 && font_numbers_condensed.pixels) {
    font = &font_numbers_condensed;
    measure_pixels(font, text, &tw, &th);
  }
  int x = width / 2 - tw / 2, y = height / 2 - th / 2;
  const float colour[4] = {r, g, b, a};
  for (const char *p = text; *p;) {
    // Escapes take no room when measured, so they paint nothing either.
    if (*p == kEsc) {
      p += text_escape_length(p);
      continue;
    }
    const float *gl = font->glyph[(unsigned char)*p++];
    int sx = (int)lroundf(gl[0] * font->width), sy = (int)lroundf(gl[1] * font->height);
    int sw = (int)lroundf(gl[2] * font->width) - sx, sh = (int)lroundf(gl[3] * font->height) - sy;
    blit_glyph(pixels, width, height, font, colour, sx, sy, sw, sh, x, y);
    x += sw;
  }
}
