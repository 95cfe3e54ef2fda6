#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/vorl_message_box.h"
#include "platform/vorl_window.h"

namespace {

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string long_text(3000, 'x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(vorl_message_box("Problem starting Dorvane", "Can't find game data\n"), 1);
  vorl_message_box("Error", "%s", long_text.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Problem starting Dorvane: Can't find game data\n"), std::string::npos);
  // The box holds at most 1023 characters.
  EXPECT_NE(err.find("Error: " + std::string(1023, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(err.find(std::string(1024, 'x')), std::string::npos);
}

}  // namespace

namespace {

// SDL would draw into memory when there is no display: a window no one can
// see, which must count as no window at all.
TEST(WindowWithoutDisplay, OpeningFails) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(vorl_gl_open("Dorvane", 320, 240, 16, 0, 16, 0, 0), nullptr);
  EXPECT_EQ(vorl_gl_context_current(), 0);
  EXPECT_EQ(vorl_begin_frame(nullptr), nullptr);
  EXPECT_EQ(vorl_end_frame(nullptr), 0);
  // The mode list still exists, empty.
  const DisplayMode *modes = vorl_display_modes();
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes[0].width, 0);
}

}  // namespace
