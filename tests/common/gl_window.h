// A window with a current OpenGL context for the picture tests, which run
// under Xvfb on Mesa's software renderer, and the frame read back as numbers
// and kept as a PNG artefact.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vorl_input.h"
#include "platform/vorl_window.h"
#include "tests/common/display.h"
#include "tests/common/wait_until.h"

class GlWindow {
 public:
  // Opens the window and waits for its first drawable frame; false when
  // there is no display.
  bool open(int width, int height) {
    width_ = width;
    height_ = height;
    window_ = vorl_gl_open("Dorvane test", width, height, 24, 0, 16, 0, 0);
    if (!window_) return false;
    return wait_until([this] {
      int code, down;
      while (vorl_next_event(window_, &code, &down)) {
      }
      return vorl_begin_frame(window_) != nullptr;
    });
  }
  ~GlWindow() {
    if (window_) {
      vorl_end_frame(window_);
      vorl_gl_close(window_);
    }
  }
  // RGB rows, bottom row first (as OpenGL reads them).
  std::vector<uint8_t> read_back() const {
    std::vector<uint8_t> rgb((size_t)width_ * height_ * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  VorlWindow *window_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Where picture tests keep their frames: the build's test artefact folder.
inline std::string gl_artefact_path(const std::string &name) {
  std::string folder = std::string(DV_GAME_DIR) + "/../test-artefacts/";
  std::filesystem::create_directories(folder);
  return folder + name;
}
