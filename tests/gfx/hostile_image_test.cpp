// Image files made to cost far more than they hold: tiny files that claim
// huge sides, chunks that claim a gigabyte, samples beyond the maximum. Each
// is refused, or read at a cost bounded by what it holds.
#include <gtest/gtest.h>
#include <zlib.h>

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

std::string be32(uint32_t v) { return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }

// One PNG chunk; a claimed length other than the data's makes a lying one.
std::string chunk(const char *type, const std::string &data, long claimed = -1) {
  std::string body = std::string(type, 4) + data;
  uLong crc = crc32(0, (const Bytef *)body.data(), (uInt)body.size());
  return be32(claimed < 0 ? (uint32_t)data.size() : (uint32_t)claimed) + body + be32((uint32_t)crc);
}

std::string png_head(uint32_t width, uint32_t height, int colour = 2) {
  std::string ihdr = be32(width) + be32(height) + std::string{8, (char)colour, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
}

// The pixel data of a width x height 8-bit RGB image, all zero, deflated.
std::string idat(int width, int height) {
  std::string raw((size_t)(width * 3 + 1) * height, '\0');
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress((Bytef *)&out[0], &size, (const Bytef *)raw.data(), raw.size());
  out.resize(size);
  return chunk("IDAT", out);
}

std::string text_chunk(const std::string &text) { return chunk("tEXt", std::string("Comment\0", 8) + text); }

// A zTXt whose text inflates to many times its size.
std::string ztxt_bomb(size_t inflated) {
  std::string raw(inflated, 'x');
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress((Bytef *)&packed[0], &size, (const Bytef *)raw.data(), raw.size());
  packed.resize(size);
  return chunk("zTXt", std::string("Comment\0\0", 9) + packed);
}

const std::string kEnd = chunk("IEND", "");

enum Reader { RGB_STREAM, PGM, Z_AT_3, Z_AT_4, PNG, PNG_GRAY16 };

class HostileImages : public TempHome {
 protected:
  void TearDown() override {
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  // Reads the file with one reader; the chain is freed, its size kept.
  int read(Reader reader, const std::string &bytes, int *w, int *h, std::string *text = nullptr) {
    write_file(data_dir() + "hostile", bytes);
    uint8_t *pixels = nullptr;
    int ok = 0, d;
    if (reader == PNG) {
      char *t = nullptr;
      ok = image_read_png("@hostile", &pixels, w, h, &d, &t);
      if (text && t) *text = t;
      free(t);
    } else if (reader == PNG_GRAY16) {
      uint16_t *samples = nullptr;
      ok = image_read_png_gray16("@hostile", &samples, w, h);
      free(samples);
    } else {
      FileStream *s = fs_open("@hostile", "rb");
      EXPECT_NE(s, nullptr);
      char magic[16] = {};
      if (reader == RGB_STREAM) {
        ok = image_read_rgb_stream(s, &pixels, w, h);
      } else if (reader == PGM) {
        ok = image_read_pgm(s, &pixels, w, h);
      } else {
        EXPECT_EQ(fs_scanf(s, "%15s", magic), 1);
        ok = image_read_z(magic, s, &pixels, w, h, reader == Z_AT_3 ? 3 : 4);
      }
      fs_close(s);
    }
    free(pixels);
    return ok;
  }
};

TEST_F(HostileImages, TinyFilesClaimingHugeSidesAreRefused) {
  // 8000 x 8000 is within every side and pixel limit: only the missing data
  // can refuse it, and it must, before decoding a quarter of a billion bytes.
  struct Case {
    const char *what;
    Reader reader;
    std::string bytes;
  } cases[] = {
      {"binary PPM", RGB_STREAM, "P6\n8000 8000\n255\n\x01\x02\x03"},
      {"text PPM", RGB_STREAM, "P3\n8000 8000\n255\n1 2 3\n"},
      {"text PPM with a word", RGB_STREAM, "P3\n8000 8000\n255\n1 2 x 4\n"},
      {"binary PGM", PGM, "P5\n8000 8000\n255\n\x01"},
      {"text PGM", PGM, "P2\n8000 8000\n255\n7\n"},
      {"Z6", Z_AT_3, "Z6\n8000\n8000\n\x01\x02\x03"},
      {"Z7 in the RGB stream", RGB_STREAM, "Z7\n8000\n8000\n\x01\x02\x03\x04"},
      {"Z7", Z_AT_4, "Z7\n8000\n8000\n\x01\x02\x03\x04"},
      {"Z7 beyond the pixel limit", Z_AT_4, "Z7 16384 16384\n"},
      {"PNG header alone", PNG, png_head(8000, 8000)},
      {"PNG beyond the pixel limit", PNG, png_head(16384, 16384) + idat(1, 1) + kEnd},
      {"PNG beyond the side limit", PNG, png_head(16385, 1) + idat(1, 1) + kEnd},
      {"PNG with a short IDAT", PNG, png_head(8000, 8000) + idat(2, 2) + kEnd},
      {"grey PNG header alone", PNG_GRAY16, png_head(8000, 8000, 0)},
      {"grey PNG beyond the pixel limit", PNG_GRAY16, png_head(16384, 16384, 0) + kEnd},
  };
  for (const Case &c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(read(c.reader, c.bytes, &w, &h), 0) << c.what;
  }
}

TEST_F(HostileImages, ShortByLessThanTheSlackStillReads) {
  // A file cut a little short keeps loading, its missing tail as the filler.
  std::string rows(IMAGE_SHORT_SLACK / 2, '\x10');
  struct Case {
    const char *what;
    Reader reader;
    std::string bytes;
    int ok;
  } cases[] = {
      {"binary PPM", RGB_STREAM, "P6\n128 128\n255\n" + rows, 1},
      {"binary PPM beyond the slack", RGB_STREAM, "P6\n256 256\n255\n" + rows, 0},
      {"Z7", Z_AT_4, "Z7\n64\n256\n" + rows, 1},
      {"Z7 beyond the slack", Z_AT_4, "Z7\n256\n256\n" + rows, 0},
      {"binary PGM", PGM, "P5\n256 256\n255\n" + rows, 1},
  };
  for (const Case &c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(read(c.reader, c.bytes, &w, &h), c.ok) << c.what;
  }
}

TEST_F(HostileImages, HugeChunksAreRefusedAndCountlessOnesSkipped) {
  const std::string image = png_head(2, 2) + idat(2, 2);
  std::string many;
  for (int i = 0; i < 5000; i++) many += text_chunk("x");
  struct Case {
    const char *what;
    std::string bytes;
    int ok;
    size_t most_text;  // bytes of chunk text that may reach the caller
  } cases[] = {
      // A gigabyte claimed, a few bytes there: refused without the allocation.
      {"text chunk claiming a gigabyte", image + chunk("tEXt", "Comment", 1u << 30), 0, 0},
      {"iTXt claiming a gigabyte", png_head(2, 2) + chunk("iTXt", "Comment", 0x7ffffff0) + idat(2, 2) + kEnd, 0, 0},
      {"sPLT claiming a gigabyte", png_head(2, 2) + chunk("sPLT", "p", 0x40000000) + kEnd, 0, 0},
      {"a real text chunk of two megabytes", image + text_chunk(std::string(2u << 20, 'y')) + kEnd, 0, 0},
      // Chunks that are only too many, or texts too long for keys: the image
      // still loads.
      {"text that inflates to four megabytes", image + ztxt_bomb(4u << 20) + kEnd, 1, 0},
      {"five thousand text chunks", image + many + kEnd, 1, 128},
      {"one text chunk over the limit", image + text_chunk(std::string(IMAGE_TEXT_MAX + 1, 'y')) + kEnd, 1, 0},
  };
  for (const Case &c : cases) {
    int w = 0, h = 0;
    std::string text;
    EXPECT_EQ(read(PNG, c.bytes, &w, &h, &text), c.ok) << c.what;
    EXPECT_LE(text.size(), c.most_text) << c.what;
  }
  // The side file is read no further than the text limit.
  write_file(data_dir() + "hostile.info", std::string(IMAGE_TEXT_MAX * 4, 'z'));
  int w, h;
  std::string text;
  ASSERT_EQ(read(PNG, image + kEnd, &w, &h, &text), 1);
  EXPECT_LE(text.size(), (size_t)IMAGE_TEXT_MAX + 4096);
  EXPECT_GE(text.size(), (size_t)IMAGE_TEXT_MAX);
}

TEST_F(HostileImages, SamplesAboveTheMaximumClampBeforeScaling) {
  // 2147483647 x 255 overflows an int: the sample is clamped to 15 first.
  struct Case {
    const char *what;
    Reader reader;
    const char *bytes;
    int first;
  } cases[] = {
      {"text PPM", RGB_STREAM, "P3\n1 1\n15\n2147483647 7 -2147483647\n", 255},
      {"text PGM", PGM, "P2\n1 1\n15\n2147483647\n", 255},
      {"binary PPM", RGB_STREAM, "P6\n1 1\n15\n\xff\x07\x00", 255},
      {"binary PGM", PGM, "P5\n1 1\n15\n\xff", 255},
      {"text PPM at the maximum", RGB_STREAM, "P3\n1 1\n15\n15 0 0\n", 255},
  };
  for (const Case &c : cases) {
    write_file(data_dir() + "hostile", c.bytes);
    FileStream *s = fs_open("@hostile", "rb");
    ASSERT_NE(s, nullptr);
    uint8_t *pixels = nullptr;
    int w, h;
    int ok = c.reader == PGM ? image_read_pgm(s, &pixels, &w, &h) : image_read_rgb_stream(s, &pixels, &w, &h);
    fs_close(s);
    ASSERT_EQ(ok, 1) << c.what;
    EXPECT_EQ(pixels[0], c.first) << c.what;
    if (c.reader == RGB_STREAM && strncmp(c.bytes, "P3", 2) == 0) {
      EXPECT_EQ(pixels[2], 0) << c.what;
    }
    free(pixels);
  }
}

// A gzip form inflates to a full image: its data is all there, so only the
// texture manager's own limit can refuse it.
TEST_F(HostileImages, CompressedFormsInflateOnlyToWhatTheCacheServes) {
  struct Case {
    const char *what;
    std::string header;
    size_t data;
    int ok;
  } cases[] = {
      {"Z6 that inflates past the limit", "Z6\n4097\n4096\n", (size_t)4097 * 4096 * 3, 0},
      {"PPM that resamples past the limit", "P6\n2049\n4097\n255\n", (size_t)2049 * 4097 * 3, 0},
      {"PPM within the limit", "P6\n1024\n512\n255\n", (size_t)1024 * 512 * 3, 1},
  };
  for (const Case &c : cases) {
    std::string name = std::string("bomb") + std::to_string(&c - cases);
    write_file(data_dir() + name + ".gz", gzip_bytes(c.header + std::string(c.data, '\0')));
    uint8_t *pixels;
    int w, h;
    EXPECT_EQ(image_load(("@" + name).c_str(), &pixels, &w, &h), c.ok) << c.what;
  }
}

}  // namespace
