/*
 * Opens real windows with a GL context and checks what a caller gets back: frame sizes, drawn and
 * shown pixels, log lines, mode switches and input events. The first fixture holds one window that
 * each test opens for itself; the second builds on it with a window already showing and helpers
 * that push SDL events and read back the resulting codes. Reading events also drives the window,
 * since a requested mode switch waits for the next read. A frame that was begun is ended before
 * the next one is waited for.
 */
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "platform/vorl_time.h"
#include "platform/vorl_window.h"
#include "tests/common/display.h"
#include "tests/common/wait_until.h"
#include "tests/platform/pushed_events.h"
#include "tests/platform/shown_pixel.h"

namespace {

// Owns at most one window. A test that closes it early must null the pointer, or TearDown would
// close it a second time.
class WindowGl : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    // The environment outlives a test, and the logging test changes both variables, so they are
    // set again before each one.
    unsetenv("VORL_LOGFILE");
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
  }
  void TearDown() override {
    if (window_) vorl_gl_close(window_);
  }
  void open(int width, int height) {
    // Overwrites the pointer, so an earlier window must be closed first. A failed assertion here
    // leaves only this helper, not the test that called it.
    window_ = vorl_gl_open("Dorvane test", width, height, 16, 0, 16, 0, 0);
    ASSERT_NE(window_, nullptr);
  }
  // The first drawable frame, waiting for the window to be mapped.
  VorlFrame *wait_for_frame() {
    VorlFrame *frame = nullptr;
    // Each try empties the event queue first, so events pushed before this call are lost to the
    // test. On success the frame is already begun, and the caller has to end it.
    wait_until([&] {
      int code, down;
      while (vorl_next_event(window_, &code, &down)) {
      }
      return (frame = vorl_begin_frame(window_)) != nullptr;
    });
    return frame;
  }
  VorlWindow *window_ = nullptr;
};

TEST_F(WindowGl, OpensAtTheRequestedSizeWithACurrentContext) {
  EXPECT_EQ(vorl_gl_context_current(), 0);
  open(320, 240);
  EXPECT_EQ(vorl_gl_context_current(), 1);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 320);
  EXPECT_EQ(frame->height, 240);
  // Drawing goes through GL, so the frame offers no pixel memory and no row length.
  EXPECT_EQ(frame->pixels, nullptr);
  EXPECT_EQ(frame->pitch, 0);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  // A pixel format may carry more depth bits than were asked for, so only the lower bound is
  // checked.
  EXPECT_GE(depth, 16);
  EXPECT_EQ(vorl_end_frame(window_), 1);
  vorl_gl_close(window_);
  window_ = nullptr;
  EXPECT_EQ(vorl_gl_context_current(), 0);
}

// The threaded option is logged as it was given; SDL hands the window's
// messages to the thread that made it, so they stay on that one either way.
TEST_F(WindowGl, OpeningAndClosingAreLoggedWithTheThreadedOption) {
  char folder[] = "/tmp/dorvane-window-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string log_path = std::string(folder) + "/log.txt";
  struct Case {
    const char *options, *logged;
  } cases[] = {{"[threaded:on][dinput:off]", " threaded: [on]\n"}, {"[dinput:off]", " threaded: [off]\n"}};
  for (const Case &c : cases) {
    setenv("VORL_LOGFILE", log_path.c_str(), 1);
    setenv("VORL_OPTIONS", c.options, 1);
    // The options differ from case to case, so what was kept from the last window is reset before
    // the next one opens.
    vorl_options_reset_for_tests();
    vorl_window_reset_for_tests();
    open(100, 80);
    vorl_gl_close(window_);
    window_ = nullptr;
    // Flushes and closes the log, so that the file is complete when it is read below.
    vorl_log(nullptr);
    vorl_log_reset_for_tests();
    std::string log;
    if (FILE *file = fopen(log_path.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) log.append(buffer, n);
      fclose(file);
    }
    // Each case starts with no log, so a line from the first cannot satisfy the second; the folder
    // must also be empty for rmdir.
    remove(log_path.c_str());
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.options << "\n" << log;
    const char *in_order[] = {"Options:\n",
                              "Creating window\n",
                              "Choosing pixel format\n",
                              "Setting pixel format ",
                              "Creating OpenGL context\n",
                              "Deleting OpenGL context\n",
                              "Closing input devices\n",
                              "Destroying window\n",
                              "Window shutdown complete\n"};
    size_t at = 0;
    for (const char *line : in_order) {
      // The search starts at the last line found, so a line logged too early counts as missing.
      // After a miss the position stays put and the remaining lines are still checked.
      size_t found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.options << ": " << line;
      if (found != std::string::npos) at = found;
    }
    // The format is the one the context was made on, by its number.
    size_t format = log.find("Setting pixel format ");
    if (format != std::string::npos) {
      // 21 is the length of "Setting pixel format ", so atoi starts at the number; it gives 0 when
      // no digits follow, which fails.
      EXPECT_GT(atoi(log.c_str() + format + 21), 0) << c.options;
    }
  }
  rmdir(folder);
}

