/*
 * Runs the joystick code against SDL's virtual sticks, from the roll call through axis reads to
 * button events. The fixture attaches two sticks before a test calls vorl_input_open, since the
 * roll call lists what is present at that moment. Tests then set values on the SDL side and expect
 * them back through axis handles or the event queue.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/vorl_alias.h"
#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_window_record.h"
#include "tests/common/temp_home.h"

namespace {

// SDL's virtual joysticks stand in for real ones: the roll call and the
// polls run exactly as they would with a stick plugged in.
class Joysticks : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    log_path_ = root() + "/log.txt";
    setenv("VORL_LOGFILE", log_path_.c_str(), 1);
    // Stops SDL from installing its own signal handlers; the hint only works if set before SDL is
    // initialised.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // The numbers are axes, buttons and hats: two axes and three buttons here, one axis and no
    // buttons on the second stick.
    first_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 0);
    second_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 1, 0, 0);
    ASSERT_GE(first_, 0);
    ASSERT_GE(second_, 0);
  }
  void TearDown() override {
    // Closes the window's devices before the fixture gives up its hold on SDL's joystick
    // subsystem.
    vorl_input_close(&window_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    TempHome::TearDown();
  }
  // SDL finds a stick by instance id only once it has been opened, so call this after
  // vorl_input_open.
  SDL_Joystick *virtual_stick(int index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)); }

  VorlWindow window_{};
  int first_ = -1, second_ = -1;
  std::string log_path_;
};

TEST_F(Joysticks, TheRollCallNamesSticksInIndexOrderWithTheirAxes) {
  vorl_input_open(&window_);
  ASSERT_NE(vorl_find_device(&window_, "Joystick1"), nullptr);
  ASSERT_NE(vorl_find_device(&window_, "Joystick2"), nullptr);
  EXPECT_EQ(vorl_find_device(&window_, "Joystick1")->buttons, 3);
  const char *const *names = vorl_axis_names(&window_);
  ASSERT_NE(names, nullptr);
  std::string all;
  for (; *names; names++) all += std::string(*names) + ";";
  EXPECT_EQ(all, "Joystick1 axis 0;Joystick1 axis 1;Joystick2 axis 0;");
  std::string log = read_file(log_path_);
  EXPECT_NE(log.find("DirectInput roll call...\n"), std::string::npos);
  EXPECT_NE(log.find("2 axes, 3 keys\n"), std::string::npos);
  EXPECT_NE(log.find("Adding axis \"Joystick2 axis 0\"\n"), std::string::npos);
  EXPECT_STREQ(vorl_alias_resolve("joystick-b-x"), "Joystick2.axis[0]");
}

TEST_F(Joysticks, AxesReadThroughHandlesAndAliases) {
  vorl_input_open(&window_);
  SDL_Joystick *stick = virtual_stick(first_);
  ASSERT_NE(stick, nullptr);
  AxisHandle *x = vorl_axis_open(&window_, "joystick-a-x");
  AxisHandle *y = vorl_axis_open(&window_, "Joystick1 axis 1");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // SDL applies virtual values at its next joystick update, so the reads below also show that
  // vorl_axis_read gets fresh state.
  SDL_JoystickSetVirtualAxis(stick, 0, 12000);
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  EXPECT_EQ(vorl_axis_read(x), 12000);
  EXPECT_EQ(vorl_axis_read(y), -32767);  // the range is symmetric
  vorl_axis_close(x);
  vorl_axis_close(y);
}

TEST_F(Joysticks, ANamedButtonIsPolledIntoTheQueue) {
  vorl_input_open(&window_);
  SDL_Joystick *stick = virtual_stick(first_);
  ASSERT_NE(stick, nullptr);
  int code = 0, down = 0;
  // The alias counts buttons from 1 and the device from 0, so "joystick-a-2" is button 1. This
  // lookup also activates the stick for polling.
  ASSERT_EQ(vorl_key_code(&window_, &code, "joystick-a-2"), 1);
  int button_code = code;
  EXPECT_STREQ(vorl_key_name(&window_, button_code), "Joystick1 button 1");
  SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
  ASSERT_EQ(vorl_next_event(&window_, &code, &down), 1);
  EXPECT_EQ(code, button_code);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(vorl_next_event(&window_, &code, &down), 0);  // no change, no event
  SDL_JoystickSetVirtualButton(stick, 1, SDL_RELEASED);
  ASSERT_EQ(vorl_next_event(&window_, &code, &down), 1);
  EXPECT_EQ(code, button_code);
  EXPECT_EQ(down, 0);
}

TEST_F(Joysticks, DisabledRollCallFindsNothing) {
  // Both virtual sticks are attached, so only this option can keep them out of the list.
  setenv("VORL_OPTIONS", "[dinput:off]", 1);
  vorl_input_open(&window_);
  EXPECT_EQ(vorl_find_device(&window_, "Joystick1"), nullptr);
  EXPECT_EQ(vorl_axis_names(&window_)[0], nullptr);
}

}  // namespace
