// A window for picture tests: the build's data set, a 4:3 view whose half
// extents at distance 1 are 1 by 0.75, textures uploaded from mip chains,
// and the frame read back as RGB rows from the top, kept as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/display.h"
#include "tests/common/temp_home.h"

struct VorlWindow;

// Fixtures hold one; "@" names resolve through whatever data folder the
// fixture points at.
class GlPicture {
 public:
  // Opens the window and waits for its first frame.
  bool open();
  // Frees the fonts and closes the window.
  void close();

  // Clears to the colour and sets up the projection, an identity model-view
  // and back-face culling as the game has it.
  void clear(float r, float g, float b);
  void read_back();
  // The frame as "<name>.png" under the build's pictures folder.
  void keep(const std::string &name);
  const uint8_t *pixel(int x, int y) const { return &frame_[((size_t)y * width_ + x) * 3]; }
  // Texture of a whole RGBA mip chain, through the texture manager when it
  // uploads and directly otherwise.
  static unsigned upload(const uint8_t *chain, int width, int height);
  // Loads the screen font from the data set and uploads it.
  static void load_screen_font();

  static const int width_ = 1024, height_ = 768;

 private:
  VorlWindow *window_ = nullptr;
  std::vector<uint8_t> frame_;
};

// A window over the build's data set with the screen font uploaded.
class ScreenFontGl : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  GlPicture gl_;
};
