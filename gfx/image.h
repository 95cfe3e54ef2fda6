// Every picture the game loads: PPM, PGM, PNG and the predictive-coded Z6
// (RGB) and Z7 (RGBA) forms, read into mip chains; and the two PNG writers.
//
// A mip chain is one allocation holding level 0 (rows top to bottom) followed
// by every halved level down to 1 x 1 (sides never below 1), at 3 or 4 bytes
// per pixel. The caller owns it and releases it with free().
#pragma once

#include <cstddef>
#include <cstdint>

struct FileStream;

// Images wider or taller than this are refused by every reader.
enum { IMAGE_MAX_SIDE = 16384 };
// Level-0 pixels a reader accepts unless its caller asks for fewer: room for
// the shading and height images of the largest terrain (8193 x 8193).
constexpr size_t IMAGE_MAX_PIXELS = (size_t)8193 * 8193;
// Bytes of pixel data a PPM, PGM, Z6 or Z7 file may lack at its end (they
// read as the format's filler). A file short by more claims a size its data
// does not hold, and is refused before it costs more than it holds.
constexpr size_t IMAGE_SHORT_SLACK = 65536;

enum { IMAGE_MAX_ALPHA = 1 };

// Bytes of a whole chain for a level-0 size.
size_t image_chain_bytes(int width, int height, int bytes_per_pixel);
// Allocation of a whole chain (xmalloc).
uint8_t *image_chain_alloc(int width, int height, int bytes_per_pixel);

// Writes the level after this one, right behind it.
void image_downsample_level(uint8_t *level, int width, int height, int bytes_per_pixel, int flags);
// Fills every smaller level from level 0.
void image_build_mips(uint8_t *pixels, int width, int height, int bytes_per_pixel, int flags);
void image_build_mips_rgb(uint8_t *pixels, int width, int height);
void image_build_mips_rgba(uint8_t *pixels, int width, int height);

// Readers given a magic word the caller read with "%15s"; 0 and nothing
// allocated when the word is not theirs, the data is bad or the image has
// more than max_pixels pixels.
int image_read_ppm(const char *magic, FileStream *stream, uint8_t **pixels, int *width, int *height,
                   size_t max_pixels = IMAGE_MAX_PIXELS);
int image_read_z(const char *magic, FileStream *stream, uint8_t **pixels, int *width, int *height, int bytes_per_pixel,
                 size_t max_pixels = IMAGE_MAX_PIXELS);
// Reads the magic itself: PPM or Z6/Z7, as 3 bytes per pixel.
int image_read_rgb_stream(FileStream *stream, uint8_t **pixels, int *width, int *height);
// Grey bytes, no mip levels.
int image_read_pgm(FileStream *stream, uint8_t **pixels, int *width, int *height);

// PNG with its text chunks and ".info" side file (text may be null; the
// caller frees it). 3 or 4 bytes per pixel. A text longer than
// IMAGE_TEXT_MAX bytes is left out and the side file is read up to about
// that; a file with any ancillary chunk over a megabyte is refused.
enum { IMAGE_TEXT_MAX = 65536 };
int image_read_png(const char *path, uint8_t **pixels, int *width, int *height, int *bytes_per_pixel, char **text,
                   size_t max_pixels = IMAGE_MAX_PIXELS);
int image_read_png_rgba(const char *path, uint8_t **pixels, int *width, int *height);
// 16-bit samples, little-endian, no mip levels.
int image_read_png_gray16(const char *path, uint16_t **samples, int *width, int *height);

int image_write_png_gray16(const char *path, const uint16_t *samples, int width, int height);
// The same PNG encoded into memory (malloc'd), for savers that write it under
// a temporary name themselves.
int image_encode_png_gray16(const uint16_t *samples, int width, int height, uint8_t **bytes, size_t *size);
// The buffer's first row is the image's bottom row.
int image_write_png_rgb(const char *path, const uint8_t *pixels, int width, int height);
