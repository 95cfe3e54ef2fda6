// PNG reading and writing through libpng over the file layer's streams, with
// the text chunks and ".info" side files other loaders search for keys.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/image.h"

namespace {

void write_to_stream(png_structp png, png_bytep data, png_size_t length) {
  FileStream *stream = (FileStream *)png_get_io_ptr(png);
  while (length > 0) {
    int piece = length > (1u << 30) ? (1 << 30) : (int)length;
    if (fs_write(stream, data, piece) != piece) png_error(png, "write failed");
    data += piece;
    length -= (png_size_t)piece;
  }
}

void flush_stream(png_structp png) { fs_flush((FileStream *)png_get_io_ptr(png)); }

void write_to_memory(png_structp png, png_bytep data, png_size_t length) {
  ((std::string *)png_get_io_ptr(png))->append((const char *)data, length);
}

void flush_memory(png_structp) {}

// Everything a read holds, kept outside the function that sets the jump
// point so that a libpng error can release it.
struct PngRead {
  FileStream *stream;
  png_structp png;
  png_infop info;
  png_infop end_info;
  png_bytep *rows;
  uint8_t *pixels;
  int width;
  int height;
  int bytes_per_pixel;
  int bit_depth;
  size_t max_pixels;
  std::string *text;
  uint64_t chunk_left;  // bytes of the current chunk still to come
  uint8_t chunk_header[8];
  int header_have;
};

// Ancillary chunks libpng keeps (text, palettes and the like): more are
// skipped, so a file of countless empty chunks costs only its reading.
constexpr png_uint_32 kChunkCacheMax = 128;
// The largest ancillary chunk read, and the most compressed text is inflated
// to. libpng clears a buffer of the length a chunk claims before it reads
// one, so a larger claim refuses the file before libpng sees it.
constexpr uint32_t kChunkMax = 1u << 20;

// Follows the chunk layout of the bytes handed to libpng after the
// signature, and refuses an ancillary chunk longer than kChunkMax.
void check_chunks(png_structp png, PngRead *r, const uint8_t *data, size_t length) {
  while (length > 0) {
    if (r->chunk_left > 0) {
      size_t take = length < r->chunk_left ? length : (size_t)r->chunk_left;
      r->chunk_left -= take;
      data += take;
      length -= take;
      continue;
    }
    r->chunk_header[r->header_have++] = *data++;
    length--;
    if (r->header_have < 8) continue;
    r->header_have = 0;
    const uint8_t *h = r->chunk_header;
    uint32_t size = (uint32_t)h[0] << 24 | (uint32_t)h[1] << 16 | (uint32_t)h[2] << 8 | h[3];
    bool ancillary = (h[4] & 0x20) != 0;
    if (ancillary && size > kChunkMax) png_error(png, "ancillary chunk too large");
    r->chunk_left = (uint64_t)size + 4;  // its data and CRC
  }
}

void read_from_stream(png_structp png, png_bytep data, png_size_t length) {
  PngRead *r = (PngRead *)png_get_io_ptr(png);
  while (length > 0) {
    int piece = length > (1u << 30) ? (1 << 30) : (int)length;
    int got = fs_read(r->stream, data, piece);
    if (got <= 0) png_error(png, "unexpected end of file");
    check_chunks(png, r, data, (size_t)got);
    data += got;
    length -= (png_size_t)got;
  }
}

void release(PngRead *r) {
  if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, r->end_info ? &r->end_info : nullptr);
  if (r->stream) fs_close(r->stream);
  free(r->rows);
  free(r->pixels);
  r->stream = nullptr;
  r->rows = nullptr;
  r->pixels = nullptr;
}

