/*
 * Tests device registration, button codes, polling, axis handles and aliases against fake devices
 * that count the calls made to them. Devices live in the window record: looking up a button name
 * activates its device, and from then on vorl_next_event may poll it for events. Opening an axis
 * by name opens the device, which stays open until its last handle is closed. Aliases are set
 * without a window and are resolved before a name is looked up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/vorl_alias.h"
#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_log.h"
#include "platform/vorl_window_record.h"
#include "tests/common/temp_home.h"

namespace {

// A device whose operations only count their calls.
struct FakeDevice {
  // Must stay the first member: fake_of turns an InputDevice pointer back into the FakeDevice
  // around it by a plain cast, which only works at offset 0.
  InputDevice base;
  int activations, opens, closes, polls;
  int refuse_open;
  int axis_values[4];
};

FakeDevice *fake_of(InputDevice *device) { return reinterpret_cast<FakeDevice *>(device); }
int fake_activate(InputDevice *d) { return ++fake_of(d)->activations, 1; }
// Counts the attempt even when refuse_open makes it report failure with 0.
int fake_open(InputDevice *d) { return ++fake_of(d)->opens, !fake_of(d)->refuse_open; }
void fake_close(InputDevice *d) { fake_of(d)->closes++; }
int fake_read_axis(InputDevice *d, int index) { return fake_of(d)->axis_values[index]; }
// Each poll queues one press of button 1, coded as device id plus 1, so the code tells which
// device was polled.
void fake_poll(InputDevice *d) {
  fake_of(d)->polls++;
  vorl_push_event(d->window, d->id + 1, 1, 0, 0);
}
// Nothing to release, since the fakes are elements of the fixture's own array.
void fake_free(InputDevice *) {}

class InputDevices : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Keeps joysticks plugged into the test machine out of the window; it has to be set before a
    // test calls vorl_input_open.
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
    log_path_ = root() + "/log.txt";
    setenv("VORL_LOGFILE", log_path_.c_str(), 1);
  }
  // Input is closed while the fakes and the temporary home still exist. This also runs after tests
  // that never called vorl_input_open.
  void TearDown() override {
    vorl_input_close(&window_);
    TempHome::TearDown();
  }
  // Registers the next fake and returns it for inspection. The id is fetched before
  // vorl_add_device, because vorl_device_id steps past ids already in the window. A test can add
  // at most 8 devices, the size of fakes_.
  FakeDevice *add(const char *name, int buttons, int axes) {
    FakeDevice *fake = &fakes_[fake_count_++];
    *fake = FakeDevice{};
    InputDevice *d = &fake->base;
    d->name = name;
    d->id = vorl_device_id(&window_, name);
    d->buttons = buttons;
    d->axes = axes;
    d->activate = fake_activate;
    d->open = fake_open;
    d->close = fake_close;
    d->read_axis = fake_read_axis;
    d->poll = fake_poll;
    d->free = fake_free;
    vorl_add_device(&window_, d);
    return fake;
  }
  std::string log_text() { return read_file(log_path_); }

  VorlWindow window_{};
  FakeDevice fakes_[8];
  int fake_count_ = 0;
  std::string log_path_;
};

// An id is a 15-bit hash times 65536, which leaves the low 16 bits free for the button index. "Ab"
// hashes to 25153, so a second device of that name gets 25154 * 65536.
TEST_F(InputDevices, DeviceIdsHashTheNameAndStayUnique) {
  // "Ab": even sum 'A' = 65, odd sum 'b' = 98: (65 + 256 * 98) mod 32768.
  EXPECT_EQ(vorl_device_id(&window_, "Ab"), ((65 + 256 * 98) % 32768) * 65536);
  // "Joystick1" and "Joystick1#2" differ; two devices of one hash do not collide.
  FakeDevice *first = add("Ab", 2, 0);
  int second_id = vorl_device_id(&window_, "Ab");
  EXPECT_EQ(second_id, first->base.id + 65536);
  // A name whose hash is 0 moves on to the next id.
  EXPECT_EQ(vorl_device_id(&window_, ""), 65536);
  // Ids wrap within bits 16..30.
  EXPECT_EQ(vorl_device_id(&window_, "") & ~0x7fff0000, 0);
}

// Blanks and dots are dropped before the name is compared with the devices present. "Joy.stick 1"
// therefore also becomes "Joystick1", finds that and "#2" taken, and ends as "Joystick1#3".
TEST_F(InputDevices, RepeatedInstanceNamesGetNumbered) {
  char name[80];
  vorl_unique_device_name(&window_, "Joystick 1", name, sizeof name);
  EXPECT_STREQ(name, "Joystick1");
  add("Joystick1", 2, 2);
  vorl_unique_device_name(&window_, "Joystick 1", name, sizeof name);
  EXPECT_STREQ(name, "Joystick1#2");
  add("Joystick1#2", 2, 2);
  vorl_unique_device_name(&window_, "Joy.stick 1", name, sizeof name);
  EXPECT_STREQ(name, "Joystick1#3");
}

TEST_F(InputDevices, DeviceButtonsHaveCodesAndNames) {
  FakeDevice *stick = add("Joystick1", 4, 2);
  int code = 0;
  // The lookup itself activates the device; there is no separate call for it.
  ASSERT_EQ(vorl_key_code(&window_, &code, "Joystick1.key[3]"), 1);
  EXPECT_EQ(code, stick->base.id + 3);
  EXPECT_EQ(stick->base.active, 1);
  EXPECT_EQ(stick->activations, 1);
  ASSERT_EQ(vorl_key_code(&window_, &code, "Joystick1 button 2"), 1);
  EXPECT_EQ(code, stick->base.id + 2);
  EXPECT_STREQ(vorl_key_name(&window_, stick->base.id + 2), "Joystick1 button 2");
  EXPECT_EQ(vorl_key_code(&window_, &code, vorl_key_name(&window_, stick->base.id + 3)), 1);
  EXPECT_EQ(code, stick->base.id + 3);
  // Four buttons have indexes 0 to 3, so 4 and -1 are both refused.
  EXPECT_EQ(vorl_key_code(&window_, &code, "Joystick1.key[4]"), 0);
  EXPECT_EQ(vorl_key_code(&window_, &code, "Joystick1.key[-1]"), 0);
  EXPECT_EQ(vorl_key_code(&window_, &code, "Joystick2.key[0]"), 0);
}

TEST_F(InputDevices, ActiveDevicesArePolledWhenTheQueueIsEmpty) {
  FakeDevice *idle = add("Idle", 2, 0);
  FakeDevice *stick = add("Joystick1", 2, 0);
  int code = 0, down = 0;
  // Neither device is active yet, so the empty queue leads to no poll and the result is 0.
  EXPECT_EQ(vorl_next_event(&window_, &code, &down), 0);
  EXPECT_EQ(stick->polls, 0);
  ASSERT_EQ(vorl_key_code(&window_, &code, "Joystick1.key[1]"), 1);
  ASSERT_EQ(vorl_next_event(&window_, &code, &down), 1);
  EXPECT_EQ(code, stick->base.id + 1);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(stick->polls, 1);
  EXPECT_EQ(idle->polls, 0);
}

// The device is opened with the first handle and closed with the last; open_count keeps the number
// of handles in between.
TEST_F(InputDevices, AxisHandlesOpenAndCloseTheDeviceOnce) {
  FakeDevice *stick = add("Joystick1", 2, 2);
  stick->axis_values[1] = -1234;
  AxisHandle *a = vorl_axis_open(&window_, "Joystick1.axis[1]");
  AxisHandle *b = vorl_axis_open(&window_, "Joystick1 axis 0");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(stick->opens, 1);
  EXPECT_EQ(stick->base.open_count, 2);
  EXPECT_EQ(vorl_axis_read(a), -1234);
  // A refused index must not raise open_count, or the two closes below would leave it above 0 and
  // the device open.
  EXPECT_EQ(vorl_axis_open(&window_, "Joystick1.axis[2]"), nullptr);
  EXPECT_EQ(vorl_axis_open(&window_, "Joystick1.axis[-1]"), nullptr);
  vorl_axis_close(a);
  EXPECT_EQ(stick->closes, 0);
  vorl_axis_close(b);
  EXPECT_EQ(stick->closes, 1);
  EXPECT_EQ(stick->base.open_count, 0);
  stick->refuse_open = 1;
  EXPECT_EQ(vorl_axis_open(&window_, "Joystick1.axis[0]"), nullptr);
  // A failed open leaves no count behind; otherwise the next handle would take the device for open
  // already.
  EXPECT_EQ(stick->base.open_count, 0);
}

TEST_F(InputDevices, WindowAliasesAndTheCursorDevice) {
  vorl_input_open(&window_);
  EXPECT_NE(log_text().find("DirectInput disabled"), std::string::npos);
  int code = 0;
  ASSERT_EQ(vorl_key_code(&window_, &code, "cursor-left"), 1);
  EXPECT_EQ(code, 0x2000);
  ASSERT_EQ(vorl_key_code(&window_, &code, "cursor-right"), 1);
  EXPECT_EQ(code, 0x2002);
  AxisHandle *x = vorl_axis_open(&window_, "cursor-x");
  AxisHandle *y = vorl_axis_open(&window_, "cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(vorl_axis_read(x), 0);  // no window on screen
  vorl_axis_close(x);
  vorl_axis_close(y);
  // The disabled roll call found no axes, and its aliases do not exist.
  ASSERT_NE(vorl_axis_names(&window_), nullptr);
  EXPECT_EQ(vorl_axis_names(&window_)[0], nullptr);
  // A name without an alias resolves to itself.
  EXPECT_STREQ(vorl_alias_resolve("mouse-x"), "mouse-x");
}

TEST_F(InputDevices, TheFirstAliasWins) {
  EXPECT_EQ(vorl_alias("mouse-x", "Mouse.axis[0]"), 1);
  EXPECT_EQ(vorl_alias("mouse-x", "Joystick1.axis[0]"), 0);
  EXPECT_STREQ(vorl_alias_resolve("mouse-x"), "Mouse.axis[0]");
  EXPECT_NE(log_text().find("Second alias for 'mouse-x' ('Joystick1.axis[0]') ignored"), std::string::npos);
  // One level only: an alias of an alias is not followed.
  vorl_alias("steer", "mouse-x");
  EXPECT_STREQ(vorl_alias_resolve("steer"), "mouse-x");
  // Aliases name keys too.
  vorl_alias("fire", "Right Ctrl");
  int code = 0;
  ASSERT_EQ(vorl_key_code(nullptr, &code, "fire"), 1);
  EXPECT_EQ(code, 0x111D);
}

// The arrays hold equal text at different addresses, so getting one pointer back shows that the
// lookup goes by content. The result is not the caller's own buffer, and interned names can be
// compared by pointer.
TEST(Intern, OneCopyPerText) {
  char a[] = "Joystick1 axis 0";
  char b[] = "Joystick1 axis 0";
  const char *stored = vorl_intern(a);
  EXPECT_EQ(vorl_intern(b), stored);
  EXPECT_NE(stored, a);
  EXPECT_NE(vorl_intern("Joystick1 axis 1"), stored);
  EXPECT_STREQ(stored, "Joystick1 axis 0");
}

}  // namespace
