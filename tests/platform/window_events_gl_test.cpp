// What the window does with the desktop's messages beyond keys: the focus in
// full screen, a window destroyed by another program, and the system mouse
// as an input device with relative axes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "platform/vorl_window.h"

// Last: the X headers define names that others use for themselves.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "tests/common/display.h"
#include "tests/common/wait_until.h"
#include "tests/platform/pushed_events.h"

namespace {

class WindowEventsGl : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    char folder[] = "/tmp/dorvane-window-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("VORL_LOGFILE", (folder_ + "/log.txt").c_str(), 1);
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
    vorl_options_reset_for_tests();
  }
  void TearDown() override {
    if (window_) vorl_gl_close(window_);
    vorl_log(nullptr);
    vorl_log_reset_for_tests();
    remove((folder_ + "/log.txt").c_str());
    rmdir(folder_.c_str());
  }
  // Opened and shown, with its first frame drawn.
  void open(const char *options) {
    setenv("VORL_OPTIONS", options, 1);
    vorl_options_reset_for_tests();
    window_ = vorl_gl_open("Dorvane test", 160, 120, 24, 0, 16, 0, 0);
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(wait_for_frame(), nullptr);
    vorl_end_frame(window_);
  }
  VorlFrame *wait_for_frame() {
    VorlFrame *frame = nullptr;
    wait_until([&] {
      drain();
      return (frame = vorl_begin_frame(window_)) != nullptr;
    });
    return frame;
  }
  std::vector<int> drain() {
    std::vector<int> codes;
    int code, down;
    while (vorl_next_event(window_, &code, &down)) codes.push_back(down ? code : -code);
    return codes;
  }
  std::string log() {
    vorl_log(nullptr);  // flushed and closed; the next line opens it again
    std::string text;
    if (FILE *file = fopen((folder_ + "/log.txt").c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
      fclose(file);
    }
    return text;
  }
  SDL_Window *sdl_window() { return SDL_GL_GetCurrentWindow(); }
  void push_window_event(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.windowID = SDL_GetWindowID(sdl_window());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_motion(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(sdl_window());
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_wheel(int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_button(Uint8 button, bool down) { ASSERT_EQ(push_mouse_button(button, down), 1); }

  std::string folder_;
  VorlWindow *window_ = nullptr;
};

bool full_screen(SDL_Window *window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

// Leaving a full-screen window gives the desktop its own mode back; coming
// back takes full screen again at the size it had. A window that is not
// full screen is left as it is.
TEST_F(WindowEventsGl, FullScreenIsLeftWithTheFocusAndTakenAgainWithIt) {
  open("[dinput:off]");
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  drain();
  EXPECT_FALSE(full_screen(sdl_window()));
  ASSERT_NE(wait_for_frame(), nullptr) << "a window is left alone";
  vorl_end_frame(window_);

  const DisplayMode *modes = vorl_display_modes();
  ASSERT_NE(modes, nullptr);
  vorl_set_video_mode(window_, 0, 0, 0x200 | 24);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  vorl_end_frame(window_);
  ASSERT_TRUE(full_screen(sdl_window()));

  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  drain();
  EXPECT_FALSE(full_screen(sdl_window()));
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  drain();
  EXPECT_TRUE(full_screen(sdl_window()));
  frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, modes[0].width);
  EXPECT_EQ(frame->height, modes[0].height);
  vorl_end_frame(window_);
}

// Another program destroys the window: the log says so, the game hears the
// close box, no frame is begun on it from then on, not even before the
// destroy message comes, and closing the window ends nothing.
TEST_F(WindowEventsGl, AWindowDestroyedFromOutsideIsHeardAsTheCloseBox) {
  open("[dinput:off]");
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display *other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, info.info.x11.window);
  XSync(other, False);
  XCloseDisplay(other);

  // The driver would take the size of a window that is gone.
  EXPECT_EQ(vorl_begin_frame(window_), nullptr);
  std::vector<int> codes;
  wait_until([&] { return !(codes = drain()).empty(); });
  EXPECT_EQ(codes, std::vector<int>{0xDEAD});
  EXPECT_EQ(vorl_begin_frame(window_), nullptr);
  EXPECT_EQ(vorl_window_destroyed_from_outside(), 1);
  vorl_gl_close(window_);
  window_ = nullptr;
  std::string text = log();
  size_t lost = text.find("Unexpected destroy message!\n");
  ASSERT_NE(lost, std::string::npos) << text;
  EXPECT_EQ(text.find("Unexpected destroy message!\n", lost + 1), std::string::npos) << "said once";
  EXPECT_NE(text.find("Window shutdown complete\n", lost), std::string::npos) << text;
}

// Listed only when the roll call takes every device, as the mouse was.
TEST_F(WindowEventsGl, TheMouseIsADeviceWhenNotOnlySticksAreListed) {
  open("[dinputsticksonly:on]");
  EXPECT_EQ(vorl_axis_open(window_, "mouse-x"), nullptr);
  vorl_gl_close(window_);
  window_ = nullptr;
  open("[dinputsticksonly:off]");
  AxisHandle *x = vorl_axis_open(window_, "mouse-x");
  EXPECT_NE(x, nullptr);
  vorl_axis_close(x);
  // Relative axes are not among the absolute ones listed for the menus.
  for (const char *const *name = vorl_axis_names(window_); *name; name++) {
    EXPECT_EQ(std::string(*name).find("Mouse"), std::string::npos) << *name;
  }
  std::string text = log();
  for (const char *line : {"] Mouse (Mouse)\n", "] 3 axes, 5 keys\n", "] axis 2 is relative\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

// Each read gives the motion since the last one; motion while no handle is
// open does not count.
TEST_F(WindowEventsGl, MouseAxesGiveTheMotionSinceTheLastRead) {
  open("[dinputsticksonly:off]");
  push_motion(40, 40);
  drain();
  AxisHandle *axes[3] = {vorl_axis_open(window_, "mouse-x"), vorl_axis_open(window_, "mouse-y"),
                         vorl_axis_open(window_, "Mouse.axis[2]")};
  for (AxisHandle *axis : axes) ASSERT_NE(axis, nullptr);
  struct Case {
    int moves, dx, dy, wheel;
    int x, y, turned;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0},      // what came before the handles opened
      {1, 5, -3, 0, 5, -3, 0},    // one move
      {0, 0, 0, 0, 0, 0, 0},      // read again without motion
      {2, 7, 2, 1, 14, 4, 240},   // two moves and two notches between reads
      {1, 0, 0, -1, 0, 0, -120},  // the wheel back
  };
  for (const Case &c : cases) {
    for (int m = 0; m < c.moves; m++) {
      if (c.dx || c.dy) push_motion(c.dx, c.dy);
      if (c.wheel) push_wheel(c.wheel);
    }
    const int wanted[3] = {c.x, c.y, c.turned};
    for (int a = 0; a < 3; a++)
      EXPECT_EQ(vorl_axis_read(axes[a]), wanted[a]) << "axis " << a << ", " << c.moves << " moves";
  }
  for (AxisHandle *axis : axes) vorl_axis_close(axis);
}

// Buttons named through the aliases queue their own events beside the
// window's mouse buttons; the side buttons are the device's alone.
TEST_F(WindowEventsGl, BoundMouseButtonsQueueDeviceEvents) {
  open("[dinputsticksonly:off]");
  int left = 0, right = 0;
  ASSERT_EQ(vorl_key_code(window_, &left, "mouse-left"), 1);
  ASSERT_EQ(vorl_key_code(window_, &right, "mouse-right"), 1);
  EXPECT_EQ(right, left + 1);
  EXPECT_STREQ(vorl_key_name(window_, left + 1), "Mouse button 1");
  drain();
  push_button(SDL_BUTTON_LEFT, true);
  push_button(SDL_BUTTON_RIGHT, true);
  push_button(SDL_BUTTON_X1, true);
  push_button(SDL_BUTTON_LEFT, false);
  EXPECT_EQ(drain(), (std::vector<int>{0x2000, left, 0x2002, left + 1, left + 3, -0x2000, -left}));
}

}  // namespace
