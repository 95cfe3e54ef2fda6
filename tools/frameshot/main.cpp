// frameshot <folder>: reads the game's raw video stream ("--record-video", one
// P6 picture per frame drawn) from standard input and keeps pictures of the
// frames a script asks for. After each frame it writes the number of frames
// read so far into <folder>/frames, so the script can wait for a point in the
// race: under "--lock-fps" every frame stands for the same simulated time.
// A file <folder>/NAME.want asks for the next whole frame as <folder>/NAME.png;
// the request file is removed once the picture is written, and a line on
// standard output names it with its number of colours: a frame of one or a
// few colours is a world that was not drawn.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "gfx/image.h"

namespace {

// "P6\n<width> <height>\n255\n", as the game writes it. 0 at the end of the
// stream or on anything else.
int read_header(int *width, int *height) {
  int maxval = 0;
  if (scanf("P6 %d %d %d", width, height, &maxval) != 3) return 0;
  if (getchar() != '\n' || maxval != 255) return 0;
  return *width > 0 && *height > 0 && *width <= 16384 && *height <= 16384;
}

void write_count(const std::filesystem::path &folder, long frames) {
  std::filesystem::path temp = folder / "frames.tmp";
  FILE *out = fopen(temp.c_str(), "w");
  if (!out) return;
  fprintf(out, "%ld\n", frames);
  if (fclose(out) == 0) std::filesystem::rename(temp, folder / "frames");
}

size_t colour_count(const std::vector<unsigned char> &pixels) {
  std::unordered_set<uint32_t> colours;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
  return colours.size();
}

// The stream runs from the top row down; the PNG writer takes the bottom
// row first.
void keep_wanted(const std::filesystem::path &folder, const std::vector<unsigned char> &pixels, int width, int height) {
  // The requests first: the folder changes as the pictures are written.
  std::error_code error;
  std::vector<std::filesystem::path> wanted;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".want") wanted.push_back(entry.path());
  }
  std::vector<unsigned char> bottom_up;
  for (const std::filesystem::path &request : wanted) {
    if (bottom_up.empty()) {
      size_t row = (size_t)width * 3;
      bottom_up.resize(pixels.size());
      for (int y = 0; y < height; y++) {
        std::copy_n(pixels.begin() + (ptrdiff_t)(row * y), row,
                    bottom_up.begin() + (ptrdiff_t)(row * (height - 1 - y)));
      }
    }
    std::filesystem::path picture = request;
    picture.replace_extension(".png");
    if (image_write_png_rgb(picture.c_str(), bottom_up.data(), width, height)) {
      printf("frameshot: %s, %dx%d, %zu colours\n", picture.filename().c_str(), width, height, colour_count(pixels));
      fflush(stdout);
    } else {
      fprintf(stderr, "frameshot: can't write %s\n", picture.c_str());
    }
    std::filesystem::remove(request, error);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: frameshot <folder> < video stream\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::vector<unsigned char> pixels;
  long frames = 0;
  int width, height;
  while (read_header(&width, &height)) {
    pixels.resize((size_t)width * height * 3);
    if (fread(pixels.data(), 1, pixels.size(), stdin) != pixels.size()) break;
    frames++;
    keep_wanted(folder, pixels, width, height);
    write_count(folder, frames);
  }
  return 0;
}
