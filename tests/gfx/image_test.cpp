/*
 * Checks the image readers, the PNG writers, the mip chain and the image cache on small files made
 * by the tests themselves. encode_png() turns a PngFixture into PNG bytes, and the Images fixture
 * writes bytes into a temporary data folder where the "@" names find them. Buffers from the
 * image_read functions belong to the test, which frees them; pixels from image_load() belong to
 * the cache and must not be freed. The cache, its generation counter and the console ring are
 * global, so SetUp and TearDown reset state around each test.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "tests/common/temp_home.h"

namespace {

// Compares whole lines, so the caller gives the full message. SetUp clears the ring, so an earlier
// test's warning can't match.
bool console_has(const char *text) {
  for (auto &line : console_ring) {
    if (strcmp(line, text) == 0) return true;
  }
  return false;
}

// One PNG to encode, the top row first. The rows must all have the same length and height must not
// be 0, because encode_png() finds the row length by dividing.
struct PngFixture {
  int width, height, depth, colour;
  std::vector<uint8_t> rows;  // packed rows as libpng wants them
  // Written as "Comment" chunks ahead of the pixel data and behind it.
  std::vector<std::string> texts_before, texts_after;
  // Makes black the transparent colour.
  bool trns = false;
  int text_compression = PNG_TEXT_COMPRESSION_NONE;  // tEXt; zTXt and iTXt by their kinds
};

std::string encode_png(const PngFixture &fx) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure by jumping back to this point.
  // ADD_FAILURE marks the test failed; an ASSERT could not be used in a function that returns a
  // value.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "fixture PNG failed";
    return out;
  }
  // The bytes are appended to out through the io pointer. The second callback is the flush, which
  // a string doesn't need.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) { ((std::string *)png_get_io_ptr(p))->append((char *)d, n); },
      [](png_structp) {});
  png_set_IHDR(png, info, fx.width, fx.height, fx.depth, fx.colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (fx.trns) {
    // No pixel of rgb_ramp() matches this key, since its blue is 7 throughout: the image gains an
    // alpha channel but stays opaque.
    png_color_16 key = {};
    key.red = key.green = key.blue = 0;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  std::vector<png_text> texts;
  // The entries point into the fixture's own strings, which outlive the encoding.
  for (const std::string &t : fx.texts_before) {
    png_text text = {};
    text.compression = fx.text_compression;
    text.key = (png_charp) "Comment";
    text.text = (png_charp)t.c_str();
    texts.push_back(text);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), (int)texts.size());
  png_write_info(png, info);
  // Taking the length from the data serves every colour type: 96 RGB pixels give 288 bytes, two
  // grey ones give 2.
  size_t row_bytes = fx.rows.size() / fx.height;
  for (int y = 0; y < fx.height; y++) png_write_row(png, (png_const_bytep)&fx.rows[y * row_bytes]);
  // png_write_end() writes the texts of the info struct it is handed, so a second struct is what
  // puts these behind the pixels.
  png_infop end = png_create_info_struct(png);
  std::vector<png_text> after;
  for (const std::string &t : fx.texts_after) {
    png_text text = {};
    text.compression = fx.text_compression;
    text.key = (png_charp) "Comment";
    text.text = (png_charp)t.c_str();
    after.push_back(text);
  }
  if (!after.empty()) png_set_text(png, end, after.data(), (int)after.size());
  png_write_end(png, end);
  png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An RGB PNG whose pixel (x, y) is (x, y, 7).
PngFixture rgb_ramp(int width, int height) {
  // A coordinate fits its byte up to 256 pixels a side. The tests stay at 100 or below, so a
  // pixel's red and green tell where in the file it came from.
  PngFixture s{width, height, 8, PNG_COLOR_TYPE_RGB, {}, {}, {}};
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      s.rows.push_back((uint8_t)x);
      s.rows.push_back((uint8_t)y);
      s.rows.push_back(7);
    }
  }
  return s;
}

class Images : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    console_clear();
  }
  void TearDown() override {
    // Cache hits ignore case, so a "@tile.png" left behind by one test could answer for
    // "@Tile.png" in another.
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  // Writes a fixture into the data folder; returns its "@" name.
  std::string fixture(const std::string &name, const std::string &bytes) {
    // Writing a name again replaces the file, which is how the failed-image test mends its bad
    // one.
    write_file(data_dir() + name, bytes);
    return "@" + name;
  }
  // Reads the stream form through a magic word, as the loaders do.
  int read_rgb(const std::string &bytes, uint8_t **pixels, int *w, int *h) {
    FileStream *s = fs_open(fixture("image", bytes).c_str(), "rb");
    EXPECT_NE(s, nullptr);
    int ok = image_read_rgb_stream(s, pixels, w, h);
    fs_close(s);
    return ok;
  }
  int read_z(const std::string &bytes, int depth, uint8_t **pixels, int *w, int *h) {
    FileStream *s = fs_open(fixture("image.z", bytes).c_str(), "rb");
    char magic[16] = {};
    // image_read_z() is handed the magic word, so the stream must already stand just behind it.
    // The width of 15 leaves room for the terminator.
    EXPECT_EQ(fs_scanf(s, "%15s", magic), 1);
    int ok = image_read_z(magic, s, pixels, w, h, depth);
    fs_close(s);
    return ok;
  }
};

// Halving rounds down and stops at 1: 5 x 3, 2 x 1, 1 x 1 is 18 pixels, or 54 bytes at depth 3. In
// 4 x 1 only the width goes on shrinking.
TEST(MipChain, OddSidesHalveDownToOne) {
  EXPECT_EQ(image_chain_bytes(5, 3, 3), (size_t)3 * (15 + 2 + 1));
  EXPECT_EQ(image_chain_bytes(1, 1, 4), (size_t)4);
  EXPECT_EQ(image_chain_bytes(4, 1, 4), (size_t)4 * (4 + 2 + 1));
}

TEST(MipChain, AlphaWeightedDownsampling) {
  struct Case {
    uint8_t alphas[4];
    int flags;
    uint8_t red, alpha;
  } cases[] = {
      {{0, 0, 0, 0}, 0, (10 + 20 + 30 + 40) / 4, 0},  // all transparent: plain average
      {{255, 0, 0, 0}, 0, 10, 63},                    // the opaque pixel's colour
      {{255, 0, 0, 0}, IMAGE_MAX_ALPHA, 10, 255},     // with max alpha
      {{255, 255, 255, 255}, 0, (10 + 20 + 30 + 40) / 4, 255},
  };
  for (const Case &c : cases) {
    // Room for four pixels and the single one made from them, which starts at byte 16.
    uint8_t chain[4 * 5] = {};
    const uint8_t reds[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; i++) {
      chain[i * 4] = reds[i];
      chain[i * 4 + 3] = c.alphas[i];
    }
    // With one opaque pixel the weighted red is 10 * 255 / 255 = 10, where a plain average would
    // give 25 and let hidden colours bleed in. Alpha is 255 / 4 = 63, unless the flag asks for the
    // largest of the four.
    image_downsample_level(chain, 2, 2, 4, c.flags);
    EXPECT_EQ(chain[16], c.red);
    EXPECT_EQ(chain[19], c.alpha);
  }
}

TEST_F(Images, Z7ResidualsAddToTheLeftNeighbour) {
  std::string file = "Z7\n2\n1\n";
  // The first pixel has no neighbour, so its residuals are its values; the second adds 1 to each
  // channel.
  const uint8_t residuals[] = {10, 20, 30, 40, 1, 1, 1, 1};
  file.append((const char *)residuals, sizeof residuals);
  uint8_t *pixels;
  int w, h;
  ASSERT_EQ(read_z(file, 4, &pixels, &w, &h), 1);
  const uint8_t expected[] = {10, 20, 30, 40, 11, 21, 31, 41};
  EXPECT_EQ(memcmp(pixels, expected, 8), 0);
  // The 1 x 1 level averages the two by alpha.
  EXPECT_EQ(pixels[8 + 3], (40 + 41) / 2);
  free(pixels);
}

TEST_F(Images, ZGradientPredictionIsClampedAndAlphaDroppedAtThreeBytes) {
  // 2 x 2: the last pixel predicts left + above - above-left, clamped.
  std::string file = "Z7 2 2\n";
  const uint8_t residuals[] = {
      200, 0, 0, 9,  // (200, 0, 0, 9)
      66,  0, 0, 0,  // left: 200 + 66 wraps to 10
      66,  0, 0, 0,  // above: 10 likewise
      5,   0, 0, 0,  // 10 + 10 - 200 clamps to 0, plus 5
  };
  file.append((const char *)residuals, sizeof residuals);
  uint8_t *pixels;
  int w, h;
  // Z7 stores four bytes a pixel, but depth 3 keeps three, so the pixels start at 0, 3, 6 and 9.
  // In the last one the prediction of -180 becomes 0 before 5 is added; unclamped, the sum would
  // wrap to 81.
  ASSERT_EQ(read_z(file, 3, &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], 200);
  EXPECT_EQ(pixels[3], 10);
  EXPECT_EQ(pixels[6], 10);
  EXPECT_EQ(pixels[9], 5);
  free(pixels);
}

// Binary samples may have the value of a blank or a '#', so skipping of blanks and comments has to
// end with the header.
TEST_F(Images, ZSeparatorIsTheOneByteAfterTheHeight) {
  uint8_t *pixels;
  int w, h;
  // A comment between width and height is fine.
  std::string good = "Z6\n2\n# made by hand\n1\n";
  good += std::string("\x05\x06\x07\x01\x01\x01", 6);
  ASSERT_EQ(read_z(good, 3, &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], 5);
  EXPECT_EQ(pixels[3], 6);
  free(pixels);
  // After the height it is pixel data: the comment's bytes decode as pixels.
  std::string late = "Z6\n2\n1\n# x\n";
  late += std::string("\x05\x06\x07\x01\x01\x01", 6);
  // Two pixels take six bytes: the four of "# x\n" and the first two of the intended data. The
  // rest is left unread.
  ASSERT_EQ(read_z(late, 3, &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], '#');
  free(pixels);
}

TEST_F(Images, PpmHeaderLimits) {
  struct Case {
    const char *header;
    int ok;
  } cases[] = {
      {"P6\n1 1\n255\n", 1},     {"P6 # comment\n1\n# more\n1 255\n", 1},
      {"P6\n1 1\n0\n", 0},    // would divide by zero
      {"P6\n1 1\n256\n", 0},  // samples would not be bytes
      {"P6\n0 1\n255\n", 0},     {"P6\n1 -1\n255\n", 0},
      {"P6\n16385 1\n255\n", 0}, {"P6\n1\n", 0},
      {"P7\n1 1\n255\n", 0},
  };
  for (const Case &c : cases) {
    uint8_t *pixels = nullptr;
    int w, h;
    // Three bytes are all the pixel data a 1 x 1 image needs, so the rows differ only in whether
    // the header is accepted. The one with a side of 16385 is just past the limit of 16384.
    std::string file = std::string(c.header) + "abc";
    EXPECT_EQ(read_rgb(file, &pixels, &w, &h), c.ok) << c.header;
    free(pixels);
  }
}

TEST_F(Images, PpmMaximum15ScalesTo255InBothForms) {
  uint8_t *pixels;
  int w, h;
  // Each sample is scaled by 255 / 15 = 17, so 5 becomes 85. The explicit length keeps the zero
  // byte, at which a plain C string would end.
  ASSERT_EQ(read_rgb(std::string("P6\n2 1\n15\n") + std::string("\x0f\x00\x05\x0f\x0f\x0f", 6), &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 0);
  EXPECT_EQ(pixels[2], 85);
  free(pixels);
  ASSERT_EQ(read_rgb("P3\n1 1\n15\n# a comment\n15 0 5\n", &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[2], 85);
  free(pixels);
}

TEST_F(Images, ShortBinaryPpmIsBlackNotGarbage) {
  uint8_t *pixels;
  int w, h;
  // Four RGB pixels need twelve bytes and only one is there. So small a shortage is accepted, and
  // the other eleven must be filled, not left as the allocation had them.
  ASSERT_EQ(read_rgb("P6\n2 2\n255\n\x10", &pixels, &w, &h), 1);
  EXPECT_EQ(pixels[0], 0x10);
  for (int i = 1; i < 12; i++) EXPECT_EQ(pixels[i], 0) << i;
  free(pixels);
}

TEST_F(Images, PgmBinaryAndText) {
  // The length counts 11 header bytes and two samples. The result has one byte per pixel, so
  // grey[1] is the second pixel.
  FileStream *s = fs_open(fixture("a.pgm", std::string("P5\n2 1\n255\n\x01\xff", 13)).c_str(), "rb");
  uint8_t *grey;
  int w, h;
  ASSERT_EQ(image_read_pgm(s, &grey, &w, &h), 1);
  fs_close(s);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(grey[0], 1);
  EXPECT_EQ(grey[1], 255);
  free(grey);
  // A maximum of 0 is refused here too, as it would be the divisor in the scaling.
  s = fs_open(fixture("b.pgm", "P2 1 1 0 7").c_str(), "rb");
  EXPECT_EQ(image_read_pgm(s, &grey, &w, &h), 0);
  fs_close(s);
}

TEST_F(Images, PngWithTrnsGetsAlpha) {
  PngFixture fx = rgb_ramp(4, 4);
  fx.trns = true;
  std::string name = fixture("t.png", encode_png(fx));
  uint8_t *pixels;
  int w, h, d;
  char *text;
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, &text), 1);
  // The depth reported is bytes per pixel: the transparency chunk turns three into four.
  EXPECT_EQ(d, 4);
  // Pixel (0, 0) is (0, 0, 7): not the key colour, so opaque.
  EXPECT_EQ(pixels[3], 255);
  // A file without text gives null, not an empty string, so a caller has to test for it.
  EXPECT_EQ(text, nullptr);
  free(pixels);
  // Without the chunk: three bytes.
  name = fixture("u.png", encode_png(rgb_ramp(4, 4)));
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, &text), 1);
  EXPECT_EQ(d, 3);
  free(pixels);
}

TEST_F(Images, PngTextBeforeAndAfterThenTheInfoFile) {
  // Every kind of text chunk carries its text: plain, compressed and
  // international (whose length libpng keeps elsewhere).
  for (int kind :
       {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt, PNG_ITXT_COMPRESSION_NONE, PNG_ITXT_COMPRESSION_zTXt}) {
    PngFixture fx = rgb_ramp(2, 2);
    fx.texts_before = {"one "};
    fx.texts_after = {"two "};
    fx.text_compression = kind;
    std::string name = fixture("x.png", encode_png(fx));
    // The side file's name is the image's full name plus ".info". The texts are joined in file
    // order with nothing between them, so the blanks in the result are the fixture's own. The
    // joined string is the caller's to free.
    write_file(data_dir() + "x.png.info", "[compress]");
    uint8_t *pixels;
    int w, h, d;
    char *text;
    ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, &text), 1) << kind;
    ASSERT_NE(text, nullptr) << kind;
    EXPECT_STREQ(text, "one two [compress]") << kind;
    free(text);
    free(pixels);
  }
}

TEST_F(Images, CustomMipsComeFromTheFilesOwnLevels) {
  // Two thirds of the 96 rows are level 0; the last 32 hold the smaller levels. The ramp makes the
  // first pixel of a level show the place it was cut from.
  PngFixture fx = rgb_ramp(96, 96);
  fx.texts_before = {"[mip_custom]"};
  std::string name = fixture("c.png", encode_png(fx));
  uint8_t *pixels;
  int w, h, d;
  // The caller may pass null for the text; the marker is still obeyed.
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, nullptr), 1);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  // Level 1 (48 x 32) is the rectangle at (0, 64); level 2 (24 x 16) at (48, 64).
  const uint8_t *level1 = pixels + 96 * 64 * 3;
  EXPECT_EQ(level1[0], 0);
  EXPECT_EQ(level1[1], 64);
  const uint8_t *level2 = level1 + 48 * 32 * 3;
  EXPECT_EQ(level2[0], 48);
  EXPECT_EQ(level2[1], 64);
  // Level 3 (12 x 8) lies directly below level 2, at row 64 + 16 = 80.
  const uint8_t *level3 = level2 + 24 * 16 * 3;
  EXPECT_EQ(level3[0], 48);
  EXPECT_EQ(level3[1], 80);
  free(pixels);
}

TEST_F(Images, InvalidCustomMipHeightWarnsAndStillFillsEveryLevel) {
  // Unlike 96, 100 rows don't divide by three, so the marker can't be followed. All of them stay
  // in level 0, and the levels below are computed.
  PngFixture fx = rgb_ramp(96, 100);
  fx.texts_before = {"[mip_custom]"};
  std::string name = fixture("bad.png", encode_png(fx));
  uint8_t *pixels;
  int w, h, d;
  ASSERT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, nullptr), 1);
  EXPECT_EQ(h, 100);
  EXPECT_TRUE(console_has("Warning: Invalid height for custom MIP map in '@bad.png'"));
  // Level 1 is the ordinary average of level 0: pixel (0, 0) from x 0..1, y 0..1.
  const uint8_t *level1 = pixels + 96 * 100 * 3;
  // The average rounds down: (0 + 1 + 0 + 1) / 4 is 0.
  EXPECT_EQ(level1[0], 0);
  EXPECT_EQ(level1[1], 0);
  EXPECT_EQ(level1[3], 2);  // pixel (1, 0): x 2..3
  free(pixels);
}

TEST_F(Images, Gray16HeightsRoundTripAndEightBitWidens) {
  // PNG stores 16-bit samples high byte first. A missing swap on one side would show, for instance
  // as 256 in place of 1, while 257 looks the same either way.
  const uint16_t samples[6] = {0, 1, 257, 40000, 65535, 12345};
  ASSERT_EQ(image_write_png_gray16("@h.png", samples, 3, 2), 1);
  uint16_t *back;
  int w, h;
  ASSERT_EQ(image_read_png_gray16("@h.png", &back, &w, &h), 1);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(memcmp(back, samples, sizeof samples), 0);
  free(back);
  // An 8-bit value is multiplied by 257, which repeats the byte in both halves, so that 255
  // reaches the full 65535.
  PngFixture grey{2, 1, 8, PNG_COLOR_TYPE_GRAY, {1, 200}, {}, {}};
  std::string name = fixture("g8.png", encode_png(grey));
  ASSERT_EQ(image_read_png_gray16(name.c_str(), &back, &w, &h), 1);
  EXPECT_EQ(back[0], 257);
  EXPECT_EQ(back[1], 200 * 257);
  free(back);
}

TEST_F(Images, TruncatedOrForeignPngIsRefusedCleanly) {
  std::string whole = encode_png(rgb_ramp(16, 16));
  // A file cut in half, the bare 8-byte PNG signature, another format under a PNG name, and an
  // empty file.
  struct Case {
    std::string bytes;
  } cases[] = {{whole.substr(0, whole.size() / 2)}, {whole.substr(0, 8)}, {"P6\n1 1\n255\nabc"}, {""}};
  for (const Case &c : cases) {
    std::string name = fixture("broken.png", c.bytes);
    uint8_t *pixels = nullptr;
    int w, h, d;
    char *text = nullptr;
    EXPECT_EQ(image_read_png(name.c_str(), &pixels, &w, &h, &d, &text), 0);
    uint16_t *samples = nullptr;
    EXPECT_EQ(image_read_png_gray16(name.c_str(), &samples, &w, &h), 0);
  }
  // The null outputs can be passed because a file that doesn't open is refused before anything is
  // stored.
  EXPECT_EQ(image_read_png("@missing.png", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(Images, RgbPngWriterStoresTheBufferBottomRowFirst) {
  // This is the row order glReadPixels delivers. A PNG starts at the top, so reading the file back
  // gives 4 first.
  const uint8_t rows[2 * 3] = {1, 2, 3, 4, 5, 6};  // bottom row, then top row
  ASSERT_EQ(image_write_png_rgb("@shot.png", rows, 1, 2), 1);
  uint8_t *pixels;
  int w, h, d;
  ASSERT_EQ(image_read_png("@shot.png", &pixels, &w, &h, &d, nullptr), 1);
  EXPECT_EQ(pixels[0], 4);
  EXPECT_EQ(pixels[3], 1);
  free(pixels);
}

TEST_F(Images, ImageCacheWidensResamplesAndNamesItsImages) {
  std::string name = fixture("tile.png", encode_png(rgb_ramp(3, 5)));
  uint8_t *pixels, *again;
  int w, h;
  // The cache serves RGBA with sides that are powers of two, here rounded up from 3 x 5 to 4 x 8.
  // The source has no alpha, so it is filled with 255.
  ASSERT_EQ(image_load(name.c_str(), &pixels, &w, &h), 1);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(pixels[3], 255);
  ASSERT_EQ(image_load(name.c_str(), &again, &w, &h), 1);
  // The same address shows that the second load came from the cache and that both callers share
  // one buffer.
  EXPECT_EQ(again, pixels);
  EXPECT_STREQ(image_name(pixels), name.c_str());
  EXPECT_EQ(image_load("@nothing.png", &again, &w, &h), 0);
  // No context: textures are never made.
  EXPECT_EQ(texture_load(name.c_str()), 0);
}

TEST_F(Images, CachedImagesKeepTheirGenerationOrGoWithAPurge) {
  std::string start = fixture("start.png", encode_png(rgb_ramp(2, 2)));
  std::string kept = fixture("kept.png", encode_png(rgb_ramp(2, 2)));
  std::string dropped = fixture("dropped.png", encode_png(rgb_ramp(2, 2)));
  uint8_t *pixels;
  int w, h;
  ASSERT_EQ(image_load(start.c_str(), &pixels, &w, &h), 1);  // generation 0: permanent
  texture_generation = 1;
  ASSERT_EQ(image_load(kept.c_str(), &pixels, &w, &h), 1);
  ASSERT_EQ(image_load(dropped.c_str(), &pixels, &w, &h), 1);
  // Kept as a key for image_name(), which gives null once the cache no longer holds an image at
  // that address.
  uint8_t *dropped_pixels = pixels;
  // The next session uses the start-up image and one of the two again.
  texture_generation = 2;
  // Use renews an entry: kept moves from generation 1 to 2, while dropped stays at 1 and so goes
  // with the purge.
  ASSERT_EQ(image_load(start.c_str(), &pixels, &w, &h), 1);
  ASSERT_EQ(image_load(kept.c_str(), &pixels, &w, &h), 1);
  uint8_t *kept_pixels = pixels;
  textures_purge();
  EXPECT_STREQ(image_name(kept_pixels), kept.c_str());
  EXPECT_EQ(image_name(dropped_pixels), nullptr);
  // Another session that uses nothing keeps only the start-up image.
  texture_generation = 3;
  textures_purge();
  EXPECT_EQ(image_name(kept_pixels), nullptr);
  ASSERT_EQ(image_load(start.c_str(), &pixels, &w, &h), 1);
  EXPECT_STREQ(image_name(pixels), start.c_str());
}

}  // namespace

namespace {

// The levels the file itself gives survive the cache when level 0 needs no
// resampling: a decal composited from them keeps its own mip map.
TEST_F(Images, ImageCacheKeepsTheLevelsTheFileMade) {
  // Six rows make a 4 x 4 level 0 with the 2 x 2 level 1 below it, at row 4. Both sides are
  // already powers of two, so nothing is resampled. Averaging level 0 anew would give a green of 0
  // instead of 4.
  PngFixture custom = rgb_ramp(4, 6);
  custom.texts_before = {"[mip_custom]"};
  // One opaque pixel among transparent ones: the marker keeps level 1 at alpha 255, where
  // rebuilding the level without it would give 63.
  PngFixture max_alpha{
      2, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"[mip_max_alpha]"},
      {}};
  struct Case {
    const char *name;
    PngFixture fixture;
    int width, height;
    size_t level1;        // offset of level 1 in the RGBA chain
    uint8_t expected[4];  // its first pixel
  } cases[] = {
      // Level 1 is the file's rectangle at (0, 4), not the average of (0..1, 0..1).
      {"custom.png", custom, 4, 4, 4 * 4 * 4, {0, 4, 7, 255}},
      {"max-alpha.png", max_alpha, 2, 2, 2 * 2 * 4, {10, 20, 30, 255}},
  };
  for (const Case &c : cases) {
    std::string name = fixture(c.name, encode_png(c.fixture));
    uint8_t *pixels;
    int w, h;
    ASSERT_EQ(image_load(name.c_str(), &pixels, &w, &h), 1) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    for (int k = 0; k < 4; k++) EXPECT_EQ(pixels[c.level1 + k], c.expected[k]) << c.name << " channel " << k;
  }
}

TEST_F(Images, ImageCacheHitsIgnoringCaseWithAWarning) {
  std::string name = fixture("Tile.png", encode_png(rgb_ramp(2, 2)));
  uint8_t *pixels, *again;
  int w, h;
  ASSERT_EQ(image_load(name.c_str(), &pixels, &w, &h), 1);
  // Where file names are case-sensitive no such file exists, so only the cached entry can answer.
  ASSERT_EQ(image_load("@TILE.png", &again, &w, &h), 1);
  EXPECT_EQ(again, pixels);
  EXPECT_TRUE(console_has("Warning: case mismatch on '@TILE.png'"));
}

// A bad file named by a hundred billboards is read once; the next session
// tries it again, in case it was mended.
TEST_F(Images, AFailedImageIsRememberedForTheGeneration) {
  // The header promises 48 million bytes and one follows, far more than the reader lets a file
  // fall short.
  std::string name = fixture("bad.ppm", "P6\n4000 4000\n255\n\x01");
  uint8_t *pixels;
  int w, h;
  texture_generation = 1;
  EXPECT_EQ(image_load(name.c_str(), &pixels, &w, &h), 0);
  EXPECT_TRUE(console_has("Can't read texture \"@bad.ppm\""));
  // The file is good from here on, yet the next load must still fail, since within a generation
  // the remembered failure answers without a new read. That a PNG later loads under a .ppm name
  // shows that the content decides the format.
  fixture("bad.ppm", encode_png(rgb_ramp(2, 2)));
  EXPECT_EQ(image_load(name.c_str(), &pixels, &w, &h), 0);
  texture_generation = 2;
  EXPECT_EQ(image_load(name.c_str(), &pixels, &w, &h), 1);
  // The entry made by the retry belongs to generation 2, so the purge must leave it alone.
  textures_purge();
  EXPECT_STREQ(image_name(pixels), name.c_str());
}

}  // namespace
