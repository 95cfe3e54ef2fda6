/*
 * Draws into an OpenGL window and turns the result into bytes that a test can check or keep.
 * open() must come first, since it begins the one frame that the later GL calls draw into and
 * close() ends. Between them a test calls clear(), draws, and calls read_back(), which fills
 * frame_; pixel() and keep() read only that copy, so they show nothing drawn since. ScreenFontGl
 * wraps the window around each of its tests with font_main uploaded.
 */
#include "tests/gfx/gl_picture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/widget.h"
#include "platform/vorl_input.h"
#include "platform/vorl_window.h"
#include "tests/common/wait_until.h"

bool GlPicture::open() {
  setenv("VORL_OPTIONS", "[dinput:off]", 1);
  window_ = vorl_gl_open("Dorvane picture test", width_, height_, 0, 0, 16, 0, 0);
  if (!window_) return false;
  VorlFrame *frame = nullptr;
  // A frame may not be ready at once. Each try empties the event queue, discarding what it holds,
  // then asks again.
  wait_until([&] {
    int code, down;
    while (vorl_next_event(window_, &code, &down)) {
    }
    return (frame = vorl_begin_frame(window_)) != nullptr;
  });
  // Another size is refused because the row arithmetic here and in pixel() counts on width_ by
  // height_.
  if (!frame || frame->width != width_ || frame->height != height_) return false;
  window_width = width_;
  window_height = height_;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return true;
}

void GlPicture::close() {
  fonts_reset_for_tests();
  // GoogleTest runs TearDown even after a SetUp that skipped or failed, so there may be no window
  // to close.
  if (window_) {
    vorl_end_frame(window_);
    vorl_gl_close(window_);
  }
  window_ = nullptr;
}

void GlPicture::clear(float r, float g, float b) {
  const float near = 0.25f, far = 100;
  view_half_width = 1;
  view_half_height = 0.75f;
  glViewport(0, 0, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Similar triangles give the view: 0.25 by 0.1875 at distance 0.25 is 1 by 0.75 at distance 1.
  // At that distance one unit covers 512 pixels, on both axes.
  glFrustum(-near, near, -0.75 * near, 0.75 * near, near, far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  // As the game sets it up: a primitive wound the wrong way is not drawn.
  glEnable(GL_CULL_FACE);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlPicture::read_back() {
  glFinish();
  std::vector<uint8_t> bottom_up((size_t)width_ * height_ * 3);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  frame_.resize(bottom_up.size());
  size_t row = (size_t)width_ * 3;
  // GL returns the bottom row first. Row 0 of frame_ therefore comes from row 767 of the buffer.
  for (int y = 0; y < height_; y++) {
    std::copy_n(&bottom_up[(size_t)(height_ - 1 - y) * row], row, &frame_[(size_t)y * row]);
  }
}

void GlPicture::keep(const std::string &name) {
  std::filesystem::path folder = std::filesystem::path(DV_GAME_DIR).parent_path() / "pictures";
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> bottom_up(frame_.size());
  size_t row = (size_t)width_ * 3;
  // The PNG writer expects the bottom row first, so the rows are turned over again.
  for (int y = 0; y < height_; y++) {
    std::copy_n(&frame_[(size_t)(height_ - 1 - y) * row], row, &bottom_up[(size_t)y * row]);
  }
  image_write_png_rgb((folder / (name + ".png")).c_str(), bottom_up.data(), width_, height_);
}

unsigned GlPicture::upload(const uint8_t *chain, int width, int height) {
  if (int texture = texture_upload_plain(chain, width, height, 4)) return (unsigned)texture;
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const uint8_t *level = chain;
  // Levels lie back to back, and a side that reaches 1 stays there: 4 x 1 takes 16, 8 and 4 bytes.
  // The chain must go down to 1 x 1, or the mipmap filter finds the texture incomplete.
  for (int l = 0, w = width, h = height;; l++) {
    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    if (w == 1 && h == 1) break;
    level += (size_t)w * h * 4;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void GlPicture::load_screen_font() {
  char characters[95];
  // The 94 printable ASCII characters after the blank fill slots 0 to 93, leaving slot 94 for the
  // terminator.
  for (int c = 33; c <= 126; c++) characters[c - 33] = (char)c;
  characters[94] = 0;
  font_load(&font_main, "@font.png", characters);
  ASSERT_NE(font_main.pixels, nullptr);
  font_main.texture = upload(font_main.pixels, font_main.width, font_main.height);
}

void ScreenFontGl::SetUp() {
  TempHome::SetUp();
  SKIP_WITHOUT_DISPLAY();
  use_game_data();
  ASSERT_TRUE(gl_.open());
  GlPicture::load_screen_font();
}

void ScreenFontGl::TearDown() {
  gl_.close();
  TempHome::TearDown();
}