TEST_F(WindowGl, ZeroByZeroOpensAtTheScreenSize) {
  // The desktop size is needed before the window exists. SDL counts the starts of a subsystem, so
  // this one is paired with the quit at the end.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  open(0, 0);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, desktop.w);
  EXPECT_EQ(frame->height, desktop.h);
  vorl_end_frame(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(WindowGl, AFrameClearsToItsColour) {
  open(64, 48);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[3] = {0, 0, 0};
  // One RGB pixel takes 3 bytes, while the default alignment of 4 would space rows 4 bytes apart.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Read before the frame ends, because the back buffer's contents are undefined after a swap.
  glReadPixels(10, 10, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  // 0.5 * 255 is 127.5, which may come out as 127 or 128.
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(vorl_end_frame(window_), 1);
  // Ending a frame that was never begun hands it over and leaves the lock
  // alone.
  EXPECT_EQ(vorl_end_frame(window_), 1);
  EXPECT_NE(vorl_begin_frame(window_), nullptr);
  EXPECT_EQ(vorl_end_frame(window_), 1);
}

// Red is drawn first and green second, so the red value on screen tells which frame is showing:
// 255 until the second is presented, then 0. A failed read gives -1 and matches neither.
TEST_F(WindowGl, AnEndedFrameIsShownWhenTheNextBeginsOrWhenPresented) {
  open(64, 48);
  ASSERT_NE(wait_for_frame(), nullptr);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  vorl_end_frame(window_);
  ASSERT_NE(vorl_begin_frame(window_), nullptr);
  EXPECT_EQ(shown_red_at(32, 24), 255);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  vorl_end_frame(window_);
  EXPECT_EQ(shown_red_at(32, 24), 255) << "the frame ended last waits for the next one";
  vorl_present(window_);
  EXPECT_EQ(shown_red_at(32, 24), 0);
}

TEST_F(WindowGl, AWindowedModeSwitchTakesEffectAtTheNextEventRead) {
  open(320, 240);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  vorl_end_frame(window_);
  // The 1 only says that the request was taken; the frame begun right after it still has the old
  // width.
  EXPECT_EQ(vorl_set_video_mode(window_, 400, 300, 16), 1);
  frame = vorl_begin_frame(window_);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 320);  // not yet: the switch waits for the messages
  vorl_end_frame(window_);
  int code, down;
  // The result is ignored: the read is made for its side effect of carrying out the switch.
  vorl_next_event(window_, &code, &down);
  frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 400);
  EXPECT_EQ(frame->height, 300);
  vorl_end_frame(window_);
}

// One event as read, with its two-part time joined into microseconds. Tables of expected events
// leave the stamp 0, and it is not compared with them.
struct Read {
  int code, down;
  int64_t stamp_us;
};

class InputGl : public WindowGl {
 protected:
  void SetUp() override {
    WindowGl::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check a window
    // would be opened with no display.
    if (IsSkipped()) return;
    open(160, 120);
    ASSERT_NE(wait_for_frame(), nullptr);
    vorl_end_frame(window_);
  }
  int64_t now_us() {
    int64_t s;
    int32_t us;
    vorl_time(&s, &us);
    // The seconds are 64-bit, so the product does not overflow 32 bits; 2 s and 500 us give
    // 2000500. Event stamps are joined the same way and can be compared with it.
    return s * 1000000 + us;
  }
  // Only the scan code and modifiers are filled in; the key symbol stays 0. SDL_PushEvent sets the
  // timestamp itself. The window ID comes from the current context, so a window must be open.
  void push_key(SDL_Scancode key, bool down, Uint16 modifiers = 0) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_text(const char *utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_button(Uint8 button, bool down) { ASSERT_EQ(push_mouse_button(button, down), 1); }
  // Empties the queue in reading order. Tests also call it first and drop the result, so that
  // events left from opening the window don't mix with their own.
  std::vector<Read> read_all() {
    std::vector<Read> events;
    Read r;
    int64_t seconds;
    int32_t micros;
    while (vorl_next_event_timed(window_, &r.code, &r.down, &seconds, &micros)) {
      r.stamp_us = seconds * 1000000 + micros;
      events.push_back(r);
    }
    return events;
  }
};

// A key gives 0x1000 plus its scan code, so A (0x1E) is 0x101E, and keypad Enter and Right arrive
// as 0x111C and 0x114D. Letters get their character from the text event, but Backspace, Enter,
// Escape and Tab bring their own on the press, with Ctrl turning Backspace's 8 into 127. The text
// keeps U+00E9 as 0xE9 and drops the euro sign, U+20AC, which doesn't fit in a byte.
TEST_F(InputGl, KeysArriveAsScanCodesWithTheirCharacters) {
  read_all();
  int64_t before = now_us();
  push_key(SDL_SCANCODE_A, true);
  push_text("a");
  push_key(SDL_SCANCODE_A, false);
  push_key(SDL_SCANCODE_BACKSPACE, true);
  push_key(SDL_SCANCODE_BACKSPACE, true, KMOD_LCTRL);
  push_key(SDL_SCANCODE_KP_ENTER, true);
  push_key(SDL_SCANCODE_ESCAPE, true);
  push_key(SDL_SCANCODE_TAB, true);
  push_key(SDL_SCANCODE_RIGHT, false);
  push_key(SDL_SCANCODE_X, true, KMOD_LALT);  // a system key: not queued
  push_text("\xc3\xa9\xe2\x82\xac!");         // e-acute, euro sign, "!"
  std::vector<Read> events = read_all();
  int64_t after = now_us();
  const Read expected[] = {
      {0x101E, 1, 0}, {'a', 1, 0},    {0x101E, 0, 0}, {0x100E, 1, 0}, {8, 1, 0},  {0x100E, 1, 0},
      {127, 1, 0},    {0x111C, 1, 0}, {13, 1, 0},     {0x1001, 1, 0}, {27, 1, 0}, {0x100F, 1, 0},
      {9, 1, 0},      {0x114D, 0, 0}, {0xE9, 1, 0},   {'!', 1, 0},
  };
  ASSERT_EQ(events.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].code, expected[i].code) << i;
    EXPECT_EQ(events[i].down, expected[i].down) << i;
    // SDL stamps in whole milliseconds.
    EXPECT_GE(events[i].stamp_us, before - 1000) << i;
    EXPECT_LE(events[i].stamp_us, after) << i;
    if (i > 0) {
      EXPECT_GE(events[i].stamp_us, events[i - 1].stamp_us);
    }
  }
}

