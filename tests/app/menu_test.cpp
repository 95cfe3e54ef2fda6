// The menu state machine driven by keys, the lineup rotation and binding
// capture, with the game shell's pages installed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/bindings.h"
#include "app/frame_loop.h"
#include "app/menu_page_draw.h"
#include "app/menu_pages.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/step_input.h"
#include "gfx/settings.h"
#include "net/net.h"
#include "platform/vorl_input.h"
#include "platform/vorl_window_record.h"
#include "race/rider_slots.h"
#include "ui/binding_capture.h"
#include "ui/menu.h"

namespace {

// Drives the menus by calling menu_key, menu_hover and the binding capture functions directly,
// then checks the globals they leave behind, such as menu_id, menu_item and the bound widgets. The
// Menu fixture resets that state and installs the pages before each test. Capture adds a window
// record with a fake joystick linked into it, so an axis can be bound and read without hardware.
// Because the state is global, the tests put back by hand several values that the fixtures do not
// reset.
constexpr int kEnter = 0x101C, kUp = 0x1148, kDown = 0x1150, kEsc = 0x1001, kSpace = 0x20, kF = 0x1021, kPgUp = 0x1149;

class Menu : public testing::Test {
 protected:
  void SetUp() override {
    menu_reset();
    quit_ = 0;
    // The pages get the address of quit_, so a confirmed quit shows up as a 1 in the fixture and
    // the test program runs on.
    menu_pages_install(&quit_);
    // Clears keys that one test adds for itself, such as the right key in the bike model test.
    ui_keys = UiKeys{};
    ui_keys.enter = kEnter;
    ui_keys.up = kUp;
    ui_keys.down = kDown;
    ui_keys.esc = kEsc;
    ui_keys.page_up = kPgUp;
  }
  void TearDown() override {
    binding_capture_end();
    menu_reset();
  }
  // Keys as the frame loop hands them over, the blocked flag cleared after
  // each as the loop does once a frame.
  void keys(const std::vector<int> &codes) {
    for (int code : codes) {
      menu_key(code);
      menu_input_blocked = 0;
    }
  }
  int quit_ = 0;
};

struct MenuCase {
  int start_page;
  std::vector<int> keys;
  int page, item;
};

TEST_F(Menu, KeySequencesReachTheirPageAndItem) {
  // The focus starts on item 0 and the ninth item is Quit, so eight downs reach item 8.
  const std::vector<int> eight_downs(8, kDown);
  std::vector<int> to_quit = eight_downs;
  to_quit.push_back(kEnter);
  // Long runs of downs show that the focus stops at the last item and does not wrap: 60 downs on
  // the New Race page end on 46. Enter on item 0 of a page below the main menu leads back, which
  // is why the Time Trial case ends where it began: the first Enter opens the chooser and the
  // second takes its Cancel.
  const MenuCase cases[] = {
      {MENU_MAIN, {kUp}, MENU_MAIN, 0},  // the first item holds
      {MENU_MAIN, std::vector<int>(20, kDown), MENU_MAIN, 8},
      {MENU_MAIN, {kEnter}, MENU_NEW_RACE, 0},
      {MENU_MAIN, {kDown, kSpace}, MENU_PLAYBACK, 0},
      {MENU_MAIN, {kDown, kDown, kDown, kEnter}, MENU_TIME_TRIAL, 0},
      {MENU_MAIN, {kDown, kDown, kDown, kDown, kDown, kEnter, kDown, kEnter}, MENU_SUSPENSION, 0},
      {MENU_MAIN, {kDown, kDown, kDown, kDown, kDown, kDown, kEnter, kDown, kEnter}, MENU_ADVANCED_GRAPHICS, 0},
      {MENU_ADVANCED_GRAPHICS, {kEnter}, MENU_GRAPHICS_SOUND, 0},
      {MENU_SUSPENSION, std::vector<int>(30, kDown), MENU_SUSPENSION, 16},
      {MENU_STABILITY, {kEnter}, MENU_BIKE_SETUP, 0},
      {MENU_NEW_RACE, {kEnter}, MENU_MAIN, 0},
      {MENU_NEW_RACE, std::vector<int>(60, kDown), MENU_NEW_RACE, 46},
      {MENU_NEW_RACE, {kDown, kDown, kEnter}, MENU_CHOOSER, 0},
      {MENU_TIME_TRIAL, {kDown, kDown, kEnter, kEnter}, MENU_TIME_TRIAL, 0},  // chooser cancelled
      {MENU_CONTROLS, std::vector<int>(30, kDown), MENU_CONTROLS, 20},
      {MENU_BIKE_SETUP, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, '*'}, MENU_STABILITY, 0},
      {MENU_MAIN, to_quit, MENU_QUIT, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    menu_open(cases[i].start_page);
    keys(cases[i].keys);
    EXPECT_EQ(menu_id, cases[i].page) << "case " << i;
    EXPECT_EQ(menu_item, cases[i].item) << "case " << i;
  }
  // The last case ends on the quit page, and opening that page must not by itself set the flag.
  EXPECT_EQ(quit_, 0);
}

TEST_F(Menu, TheKeyThatChoseQuitDoesNotAnswerTheQuitPage) {
  menu_open(MENU_MAIN);
  menu_item = 8;
  // Calls menu_key directly because keys() would clear the blocked flag that this test is about.
  menu_key(kEnter);
  EXPECT_EQ(menu_id, MENU_QUIT);
  EXPECT_EQ(menu_input_blocked, 1);
  menu_key(kEnter);  // still the same event's echo: ignored
  EXPECT_EQ(quit_, 0);
  // Stands for the start of the next frame, after which any key answers the page.
  menu_input_blocked = 0;
  menu_key('x');
  EXPECT_EQ(quit_, 1);
}

TEST_F(Menu, TheChooserPagesSkipEmptyEntriesAndStoreTheChoice) {
  static const char *names[45];
  static char text[45][16];
  for (int i = 0; i < 45; i++) {
    snprintf(text[i], sizeof text[i], "t%d", i);
    names[i] = text[i];
  }
  // 45 names at 20 entries a page make pages of 20, 20 and 5. Entry n of a page sits at menu item
  // n + 2, with Cancel at item 0 and Next Page at item 22.
  ChoiceWidget choice = {"Track", names, 45, 3, {0, 0, 0, 0}};
  menu_open(MENU_NEW_RACE);
  menu_open_chooser(&choice, "Choose Track", menu_chooser_store);
  EXPECT_STREQ(chooser_entries[19].label, "t19");
  keys({kEnter});  // Cancel goes back where the chooser came from
  EXPECT_EQ(menu_id, MENU_NEW_RACE);
  menu_open_chooser(&choice, "Choose Track", menu_chooser_store);
  menu_item = 22;
  // The page goes from 0 to 1 to 2 and then stays, with the focus still on Next Page.
  keys({kEnter, kEnter, kEnter});  // Next Page past the last page stays on it
  EXPECT_EQ(chooser_page, 2);
  EXPECT_STREQ(chooser_entries[4].label, "t44");
  EXPECT_EQ(chooser_entries[5].label, nullptr);
  menu_item = 6;  // entry 5, the last filled one
  keys({kDown});
  // Items 7 to 21 are the 15 empty entries, so one down goes from 6 straight to 22, and one up
  // comes back over them.
  EXPECT_EQ(menu_item, 22);
  keys({kUp});
  EXPECT_EQ(menu_item, 6);
  keys({kEnter});
  EXPECT_EQ(menu_id, MENU_NEW_RACE);
  EXPECT_EQ(menu_item, 0);
  // Page 2, entry 4: 2 * 20 + 4 = 44.
  EXPECT_EQ(choice.index, 44);
}

TEST_F(Menu, HoverFocusesTheItemUnderThePointerOnlyWhenItMoves) {
  menu_open(MENU_TIME_TRIAL);
  const MenuPage *page = menu_page(MENU_TIME_TRIAL);
  static_cast<ChoiceWidget *>(page->items[2].record)->rect = {10, 100, 200, 120};
  pointer_x = 50;
  pointer_y = 110;
  menu_hover();
  EXPECT_EQ(menu_item, 2);
  // Moves the focus away by hand, so a second hover that wrongly refocused item 2 would be
  // noticed.
  menu_item = 4;
  menu_hover();  // the pointer has not moved
  EXPECT_EQ(menu_item, 4);
  // The rectangle was written into the page's own record, not a copy, so it is cleared for the
  // tests that follow.
  static_cast<ChoiceWidget *>(page->items[2].record)->rect = {0, 0, 0, 0};
}

TEST_F(Menu, ANewBikeModelResetsItsGraphicsAndIsSentAgain) {
  constexpr int kRight = 0x114D;
  ui_keys.right = kRight;
  menu_open(MENU_BIKE_SETUP);
  menu_item = 3;
  int before = bike_choice.index;
  // Starts from a texture other than 0, or the reset would not show.
  bike_texture_choice.index = 1;
  net_rider_info_dirty = 0;
  menu_key(kRight);
  EXPECT_NE(bike_choice.index, before);
  EXPECT_EQ(bike_texture_choice.index, 0);
  EXPECT_EQ(net_rider_info_dirty, 1);
  keys({kEnter});
  EXPECT_EQ(menu_id, MENU_CHOOSER);
  EXPECT_STREQ(chooser_title, "Choose Bike");
  // Cleared again so that the check below proves the chooser's way of changing the bike also marks
  // the rider info, not just the right key.
  net_rider_info_dirty = 0;
  // Item 2 + index holds for the chooser's first page alone, so this relies on the starting model
  // being among the first 20.
  menu_item = 2 + before;  // the first model again
  keys({kEnter});
  EXPECT_EQ(menu_id, MENU_BIKE_SETUP);
  EXPECT_EQ(bike_choice.index, before);
  EXPECT_EQ(net_rider_info_dirty, 1);
}

// The preset line names the last preset whose twelve settings all hold.
TEST_F(Menu, TheGraphicsPageNamesThePresetTheSettingsHold) {
  for (int preset = 0; preset < GRAPHICS_PRESET_COUNT; preset++) {
    settings_apply_graphics_preset(preset);
    int named = menu_current_graphics_preset();
    // No two columns share all twelve values, so each preset names itself.
    EXPECT_EQ(named, preset);
  }
  settings_apply_graphics_preset(GRAPHICS_NORMAL);
  // Makes sure a preset matches first, so that the -1 below can come from nothing but the slider.
  ASSERT_EQ(menu_current_graphics_preset(), GRAPHICS_NORMAL);
  roost_density_slider.value = 999;
  EXPECT_EQ(menu_current_graphics_preset(), -1);
}

TEST_F(Menu, OnlyHardwareDirectNeedsFramebufferObjects) {
  // The fixture does not reset these two globals, so the test saves them and restores them at the
  // end.
  const int saved_fbo = fbo_supported, saved_method = render_texture_choice.index;
  for (int method = 0; method < render_texture_choice.count; method++) {
    render_texture_choice.index = method;
    fbo_supported = 1;
    EXPECT_TRUE(menu_render_method_available()) << method;
    fbo_supported = 0;
    // Finds the method by its option text, so the options can be reordered without touching the
    // test.
    EXPECT_EQ(menu_render_method_available(), strcmp(render_texture_choice.options[method], "Hardware/Direct") != 0)
        << method;
  }
  fbo_supported = saved_fbo;
  render_texture_choice.index = saved_method;
}

TEST_F(Menu, LineupRotationIsANonNegativeModulo) {
  // The cases show a modulus of 160. For -161 the C++ remainder is -1, and adding 160 gives slot
  // 159; 321 leaves 1 after two full turns.
  const struct {
    int rotate;
    int slot_of_first;
  } cases[] = {{1, 1}, {0, 0}, {159, 159}, {160, 0}, {-1, 159}, {-161, 159}, {321, 1}};
  for (const auto &c : cases) {
    int lineup[MAX_RIDERS] = {};
    lineup[0] = 7;
    menu_rotate_lineup(lineup, c.rotate);
    EXPECT_EQ(lineup[c.slot_of_first], 7) << c.rotate;
  }
}

// A fake joystick whose axes the test moves.
struct Stick {
  // Must stay the first member: stick_read gets a pointer to it and casts that back to the whole
  // Stick.
  InputDevice base;
  int values[2];
};
int stick_open(InputDevice *) { return 1; }
void stick_close(InputDevice *) {}
int stick_read(InputDevice *d, int index) { return reinterpret_cast<Stick *>(d)->values[index]; }
void stick_poll(InputDevice *) {}
// The stick is a member of the fixture, not a heap object, so there is nothing to release.
void stick_free(InputDevice *) {}

class Capture : public Menu {
 protected:
  void SetUp() override {
    Menu::SetUp();
    stick_.base = InputDevice{};
    stick_.base.name = "Joystick1";
    stick_.base.id = vorl_device_id(&window_, "Joystick1");
    stick_.base.axes = 2;
    stick_.base.open = stick_open;
    stick_.base.close = stick_close;
    stick_.base.read_axis = stick_read;
    stick_.base.poll = stick_poll;
    stick_.base.free = stick_free;
    // Links the fixture's own stick into the window record by pointer, so TearDown has to empty
    // the device list again.
    vorl_add_device(&window_, &stick_.base);
    window_.axis_names = axis_names_;
    binding_capture_window = &window_;
    saved_ = throttle_binding;
  }
  void TearDown() override {
    binding_capture_end();
    // Closes the axis a test may have bound before the saved binding overwrites the pointer to it,
    // and while the window and stick still exist.
    vorl_axis_close(throttle_binding.axis);
    throttle_binding = saved_;
    binding_capture_window = nullptr;
    window_.axis_names = nullptr;
    window_.input_devices = nullptr;
    Menu::TearDown();
  }
  VorlWindow window_{};
  Stick stick_{};
  // The names use the device name set in SetUp, and a null pointer ends the list.
  const char *axis_names_[3] = {"Joystick1.axis[0]", "Joystick1.axis[1]", nullptr};
  BindingWidget saved_;
};

TEST_F(Capture, ANamedKeyBecomesTheBindingAndEscCancels) {
  menu_open(MENU_CONTROLS);
  keys({kDown, kEnter});
  ASSERT_EQ(binding_capture, &throttle_binding);
  // A return of 0 means the key was not used and the capture goes on.
  EXPECT_EQ(binding_capture_key(0x7FFF0000), 0);  // a code with no name
  EXPECT_EQ(binding_capture, &throttle_binding);
  EXPECT_EQ(binding_capture_key(kF), 1);
  EXPECT_EQ(binding_capture, nullptr);
  EXPECT_EQ(throttle_binding.key_code, kF);
  EXPECT_STREQ(throttle_binding.key_name, "F");
  EXPECT_EQ(throttle_binding.axis_name, nullptr);
  menu_watch_axes(&throttle_binding);
  // Esc also returns 1, so that result says the capture is over, not that the binding changed; F
  // stays bound.
  EXPECT_EQ(binding_capture_key(kEsc), 1);
  EXPECT_EQ(throttle_binding.key_code, kF);
}

TEST_F(Capture, TheAxisPushedFurthestPastHalfWayBecomesTheBinding) {
  stick_.values[0] = 20000;  // not centred when capture starts: ignored
  menu_watch_axes(&throttle_binding);
  // Of the two axes, the one already deflected is left out, so a stick or pedal resting off centre
  // cannot bind itself.
  EXPECT_EQ(capture_axis_count, 1);
  stick_.values[1] = 10000;
  EXPECT_EQ(binding_capture_axes(), 0);  // not past half way
  stick_.values[1] = -30000;
  EXPECT_EQ(binding_capture_axes(), 1);
  EXPECT_EQ(binding_capture, nullptr);
  EXPECT_STREQ(throttle_binding.axis_name, "Joystick1.axis[1]");
  EXPECT_EQ(throttle_binding.key_code, 0);
  // The range is not the reading, which would be -30000 / 32768, about -0.92. It runs from 1/16 to
  // 15/16 of the travel, with the sign of the push.
  EXPECT_FLOAT_EQ(throttle_binding.axis_min, -0.0625f);
  EXPECT_FLOAT_EQ(throttle_binding.axis_max, -0.9375f);
  ASSERT_NE(throttle_binding.axis, nullptr);
  // Reading through the binding shows that the capture opened the axis as well as naming it.
  EXPECT_EQ(vorl_axis_read(throttle_binding.axis), -30000);
}

}  // namespace
