// The font sheets: each glyph of DejaVu Sans rendered by FreeType into a cell
// as wide as its advance and one row high, the cells cut apart by marker
// pixels the game's font loader finds (the top-left pixel gives their colour;
// a marker in column 0 starts a row, one in the row's top line ends a glyph).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/dvdata/art_canvas.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"

namespace {

const uint8_t kMarker[4] = {255, 0, 255, 255};
const uint8_t kClear[4] = {255, 255, 255, 0};

struct SheetSpec {
  const char *file;        // written into the game folder
  const char *face;        // file in kArtFontFolder
  const char *characters;  // in the order the game reads the cells
  int pixel_size;
  int row_height;  // one text unit in pixels, the marker line included
  int width, height;
  uint8_t ink;  // grey of the glyphs: white for screen text, black for plates
};

struct Sheet {
  std::vector<uint8_t> rgba;
  int width, height;
  uint8_t *pixel(int x, int y) { return &rgba[((size_t)y * width + x) * 4]; }
  void mark(int x, int y) {
    for (int i = 0; i < 4; i++) pixel(x, y)[i] = kMarker[i];
  }
};

[[noreturn]] void fail(const std::string &what) {
  fprintf(stderr, "dvdata: %s\n", what.c_str());
  exit(1);
}

// Copies the rendered glyph into its cell, clipped to the cell so that no
// ink leaks into a neighbour or over a marker line.
void paint_glyph(Sheet *sheet, const FT_GlyphSlot glyph, int cell_x, int cell_y, int cell_w, int row_h, int baseline,
                 uint8_t ink) {
  const FT_Bitmap &bitmap = glyph->bitmap;
  for (unsigned row = 0; row < bitmap.rows; row++) {
    int y = cell_y + baseline - glyph->bitmap_top + (int)row;
    if (y <= cell_y || y >= cell_y + row_h) continue;
    for (unsigned col = 0; col < bitmap.width; col++) {
      int x = cell_x + glyph->bitmap_left + (int)col;
      if (x <= cell_x || x >= cell_x + cell_w - 1) continue;
      uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
      uint8_t *p = sheet->pixel(x, y);
      if (coverage <= p[3]) continue;
      p[0] = p[1] = p[2] = ink;
      p[3] = coverage;
    }
  }
}

std::string render_sheet(FT_Library library, const SheetSpec &spec) {
  std::string path = std::string(kArtFontFolder) + spec.face;
  FT_Face face;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) fail("can't read the font " + path);
  if (FT_Set_Pixel_Sizes(face, 0, spec.pixel_size) != 0) fail("can't size the font " + path);
  int ascender = (int)(face->size->metrics.ascender >> 6);
  int descender = (int)(-face->size->metrics.descender >> 6);
  // The glyphs stand on one baseline, centred in the row below its marker line.
  int baseline = 1 + (spec.row_height - 1 - ascender - descender) / 2 + ascender;

  Sheet sheet{std::vector<uint8_t>((size_t)spec.width * spec.height * 4), spec.width, spec.height};
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    for (int c = 0; c < 4; c++) sheet.rgba[i + c] = kClear[c];
  }
  int x = 0, y = 0;
  sheet.mark(0, 0);
  for (const char *c = spec.characters; *c; c++) {
    if (FT_Load_Char(face, (unsigned char)*c, FT_LOAD_RENDER) != 0) fail(std::string("no glyph for ") + *c);
    int cell_w = (int)((face->glyph->advance.x + 32) >> 6);
    if (cell_w < 2) cell_w = 2;
    // A cell's closing marker must lie inside the sheet, or the loader would
    // take the rest of the row as no glyph.
    if (x + cell_w >= spec.width) {
      x = 0;
      y += spec.row_height;
      if (y + spec.row_height > spec.height) fail(std::string("the sheet is too small for ") + spec.file);
      sheet.mark(0, y);
    }
    paint_glyph(&sheet, face->glyph, x, y, cell_w, spec.row_height, baseline, spec.ink);
    x += cell_w;
    sheet.mark(x, y);
  }
  // The last row ends where a further row would start, so its glyphs are as
  // high as the others.
  if (y + spec.row_height < spec.height) sheet.mark(0, y + spec.row_height);
  FT_Done_Face(face);
  return art_png_rgba(sheet.rgba, sheet.width, sheet.height);
}

std::string printable_ascii(void) {
  std::string text;
  for (int c = 33; c <= 126; c++) text += (char)c;
  return text;
}

}  // namespace

void gen_fonts(void) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) fail("can't start FreeType");
  static const std::string screen_characters = printable_ascii();
  // The screen font is uploaded as a mipmapped texture: its sides are powers
  // of two. The plate digits are only painted from, at any size; a plate is
  // 128 pixels square and three normal digits are wider than 9/8 of it.
  const SheetSpec sheets[] = {
      {"font.png", "DejaVuSans.ttf", screen_characters.c_str(), 26, 32, 512, 128, 255},
      {"numbers.png", "DejaVuSans-Bold.ttf", "0123456789", 80, 96, 640, 96, 0},
      {"numbers-condensed.png", "DejaVuSansCondensed-Bold.ttf", "0123456789", 64, 96, 512, 96, 0},
  };
  for (const SheetSpec &spec : sheets) data_write(spec.file, render_sheet(library, spec));
  FT_Done_FreeType(library);
}