// Messages stamped in SDL's milliseconds are carried over to our clock one
// by one; when SDL's millisecond turns between two of them, the later must
// still come out after the earlier. Many rounds of many keys make sure some
// round straddles a turn.
TEST_F(InputGl, KeysKeepTheirOrderWhenTheMillisecondTurnsWhileTheyAreRead) {
  read_all();
  const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D};
  for (int round = 0; round < 60; round++) {
    // Releases bring no character, so 200 pushes must give exactly 200 events. Neighbouring keys
    // differ, so two events swapped in the queue show up as wrong codes.
    for (int i = 0; i < 200; i++) push_key(keys[i % 4], false);
    std::vector<Read> events = read_all();
    ASSERT_EQ(events.size(), 200u) << "round " << round;
    for (int i = 0; i < 200; i++) {
      ASSERT_EQ(events[i].code, 0x1000 + vorl_scan_code_from_sdl(keys[i % 4])) << "round " << round << ", key " << i;
    }
  }
}

// Left, middle and right are 0x2000, 0x2001 and 0x2002, which is not the order pushed here. The
// side button queues nothing, so five pushes give four events, the close box last as a press.
TEST_F(InputGl, MouseButtonsAndTheCloseBox) {
  read_all();
  push_button(SDL_BUTTON_LEFT, true);
  push_button(SDL_BUTTON_RIGHT, true);
  push_button(SDL_BUTTON_MIDDLE, false);
  push_button(SDL_BUTTON_X1, true);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  std::vector<Read> events = read_all();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].code, 0x2000);
  EXPECT_EQ(events[1].code, 0x2002);
  EXPECT_EQ(events[2].code, 0x2001);
  EXPECT_EQ(events[2].down, 0);
  EXPECT_EQ(events[3].code, 0xDEAD);
  EXPECT_EQ(events[3].down, 1);
  // The window stays open.
  EXPECT_NE(vorl_begin_frame(window_), nullptr);
  vorl_end_frame(window_);
}

