// A mouse bound to the riding holds the pointer while the race has the
// window's focus, so that its motion goes on past the edge of the window and
// of the screen, as a real mouse's does; the menus and a window without the
// focus get the pointer back. The motion comes from the X test extension, as
// a player's hand would move it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "platform/vorl_input.h"
#include "platform/vorl_options.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "platform/vorl_window_record.h"
#include "tests/common/display.h"
#include "tests/common/temp_home.h"
#include "ui/menu.h"

// Last: SDL's and X's system headers bring in names that clash with others.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

class MouseEdgeGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SKIP_WITHOUT_DISPLAY();
    display_ = XOpenDisplay(nullptr);
    int event_base, error_base, major, minor;
    if (!display_ || !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
      GTEST_SKIP() << "no display with the X test extension";
    }
    setenv("VORL_OPTIONS", "[dinputsticksonly:off]", 1);
    vorl_options_reset_for_tests();
    window_ = vorl_gl_open("Dorvane test", 160, 120, 24, 0, 16, 0, 0);
    ASSERT_NE(window_, nullptr);
    main_loop_defaults(&state_);
    state_.window = window_;
    state_.cursor_x_axis = vorl_axis_open(window_, "cursor-x");
    state_.cursor_y_axis = vorl_axis_open(window_, "cursor-y");
    control_mappings_reset();
    ASSERT_EQ(setting_parse_binding(&right_binding, "(0.000000,0.010000)mouse-x"), 1);
    bindings_resolve(window_);
    ASSERT_NE(right_binding.axis, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_->window, &info));
    x_window_ = info.info.x11.window;
  }
  void TearDown() override {
    menu_id = MENU_NONE;
    bindings_close_axes();
    if (state_.cursor_x_axis) vorl_axis_close(state_.cursor_x_axis);
    if (state_.cursor_y_axis) vorl_axis_close(state_.cursor_y_axis);
    if (window_) vorl_gl_close(window_);
    if (display_) XCloseDisplay(display_);
    unsetenv("VORL_OPTIONS");
    vorl_options_reset_for_tests();
    TempHome::TearDown();
  }

  // With no window manager nothing else gives the window the focus.
  void focus(bool on) {
    if (on) XRaiseWindow(display_, x_window_);
    XSetInputFocus(display_, on ? x_window_ : PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

  // Frames of the loop until the mouse holds the pointer or lets it go as
  // asked: each reads the pointer, then its step reads the window's events
  // (where a change of focus arrives); false when the deadline passes first.
  bool frames_until_held(bool held) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while ((vorl_mouse_holds_pointer(window_) != 0) != held) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame_read_pointer(&state_);
      int code, down;
      while (vorl_next_event(window_, &code, &down)) {
      }
      vorl_sleep(0, 1000);
    }
    return true;
  }

  // The steering axis's next motion, read as the riding reads it; 0 when
  // none comes before the deadline.
  int next_motion() {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int total = 0;
    while (total == 0 && std::chrono::steady_clock::now() < deadline) {
      total += vorl_axis_read(right_binding.axis);
      vorl_sleep(0, 1000);
    }
    return total;
  }

  Display *display_ = nullptr;
  Window x_window_ = 0;
  VorlWindow *window_ = nullptr;
  MainLoopState state_;
};

TEST_F(MouseEdgeGl, MotionPastTheEdgeStillSteers) {
  // The hand starts in the middle of the window, 160 wide.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), 80, 60, CurrentTime);
  menu_id = MENU_NONE;
  focus(true);
  ASSERT_TRUE(frames_until_held(true)) << "the race has the focus and no menu is open";
  vorl_axis_read(right_binding.axis);

  // 30 moves to the right, 600 pixels in all, carry it 520 past the edge.
  // Each is waited for in turn; the same move twice within a millisecond of
  // the server's clock would be taken for one.
  int total = 0;
  for (int i = 0; i < 30; i++) {
    XTestFakeRelativeMotionEvent(display_, i % 2 ? 21 : 19, 0, CurrentTime);
    XSync(display_, False);
    int moved = next_motion();
    if (moved == 0) break;  // stopped at the edge
    total += moved;
  }
  EXPECT_GE(total, 600);
}

TEST_F(MouseEdgeGl, TheMenusAndAWindowWithoutTheFocusGetThePointerBack) {
  menu_id = MENU_NONE;
  focus(true);
  ASSERT_TRUE(frames_until_held(true));
  EXPECT_TRUE(SDL_GetRelativeMouseMode());

  menu_id = MENU_MAIN;
  ASSERT_TRUE(frames_until_held(false)) << "a menu needs the pointer";
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  menu_id = MENU_NONE;
  ASSERT_TRUE(frames_until_held(true)) << "back in the race";
  state_.view_mode = VIEW_EDITOR;
  ASSERT_TRUE(frames_until_held(false)) << "the track editor needs the pointer";
  state_.view_mode = VIEW_ON_BIKE;
  ASSERT_TRUE(frames_until_held(true));

  focus(false);
  ASSERT_TRUE(frames_until_held(false)) << "another window has the focus";
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  focus(true);
  EXPECT_TRUE(frames_until_held(true)) << "the focus is back";
}

}  // namespace
