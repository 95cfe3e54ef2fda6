/*
 * Drives the in-game console by command line and by key press, then reads back the globals those
 * calls change. The fixture points the shell links at its own fields, so a command such as /bbopt
 * writes to the test object, and the answer is read from the newest line of the console ring. Game
 * time, simulation step and connection state are plain globals that a test sets before a command
 * to choose the branch it takes. Because they outlive a test, the fixture resets them before each
 * one and releases the packet queue and camera keys afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/game_clock.h"
#include "net/reliable.h"
#include "race/demo.h"
#include "race/net_state.h"
#include "render/camera.h"
#include "tests/common/temp_home.h"
#include "ui/binding_capture.h"
#include "ui/camera_keys.h"
#include "ui/console.h"
#include "ui/menu_draw.h"

namespace {

// Key codes share console_key's argument with typed characters. These values cannot be mistaken
// for printable text: 0x1C is below the space character and the others are above 0xFF.
constexpr int kEnter = 0x1C, kUp = 0x148, kDown = 0x150, kPageUp = 0x149, kPageDown = 0x151;

// The console with its shell links pointing at this fixture's own values.
class Console : public TempHome {
 protected:
  // The base class goes first so that the temporary home exists before anything else is set up.
  // Camera keys start with room for 16, which the sorting test deliberately outgrows.
  void SetUp() override {
    TempHome::SetUp();
    console_clear();
    console_input_reset();
    camera_reset();
    vorl_array_create(&camera_keys, sizeof(CameraKey), 16);
    ui_keys = UiKeys{};
    ui_keys.enter = kEnter;
    ui_keys.up = kUp;
    ui_keys.down = kDown;
    ui_keys.page_up = kPageUp;
    ui_keys.page_down = kPageDown;
    // Links are cleared before being set, so none can still point into the fixture object of an
    // earlier test, which is gone by now.
    console_shell = ConsoleShell{};
    console_shell.field_of_view = &fov_;
    console_shell.draw_fps = &draw_fps_;
    console_shell.spy = &spy_;
    console_shell.billboard_lookahead = &lookahead_;
    console_shell.message_lines = &message_lines_;
    console_shell.track_reload_requested = &reload_;
    console_shell.frame_time_histogram = histogram_;
    console_shell.viewed_slot = &viewed_slot_;
    // Well past the opening seconds in which chat is refused; the chat test moves the clock back
    // itself.
    game_clock = 100.0;
    server_socket = -1;
    sim_tick = 0;
  }
  // Queued packets must not survive a test: the send-file test expects an empty queue until its
  // first successful offer.
  void TearDown() override {
    net_reliable_reset();
    server_socket = -1;
    vorl_array_free(&camera_keys);
    TempHome::TearDown();
  }
  // Adding CONSOLE_LINES - 1 instead of subtracting 1 keeps the index from going negative: when
  // the next slot is 0, the newest line is in the last slot.
  static std::string last_line() { return console_ring[(console_ring_next + CONSOLE_LINES - 1) % CONSOLE_LINES]; }
  void type(const char *text) {
    for (const char *c = text; *c; c++) console_key(*c);
  }
  void enter(const char *text) {
    type(text);
    console_key(kEnter);
  }
  // The keyframe takes its step and position from the globals, so both are set first. sim_tick
  // stays at the given step afterwards, and a test that deletes by step must set it again.
  void add_key_at(int step, float x) {
    sim_tick = step;
    free_camera.position[0] = x;
    camera_add_keyframe();
  }
  float key_x(int i) const { return vorl_array_items<CameraKey>(&camera_keys)[i].position[0]; }

 public:
  // Public because the command table below names these fields as &Console::draw_fps_ from outside
  // the class. The slider runs from 10 to 170, the range /fov is held to.
  SliderWidget fov_ = {"Field Of View", 110, 1, 10, 170, {0, 0, 0, 0}, 0, 0};
  int draw_fps_ = 0, spy_ = 0, lookahead_ = 8, message_lines_ = 5, reload_ = 0, viewed_slot_ = 160;
  int histogram_[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// One command line: what console_execute gives, the newest console line
// ("" for none), and a value it must leave behind.
struct CommandCase {
  const char *line;
  int result;
  const char *message;
  // A null member pointer means the command has no value to check, and the expected number is then
  // ignored.
  int Console::*value;
  int expected;
};

class ConsoleCommands : public Console, public testing::WithParamInterface<CommandCase> {};

TEST_P(ConsoleCommands, ResultMessageAndEffect) {
  const CommandCase &c = GetParam();
  lookahead_ = 8;
  message_lines_ = 5;
  ASSERT_EQ(console_execute(c.line), c.result) << c.line;
  EXPECT_EQ(last_line(), c.message) << c.line;
  if (c.value) {
    EXPECT_EQ(this->*c.value, c.expected) << c.line;
  }
}

// Result 0 means the line was not used, while a recognised command with a bad argument still gives
// 1 and reports the unchanged value, as "/bbopt 99999" does with 8. A backslash works as the slash
// and spaces after the slash are skipped, but "/messagelines7" does not match because the name
// must end there. Cases are named by index, since a test name may not contain the punctuation
// found in the lines.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleCommands,
    testing::Values(
        CommandCase{"/togglefps", 1, "FPS display ON", &Console::draw_fps_, 1},
        CommandCase{"\\togglefps", 1, "FPS display ON", &Console::draw_fps_, 1},
        CommandCase{"/togglefps now", 0, "", &Console::draw_fps_, 0},
        CommandCase{"/togglespy", 1, "Spy mode ON", &Console::spy_, 1},
        CommandCase{"/nosuchcommand", 0, "", nullptr, 0},
        CommandCase{"/bbopt 12", 1, "Billboard optimization window is now 12", &Console::lookahead_, 12},
        CommandCase{"/bbopt", 1, "Billboard optimization window is now 8", &Console::lookahead_, 8},
        CommandCase{"/bbopt 99999", 1, "Billboard optimization window is now 8", &Console::lookahead_, 8},
        CommandCase{"/messagelines 7", 1, "Maximum showing messages is now 7", &Console::message_lines_, 7},
        CommandCase{"/  messagelines 9", 1, "Maximum showing messages is now 9", &Console::message_lines_, 9},
        CommandCase{"/messagelines7", 0, "", &Console::message_lines_, 5},
        CommandCase{"/messagelines -3", 1, "Maximum showing messages is now 5", &Console::message_lines_, 5},
        CommandCase{"/forcereload", 1, "Track will be reloaded on next restart", &Console::reload_, 1},
        CommandCase{"/pipe", 0, "", nullptr, 0}, CommandCase{"/camangle 10 20", 0, "", nullptr, 0},
        CommandCase{"/namedemo race1", 1, "Not currently recording a demo", nullptr, 0},
        CommandCase{"/fpshist", 1, "128=1 64=2 32=3 16=4 8=5 4=6 2=7 1=8 ", nullptr, 0},
        CommandCase{"/sendfile bad name", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr,
                    0},
        CommandCase{"/sendfile ../x", 1, "Filename may only contain alphanumeric characters, '_' or '.'", nullptr, 0},
        CommandCase{"/sendfile ok.txt", 1, "Not connected to server", nullptr, 0},
        CommandCase{"/addkey", 1, "Keyframe added", nullptr, 0},
        CommandCase{"/clearkeys", 1, "Keyframes cleared", nullptr, 0}),
    [](const testing::TestParamInfo<CommandCase> &info) { return "Line" + std::to_string(info.index); });

TEST_F(Console, TheMessageLinesBoundAcceptsTheEndsAndRefusesBeyond) {
  EXPECT_EQ(console_execute("/messagelines 100"), 1);
  EXPECT_EQ(message_lines_, 100);
  console_execute("/messagelines 101");
  EXPECT_EQ(message_lines_, 100);
  console_execute("/messagelines 0");
  EXPECT_EQ(message_lines_, 0);
}

// Unlike "/messagelines7", "/fovea" still reaches its command, which answers with its usage,
// returns 1 and leaves the value at 45.
TEST_F(Console, FieldOfViewIsClampedAndAWordThatOnlyStartsLikeItIsUsage) {
  EXPECT_EQ(console_execute("/fov 200"), 1);
  EXPECT_EQ(last_line(), "fov set");
  EXPECT_EQ(fov_.value, 170);
  console_execute("/fov 45");
  EXPECT_EQ(fov_.value, 45);
  EXPECT_EQ(console_execute("/fovea"), 1);
  EXPECT_EQ(last_line(), "Usage: fov <degrees>");
  EXPECT_EQ(fov_.value, 45);
}

// Printing clears the buckets through the shell link, so the second call reports zeros.
TEST_F(Console, FrameHistogramIsShownOnceThenEmptied) {
  console_execute("/fpshist");
  for (int bucket : histogram_) EXPECT_EQ(bucket, 0);
  console_execute("/fpshist");
  EXPECT_EQ(last_line(), "128=0 64=0 32=0 16=0 8=0 4=0 2=0 1=0 ");
}

// The line at 3.0 is accepted and starts the wait even though there is no server. One at 4.0, a
// second later, is refused, and one at 5.5 goes through.
TEST_F(Console, ChatFollowsTheFloodRuleOfflineAndOnline) {
  game_clock = 1.5;  // the first two seconds of play refuse chat too
  EXPECT_EQ(console_execute("hello"), 0);
  EXPECT_EQ(last_line(), "No one likes a spammer");
  game_clock = 3.0;
  EXPECT_EQ(console_execute("hello"), 1);
  EXPECT_EQ(last_line(), "Not connected to server");
  game_clock = 4.0;  // the offline line counted for the flood test
  EXPECT_EQ(console_execute("hello"), 0);
  server_socket = 3;
  game_clock = 5.5;
  EXPECT_EQ(console_execute("%s%n hi"), 1);
  ASSERT_NE(net_send_queue, nullptr);
  EXPECT_EQ(net_send_queue->packet[13], SUBTYPE_CHAT);
  // The text follows 14 bytes of header and is counted without a terminator. The percent signs
  // arrive unchanged, so chat text must never be used as a format string.
  EXPECT_EQ(net_send_queue->packet_length, 14 + 7);
  EXPECT_EQ(std::string((const char *)net_send_queue->packet + 14, 7), "%s%n hi");
}

TEST_F(Console, HistoryKeepsFinishedLinesNewestFirstAndBrowsedEdits) {
  console_key(kUp);  // only the line being written: it stays
  EXPECT_STREQ(console_input.text, "");
  enter("/clearkeys");
  enter("/addkey");
  // Entry 0 is the line being written, so two finished lines make a count of three.
  EXPECT_EQ(console_history_count, 3);
  EXPECT_STREQ(console_history[1], "/addkey");
  EXPECT_STREQ(console_history[2], "/clearkeys");
  type("/lis");
  console_key(kUp);
  EXPECT_STREQ(console_input.text, "/addkey");
  EXPECT_EQ(console_input.cursor, 7);
  // Edits a recalled line. The change stays with that entry while browsing, so coming back down
  // shows "/addkeyx".
  console_key('x');
  console_key(kUp);
  console_key(kUp);  // the oldest line holds
  EXPECT_STREQ(console_input.text, "/clearkeys");
  console_key(kDown);
  EXPECT_STREQ(console_input.text, "/addkeyx");
  console_key(kDown);
  EXPECT_STREQ(console_input.text, "/lis");
  // A line that is not used stays in the input and out of the history.
  enter("tkeys");
  // The restored "/lis" plus "tkeys" made "/listkeys", which was used, so the input empties and
  // the count goes from 3 to 4.
  EXPECT_STREQ(console_input.text, "");
  EXPECT_EQ(console_history_count, 4);
  EXPECT_STREQ(console_history[1], "/listkeys");
  type("/bogus");
  console_key(kEnter);
  EXPECT_STREQ(console_input.text, "/bogus");
  EXPECT_EQ(console_history_count, 4);
}

// The limit of 100 includes the line being written, which leaves 99 finished ones: 149 at index 1
// down to 51 at index 99.
TEST_F(Console, AFullHistoryDropsTheOldestLine) {
  for (int i = 0; i < 150; i++) enter(("/bbopt " + std::to_string(i)).c_str());
  EXPECT_EQ(console_history_count, 100);
  EXPECT_STREQ(console_history[1], "/bbopt 149");
  EXPECT_STREQ(console_history[99], "/bbopt 51");
  EXPECT_STREQ(console_history[0], "");
}

// The top of the range is the 1000 lines of the ring less the 50 on a page, so scrolling back
// stops with the oldest line on the top row.
TEST_F(Console, ScrollMovesOneLineAPressWithinItsRange) {
  for (int i = 0; i < 1000; i++) console_key(kPageUp);
  EXPECT_EQ(console_scroll, 950);
  console_key(kPageDown);
  EXPECT_EQ(console_scroll, 949);
  for (int i = 0; i < 1000; i++) console_key(kPageDown);
  EXPECT_EQ(console_scroll, 0);
}

// The page shows the ring's newest 50 lines at the bottom, or the lines
// the scroll went back to, whatever the ring's next line.
TEST_F(Console, ThePageRowsFollowTheRingAndTheScroll) {
  // Five more messages than the ring holds: the first five are overwritten, the next slot is 5 and
  // "message 6" is the oldest left.
  for (int i = 1; i <= 1005; i++) console_messagef("message %d", i);
  ASSERT_EQ(console_ring_next, 5);
  const struct {
    int scroll, row;
    const char *line;
  } cases[] = {
      {0, MENU_CONSOLE_ROWS - 1, "message 1005"},
      {0, 0, "message 956"},
      // The bottom row shows the carets; the one above is the twelfth-newest.
      {10, MENU_CONSOLE_ROWS - 2, "message 994"},
      {950, 0, "message 6"},
      {950, MENU_CONSOLE_ROWS - 2, "message 54"},
  };
  // A row shows message 1005 - scroll - rows below it: scroll 950 at the top row, with 49 rows
  // below, gives 6. The index is checked before it is used on the ring.
  for (const auto &c : cases) {
    console_scroll = c.scroll;
    int line = menu_console_line(c.row);
    ASSERT_GE(line, 0) << c.scroll;
    ASSERT_LT(line, CONSOLE_LINES) << c.scroll;
    EXPECT_STREQ(console_ring[line], c.line) << c.scroll << " row " << c.row;
  }
}

// A key name wins over an axis, and an axis_max of 0 counts as positive. The prompt appears only
// when the capture points at this very widget, which is why the other cases point it at an
// identical copy. The 1500-character name is cut to 1023, leaving room for the terminator.
TEST_F(Console, ABindingRowNamesItsKeyItsAxisAndDirectionOrNone) {
  BindingWidget binding = {"Throttle", nullptr, 0, nullptr, nullptr, 0.0625f, 0.9375f, {0, 0, 0, 0}};
  BindingWidget other = binding;
  const std::string long_key(1500, 'k');
  const struct {
    const char *key, *axis;
    float axis_max;
    bool captured;
    std::string shown;
  } cases[] = {
      {nullptr, nullptr, 1, false, "None"},
      {"Up", nullptr, 1, false, "Up"},
      {"Up", "Joystick1 Y", 1, false, "Up"},
      {nullptr, "Joystick1 Y", 0, false, "Joystick1 Y (Positive)"},
      {nullptr, "Joystick1 Y", -1, false, "Joystick1 Y (Negative)"},
      {"Up", nullptr, 1, true, "<<PRESS A KEY>>"},
      {long_key.c_str(), nullptr, 1, false, std::string(1023, 'k')},
  };
  for (const auto &c : cases) {
    binding.key_name = c.key;
    binding.axis_name = c.axis;
    binding.axis_max = c.axis_max;
    binding_capture = c.captured ? &binding : &other;
    char text[MENU_BINDING_TEXT_BYTES];
    menu_binding_text(&binding, text, sizeof text);
    EXPECT_EQ(text, c.shown);
  }
  // The capture pointer is global and refers to a local widget, so it must be cleared before the
  // test returns.
  binding_capture = nullptr;
}

struct DeleteCase {
  int tick;
  float kept_x;
};

// Step 180 is 80 from the first key and 120 from the second, so the first goes and x = 3 stays. At
// 200 the distances tie and the earlier key goes. Before the first key or after the last, the key
// at that end is removed.
TEST_F(Console, DeleteKeyRemovesTheNearerOfTheTwoKeysAroundTheStep) {
  const DeleteCase cases[] = {{180, 3}, {220, 1}, {200, 3}, {50, 3}, {400, 1}};
  for (const DeleteCase &c : cases) {
    camera_keys.count = 0;
    add_key_at(100, 1);
    add_key_at(300, 3);
    sim_tick = c.tick;
    EXPECT_EQ(console_execute("/deletekey"), 1);
    ASSERT_EQ(camera_keys.count, 1) << c.tick;
    EXPECT_EQ(key_x(0), c.kept_x) << c.tick;
  }
  console_execute("/rmkey");  // one key left: the list empties
  EXPECT_EQ(camera_keys.count, 0);
}

// A new key goes after those already at its step, so the two at step 100 stay in the order they
// were added, ahead of the one at 300.
TEST_F(Console, KeysStaySortedAndKeysAtOneStepKeepTheirOrder) {
  add_key_at(300, 1);
  add_key_at(100, 2);
  add_key_at(100, 3);
  for (int i = 0; i < 20; i++) add_key_at(400 + i, 10);  // grows past the first block
  ASSERT_EQ(camera_keys.count, 23);
  EXPECT_EQ(key_x(0), 2);
  EXPECT_EQ(key_x(1), 3);
  EXPECT_EQ(key_x(2), 1);
}

// A yaw of a quarter turn gives a quaternion about the y axis, stored x, y, z, w: sin 45° and cos
// 45° are both about 0.71. Step 256 is listed as time 2.00, that is 128 steps a second.
TEST_F(Console, AKeyHoldsTheFreeCameraTurnAndTheFieldOfView) {
  free_camera.yaw = (float)M_PI / 2;
  free_camera.pitch = 0;
  fov_.value = 60;
  sim_tick = 256;
  console_execute("/addkey");
  const CameraKey &k = vorl_array_items<CameraKey>(&camera_keys)[0];
  EXPECT_NEAR(k.quat[0], 0, 1e-6);
  EXPECT_NEAR(k.quat[1], std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(k.quat[2], 0, 1e-6);
  EXPECT_NEAR(k.quat[3], std::sqrt(0.5), 1e-6);
  EXPECT_EQ(k.fov, 60);
  EXPECT_EQ(k.step, 256);
  console_execute("/listkeys");
  EXPECT_EQ(last_line(), "pos = { 0.00, 0.00, 0.00 }, rot = { 0.00, 0.71, -0.00, 0.71 }, time = 2.00");
}

TEST_F(Console, NameDemoWhileRecordingAddsTheSuffixOnceAndRefusesPaths) {
  // An open writer is what makes the command treat a demo as being recorded; without one it only
  // answers that nothing is.
  demo_writer = fs_open("@rec.dvdemo", "wb");
  ASSERT_NE(demo_writer, nullptr);
  // The longest name leaves room for the suffix and the terminator.
  const std::string longest(1016, 'a'), longest_stored = longest + ".dvdemo";
  // 1016 letters and the 7 characters of ".dvdemo" make 1023, and the terminator fills 1024. One
  // more letter is refused.
  const std::string longest_line = "/namedemo " + longest, too_long = longest_line + "a";
  const struct {
    const char *line;
    const char *stored;
    const char *message;
  } cases[] = {
      {"/namedemo race1", "race1.dvdemo", "Demo name updated"},
      {"/namedemo  best.dvdemo extra", "best.dvdemo", "Demo name updated"},
      {"/namedemo ..", "best.dvdemo", "Bad demo name \"..\""},
      {"/namedemo", "best.dvdemo", "Bad demo name \"\""},
      {longest_line.c_str(), longest_stored.c_str(), "Demo name updated"},
      {too_long.c_str(), longest_stored.c_str(), "Name too long"},
  };
  // Order matters: a refused name must leave the one stored by the case before it.
  for (const auto &c : cases) {
    console_execute(c.line);
    EXPECT_STREQ(demo_save_name, c.stored) << c.line;
    EXPECT_EQ(last_line(), c.message) << c.line;
  }
  fs_close(demo_writer);
  demo_writer = nullptr;
}

// Only names under the outgoing folder of the home directory are offered. A name with no file
// there is still a used command, but it queues nothing.
TEST_F(Console, SendFileOpensTheOutgoingFileAndQueuesTheOffer) {
  write_file(home_dir() + "outgoing/lap_1.txt", "data");
  server_socket = 3;
  EXPECT_EQ(console_execute("/sendfile missing.txt"), 1);
  EXPECT_EQ(net_send_queue, nullptr);
  console_execute("/sendfile   lap_1.txt");
  EXPECT_EQ(last_line(), "Sending file");
  EXPECT_NE(send_file_stream, nullptr);
  EXPECT_STREQ(send_file_name_command, "namefile lap_1.txt");
  ASSERT_NE(net_send_queue, nullptr);
  EXPECT_EQ(std::string((const char *)net_send_queue->packet + 14, 8), "sendfile");
  console_execute("/sendfile lap_1.txt");
  // Starting again while a transfer is open writes two lines, so the notice about the old one is
  // the second newest.
  EXPECT_EQ(console_ring[(console_ring_next + CONSOLE_LINES - 2) % CONSOLE_LINES],
            std::string("Stopping previous transfer"));
}

}  // namespace
