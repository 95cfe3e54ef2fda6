/*
 * Packs raw 8-bit pixels, row after row without padding, into PPM or PNG bytes returned in a
 * string. The PNG functions share encode_png() and differ in colour type and bytes per pixel.
 */
#include "tools/dvdata/track_art.h"

#include <png.h>

std::string art_ppm(const std::vector<uint8_t> &rgb, int width, int height) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.append(reinterpret_cast<const char *>(rgb.data()), rgb.size());
  return out;
}

std::string art_plain_ppm(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb((size_t)width * height * 3);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // An image one or two pixels wide or high is all border. Halving rounds down, so 255 becomes
      // 127.
      bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      uint8_t *p = &rgb[((size_t)y * width + x) * 3];
      p[0] = border ? r / 2 : r;
      p[1] = border ? g / 2 : g;
      p[2] = border ? b / 2 : b;
    }
  }
  return art_ppm(rgb, width, height);
}

namespace {

// Here depth is the number of bytes per pixel, used to step from row to row; the bits per channel
// are fixed at 8.
std::string encode_png(const std::vector<uint8_t> &pixels, int width, int height, int colour_type, int depth) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, and the caller then gets an empty string instead
  // of a partial image.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<char *>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(height);
  // The rows point straight into pixels, which must hold width * height * depth bytes.
  for (int y = 0; y < height; y++) rows[y] = const_cast<png_bytep>(&pixels[(size_t)y * width * depth]);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string art_png_rgb(const std::vector<uint8_t> &rgb, int width, int height) {
  return encode_png(rgb, width, height, PNG_COLOR_TYPE_RGB, 3);
}

std::string art_png_rgba(const std::vector<uint8_t> &rgba, int width, int height) {
  return encode_png(rgba, width, height, PNG_COLOR_TYPE_RGB_ALPHA, 4);
}