TEST_F(InputGl, ReadsUpToAnInstantLeaveLaterEventsQueued) {
  read_all();
  int64_t seconds;
  int32_t micros;
  vorl_time(&seconds, &micros);
  // SDL's stamp is in whole milliseconds and may fall a little before the push; the pause keeps it
  // later than the instant taken above.
  vorl_sleep(0, 5000);
  push_key(SDL_SCANCODE_SPACE, true);
  int code = 0, down = 0;
  EXPECT_EQ(vorl_next_event_until(window_, &code, &down, seconds, micros), 0);
  // The refused read must have left the key queued, since nothing pushes it again before this
  // later limit.
  EXPECT_EQ(vorl_next_event_until(window_, &code, &down, seconds + 1, micros), 1);
  EXPECT_EQ(code, 0x1039);
}

// These axes open although SetUp passes [dinput:off]. The two coordinates differ, so swapped axes
// would be noticed.
TEST_F(InputGl, TheCursorAxesGiveThePointerInWindowPixels) {
  AxisHandle *x = vorl_axis_open(window_, "cursor-x");
  AxisHandle *y = vorl_axis_open(window_, "cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 30, 40);
  // Reading the events lets SDL take in the pointer's move before the axes are read.
  read_all();
  EXPECT_EQ(vorl_axis_read(x), 30);
  EXPECT_EQ(vorl_axis_read(y), 40);
  vorl_axis_close(x);
  vorl_axis_close(y);
}

TEST_F(WindowGl, FullScreenAtTheDesktopSizeAndBack) {
  open(320, 240);
  ASSERT_NE(wait_for_frame(), nullptr);
  vorl_end_frame(window_);
  const DisplayMode *modes = vorl_display_modes();
  ASSERT_NE(modes, nullptr);
  ASSERT_GT(modes[0].width, 0);
  // Zero by zero with 0x200 set takes the size of the first listed mode; the later call without
  // 0x200 returns to a window of the size it names.
  vorl_set_video_mode(window_, 0, 0, 0x200 | 24);
  int code, down;
  vorl_next_event(window_, &code, &down);
  VorlFrame *frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, modes[0].width);
  EXPECT_EQ(frame->height, modes[0].height);
  vorl_end_frame(window_);
  vorl_set_video_mode(window_, 200, 100, 24);
  vorl_next_event(window_, &code, &down);
  frame = wait_for_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 200);
  EXPECT_EQ(frame->height, 100);
  vorl_end_frame(window_);
}

}  // namespace
