// Simple images for the track objects' generators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A binary PPM of width x height RGB pixels.
std::string art_ppm(const std::vector<uint8_t> &rgb, int width, int height);
// A flat image with a darker border, for the start gate's skin.
std::string art_plain_ppm(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// An 8-bit RGB PNG.
std::string art_png_rgb(const std::vector<uint8_t> &rgb, int width, int height);
// An 8-bit RGBA PNG.
std::string art_png_rgba(const std::vector<uint8_t> &rgba, int width, int height);