// Opens the file, checks the signature and sets libpng up; 0 when it is not
// a PNG (the stream is then closed).
bool png_begin(PngRead *r, const char *path) {
  r->stream = fs_open(path, "rb");
  if (!r->stream) return false;
  png_byte signature[8];
  if (fs_read(r->stream, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!r->png) return false;
  png_set_user_limits(r->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  png_set_chunk_cache_max(r->png, kChunkCacheMax);
  png_set_chunk_malloc_max(r->png, kChunkMax);
  r->info = png_create_info_struct(r->png);
  r->end_info = png_create_info_struct(r->png);
  return r->info && r->end_info;
}

void collect_text(PngRead *r, png_infop info) {
  png_textp texts;
  int count = 0;
  if (png_get_text(r->png, info, &texts, &count) > 0) {
    for (int i = 0; i < count; i++) {
      // libpng leaves text_length at 0 for iTXt chunks, whose length is
      // itxt_length; the text is terminated either way.
      // A text longer than any key list is left out.
      if (texts[i].text && strnlen(texts[i].text, IMAGE_TEXT_MAX + 1) <= IMAGE_TEXT_MAX) {
        r->text->append(texts[i].text);
      }
    }
  }
}

bool read_rgb(PngRead *r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, read_from_stream);
  png_set_sig_bytes(r->png, 8);
  png_read_info(r->png, r->info);
  png_uint_32 w, h;
  int depth, colour, interlace;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if ((size_t)w * (size_t)h > r->max_pixels) png_error(r->png, "too many pixels");
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r->png, r->info, PNG_INFO_tRNS);
  r->bytes_per_pixel = alpha ? 4 : 3;
  r->width = (int)w;
  r->height = (int)h;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
  if (png_get_valid(r->png, r->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r->png);
  if (depth == 16) png_set_strip_16(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r->png);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  if (png_get_rowbytes(r->png, r->info) != (size_t)r->width * (size_t)r->bytes_per_pixel) {
    png_error(r->png, "unexpected row layout");
  }
  r->pixels = image_chain_alloc(r->width, r->height, r->bytes_per_pixel);
  r->rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)r->height);
  for (int y = 0; y < r->height; y++) {
    r->rows[y] = r->pixels + (size_t)y * (size_t)r->width * (size_t)r->bytes_per_pixel;
  }
  png_read_image(r->png, r->rows);
  png_read_end(r->png, r->end_info);
  collect_text(r, r->info);
  collect_text(r, r->end_info);
  return true;
}

bool read_gray16(PngRead *r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, r, read_from_stream);
  png_set_sig_bytes(r->png, 8);
  png_read_info(r->png, r->info);
  png_uint_32 w, h;
  int depth, colour, interlace;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if ((size_t)w * (size_t)h > r->max_pixels) png_error(r->png, "too many pixels");
  r->width = (int)w;
  r->height = (int)h;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
  if (depth == 16) png_set_swap(r->png);
  if (colour & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(r->png);
  if (colour & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(r->png, 1, -1, -1);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  r->bit_depth = png_get_bit_depth(r->png, r->info);
  size_t row_bytes = (size_t)r->width * 2;
  if (png_get_rowbytes(r->png, r->info) != (r->bit_depth == 16 ? row_bytes : row_bytes / 2)) {
    png_error(r->png, "unexpected row layout");
  }
  r->pixels = (uint8_t *)xmalloc(row_bytes * (size_t)r->height);
  r->rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)r->height);
  for (int y = 0; y < r->height; y++) r->rows[y] = r->pixels + (size_t)y * row_bytes;
  png_read_image(r->png, r->rows);
  png_read_end(r->png, r->end_info);
  return true;
}

// Level by level from the rectangles a custom mip map lays out below and
// beside level 0. 0 when a rectangle would leave the image.
bool copy_custom_levels(uint8_t *chain, const uint8_t *image, int width, int height, int level0_height, int d) {
  int x = 0, y = 0, w = width, h = level0_height;
  uint8_t *out = chain;
  for (;;) {
    if (x + w > width || y + h > height) return false;
    for (int row = 0; row < h; row++) {
      memcpy(out + (size_t)row * w * d, image + ((size_t)(y + row) * width + x) * d, (size_t)w * d);
    }
    out += (size_t)w * h * d;
    if (w == 1 && h == 1) return true;
    if (y + h < height) {
      y += h;
    } else {
      x += w;
    }
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

bool write_png(png_voidp sink, png_rw_ptr write, png_flush_ptr flush, const uint8_t *pixels, int width, int height,
               bool gray16) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_bytep *rows = (png_bytep *)xmalloc(sizeof(png_bytep) * (size_t)(height > 0 ? height : 1));
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_set_write_fn(png, sink, write, flush);
    size_t row_bytes = (size_t)width * (gray16 ? 2 : 3);
    for (int y = 0; y < height; y++) {
      // Screenshots come from OpenGL bottom row first.
      int source = gray16 ? y : height - 1 - y;
      rows[y] = (png_bytep)(pixels + (size_t)source * row_bytes);
    }
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, gray16 ? 16 : 8,
                 gray16 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, gray16 ? PNG_TRANSFORM_SWAP_ENDIAN : PNG_TRANSFORM_IDENTITY, nullptr);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  free(rows);
  return ok;
}

}  // namespace

int image_read_png(const char *path, uint8_t **pixels, int *width, int *height, int *bytes_per_pixel, char **text,
                   size_t max_pixels) {
  std::string collected;
  PngRead r = {};
  r.text = &collected;
  r.max_pixels = max_pixels;
  if (!png_begin(&r, path) || !read_rgb(&r)) {
    release(&r);
    return 0;
  }
  free(r.rows);
  r.rows = nullptr;
  png_destroy_read_struct(&r.png, &r.info, &r.end_info);
  fs_close(r.stream);
  r.stream = nullptr;

  std::string side_name = std::string(path) + ".info";
  if (FileStream *side = fs_open(side_name.c_str(), "rb")) {
    // Keys fit in a few lines; a side file is never read past the limit.
    char buffer[4096];
    int got;
    for (size_t taken = 0; taken < IMAGE_TEXT_MAX && (got = fs_read(side, buffer, sizeof buffer)) > 0;
         taken += (size_t)got) {
      collected.append(buffer, (size_t)got);
    }
    fs_close(side);
  }
  int flags = collected.find("[mip_max_alpha]") != std::string::npos ? IMAGE_MAX_ALPHA : 0;
  uint8_t *chain = r.pixels;
  int w = r.width, h = r.height, d = r.bytes_per_pixel;
  bool built = false;
  if (collected.find("[mip_custom]") != std::string::npos) {
    if ((2 * h) % 3 == 0) {
      int level0_height = 2 * h / 3;
      uint8_t *custom = image_chain_alloc(w, level0_height, d);
      if (copy_custom_levels(custom, chain, w, h, level0_height, d)) {
        free(chain);
        chain = custom;
        h = level0_height;
        built = true;
      } else {
        free(custom);
      }
    } else {
      console_messagef("Warning: Invalid height for custom MIP map in '%.950s'", path);
    }
  }
  // An unusable custom layout still gets ordinary levels, never unset memory.
  if (!built) image_build_mips(chain, w, h, d, flags);
  *pixels = chain;
  *width = w;
  *height = h;
  *bytes_per_pixel = d;
  if (text) {
    *text = collected.empty() ? nullptr : xstrdup(collected.c_str());
  }
  return 1;
}

int image_read_png_rgba(const char *path, uint8_t **pixels, int *width, int *height) {
  uint8_t *chain;
  int w, h, d;
  if (image_read_png(path, &chain, &w, &h, &d, nullptr)) {
    if (d == 3) {
      uint8_t *rgba = image_chain_alloc(w, h, 4);
      size_t count = (size_t)w * (size_t)h;
      for (size_t i = 0; i < count; i++) {
        memcpy(rgba + i * 4, chain + i * 3, 3);
        rgba[i * 4 + 3] = 255;
      }
      free(chain);
      chain = rgba;
    }
    *pixels = chain;
    *width = w;
    *height = h;
    return 1;
  }
  FileStream *stream = fs_open(path, "rb");
  if (!stream) return 0;
  char magic[16];
  int ok = fs_scanf(stream, "%15s", magic) == 1 && image_read_z(magic, stream, pixels, width, height, 4);
  fs_close(stream);
  return ok;
}

int image_read_png_gray16(const char *path, uint16_t **samples, int *width, int *height) {
  PngRead r = {};
  r.max_pixels = IMAGE_MAX_PIXELS;
  if (!png_begin(&r, path) || !read_gray16(&r)) {
    release(&r);
    return 0;
  }
  if (r.bit_depth <= 8) {
    // Widen in place from the end of each row: v becomes v * 257.
    for (int y = 0; y < r.height; y++) {
      uint8_t *row = r.pixels + (size_t)y * (size_t)r.width * 2;
      for (int x = r.width - 1; x >= 0; x--) {
        uint8_t v = row[x];
        row[2 * x] = v;
        row[2 * x + 1] = v;
      }
    }
  }
  *samples = (uint16_t *)r.pixels;
  *width = r.width;
  *height = r.height;
  r.pixels = nullptr;
  release(&r);
  return 1;
}

int image_encode_png_gray16(const uint16_t *samples, int width, int height, uint8_t **bytes, size_t *size) {
  std::string out;
  if (!write_png(&out, write_to_memory, flush_memory, (const uint8_t *)samples, width, height, true)) return 0;
  *bytes = (uint8_t *)xmalloc(out.size() ? out.size() : 1);
  memcpy(*bytes, out.data(), out.size());
  *size = out.size();
  return 1;
}

int image_write_png_gray16(const char *path, const uint16_t *samples, int width, int height) {
  FileStream *stream = fs_open(path, "wb");
  if (!stream) return 0;
  bool ok = write_png(stream, write_to_stream, flush_stream, (const uint8_t *)samples, width, height, true);
  return fs_close(stream) && ok;
}

int image_write_png_rgb(const char *path, const uint8_t *pixels, int width, int height) {
  FileStream *stream = fs_open(path, "wb");
  if (!stream) return 0;
  bool ok = write_png(stream, write_to_stream, flush_stream, pixels, width, height, false);
  return fs_close(stream) && ok;
}
