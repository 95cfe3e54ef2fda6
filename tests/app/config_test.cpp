// The configuration file, the setup block and the start values of the
// settings, each case in a home folder of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/named_setups.h"
#include "app/plain_settings.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "app/video_modes.h"
#include "core/console.h"
#include "core/fs.h"
#include "platform/vorl_display_modes.h"
#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"

namespace {

// Cases run the game's own start-up steps and configuration code on a text they put in their home
// folder, then compare the global settings, or the text written back, with fixed expectations. A
// case that needs a file writes it before start(), which applies the presets first and the file's
// lines over them. Widgets, bindings and the console ring are globals shared with the code under
// test, so loops put back by hand what an earlier round changed. Later cases interrupt or limit
// the writing itself, and the last ones cover named setups, which hold only part of the settings.
class Config : public TempHome {
 protected:
  // The settings part of start-up, in the game's order.
  void start() {
    // The presets go first and the file last: both set the same sliders, so a preset applied after
    // config_read() would wipe out a line such as roll_damping=90.
    setting_apply_stability_preset((int)stability_slider.value);
    settings_apply_graphics_preset(GRAPHICS_COMPATIBILITY);
    settings_build_texture_choices();
    config_read();
  }
  void write_config(const std::string &text) { write_file(home_dir() + "config", text); }
  std::string written() { return read_file(home_dir() + "config"); }
  // Gives the option's text, so a case does not depend on its place in the list. The index must
  // lie inside the options.
  static std::string option(const ChoiceWidget &c) { return c.options[c.index]; }
};

// Matches part of a line anywhere in the ring, so a message left by an earlier step of the same
// case counts too. Loops that need a fresh message call console_clear() first.
bool console_has(const char *text) {
  for (const auto &line : console_ring) {
    if (strstr(line, text)) return true;
  }
  return false;
}

TEST_F(Config, NoFileGivesTheStartValues) {
  start();
  // 80 is what the stability preset gives at its top end, see StabilityPresetEnds.
  EXPECT_EQ(roll_damping_slider.value, 80);
  EXPECT_EQ(direct_steering_slider.value, 0);
  EXPECT_EQ(roll_limit_factor_slider.value, 32);
  EXPECT_EQ(ground_detail_slider.value, 70);
  EXPECT_EQ(roost_density_slider.value, 1000);
  EXPECT_EQ(option(render_texture_choice), "Software");
  EXPECT_EQ(option(ground_texture_dim_choice), "64x64");
  EXPECT_EQ(option(texture_compress_choice), "No");
  // Records outside the presets keep their built-in values.
  EXPECT_EQ(fov_slider.value, 110);
  EXPECT_EQ(laps_slider.value, 5);
  EXPECT_EQ(option(bike_choice), "450sxf(2013)");
  EXPECT_STREQ(name_field.text, "Joe Motocross");
  EXPECT_STREQ(number_field.text, "999");
  EXPECT_STREQ(configured_track_name, "rabbithill");
  EXPECT_EQ(option(bike_texture_choice), "default");
  EXPECT_STREQ(dab_binding.key_name, "right ctrl");
  EXPECT_STREQ(rewind_binding.key_name, "\\");
  EXPECT_EQ(xres, 640);
}

TEST_F(Config, StabilityFiftyInterpolatesTheAdvancedSettings) {
  // The preset is not one straight line. Roll damping goes from 40 at 0 to 50 at 20 and 65 at 50,
  // half a unit a point, but gains only 2.5 from 90 to 100. The restricted lock falls from 45 to
  // 15 over the first 20 points, then only to 7.5 at 50.
  write_config("stability=50\n");
  start();
  struct Case {
    const SliderWidget *slider;
    double value;
  } cases[] = {
      {&leveling_slider, 20},
      {&roll_damping_slider, 65},
      {&roll_limit_angle_slider, 42.5},
      {&roll_limit_factor_slider, 21},
      {&steering_damping_slider, 45},
      {&steering_strength_slider, 75},
      {&direct_steering_slider, 1},
      {&max_steering_force_slider, 400},
      {&slow_damping_speed_slider, 40},
      {&slow_damping_factor_slider, 1.75},
      {&land_damping_falloff_slider, 0.25},
      {&land_damping_factor_slider, 2},
      {&full_lock_speed_slider, 10},
      {&restricted_lock_speed_slider, 50},
      {&restricted_lock_slider, 7.5},
  };
  // Compared as floats, since interpolated values may carry rounding; the label names the slider
  // that is off.
  for (const Case &c : cases) EXPECT_FLOAT_EQ((float)c.slider->value, (float)c.value) << c.slider->label;
  EXPECT_EQ(stability_slider.value, 50);
}

TEST_F(Config, StabilityPresetEnds) {
  struct Case {
    // Values outside 0 to 100 act as the nearer end: -20 gives the same as 0, and 500 the same as
    // 100.
    int stability;
    double roll_damping, restricted_lock;
  } cases[] = {{0, 40, 45}, {-20, 40, 45}, {20, 50, 15}, {90, 77.5, 5}, {100, 80, 5}, {500, 80, 5}};
  for (const Case &c : cases) {
    setting_apply_stability_preset(c.stability);
    EXPECT_FLOAT_EQ((float)roll_damping_slider.value, (float)c.roll_damping) << c.stability;
    EXPECT_FLOAT_EQ((float)restricted_lock_slider.value, (float)c.restricted_lock) << c.stability;
  }
}

TEST_F(Config, LaterLinesOverrideEarlierOnes) {
  // Lines take effect from top to bottom. The stability line first puts roll damping at 65, then
  // its own line makes it 90; of two fov lines the second holds.
  write_config("stability=50\nroll_damping=90\nfov=20\nfov=30\n");
  start();
  EXPECT_EQ(roll_damping_slider.value, 90);
  EXPECT_EQ(fov_slider.value, 30);
}

TEST_F(Config, AStabilityLineAfterAnAdvancedValueResetsIt) {
  // Reading a stability line runs the preset over all the advanced settings, so the 90 gives way
  // to 65. A file that is to keep both must name stability first.
  write_config("roll_damping=90\nstability=50\n");
  start();
  EXPECT_EQ(roll_damping_slider.value, 65);
}

TEST_F(Config, LegacyBikeNamesMapToTheirModel) {
  // A name without its model year is still accepted and selects the option that carries the year.
  write_config("bike=kx250f\n");
  start();
  EXPECT_EQ(option(bike_choice), "kx250f(2008)");
  EXPECT_EQ(bike_choice.index, 28);
}

TEST_F(Config, AnUnknownBikeKeepsTheModelAndResetsItsGraphics) {
  start();
  widget_choice_set(&bike_choice, "cr125");
  // Any index but 0 will do here, so that the reset shows.
  bike_texture_choice.index = 3;
  // 1 says that the key is known, not that the value was taken: the unknown bike leaves cr125
  // chosen, while the graphics go back to the first entry.
  EXPECT_EQ(setting_set_setup_key("bike", "cr500"), 1);
  EXPECT_EQ(option(bike_choice), "cr125");
  EXPECT_EQ(bike_texture_choice.index, 0);
  // One letter past a real key is another key, so 0 comes back: keys are compared whole, not by
  // their beginning.
  EXPECT_EQ(setting_set_setup_key("bikes", "cr125"), 0);
}

TEST_F(Config, AxisBindingRoundTripsInItsWrittenForm) {
  // 0.0625 and 0.9375 are 1/16 and 15/16, exact in binary, so the bounds can be compared with ==
  // and lose nothing in the six decimals of the written form.
  write_config("left_key=(0.0625,0.9375)Joystick1.axis[0]\n");
  start();
  // A binding is either a key or an axis: taking the axis clears the key name, and the writer
  // picks the form by that.
  EXPECT_EQ(left_binding.key_name, nullptr);
  EXPECT_STREQ(left_binding.axis_name, "Joystick1.axis[0]");
  EXPECT_EQ(left_binding.axis_min, 0.0625f);
  EXPECT_EQ(left_binding.axis_max, 0.9375f);
  ASSERT_EQ(config_write(), 1);
  std::string text = written();
  EXPECT_NE(text.find("\nleft_key=(0.062500,0.937500)Joystick1.axis[0]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("left_key=(k)"), std::string::npos);
}

TEST_F(Config, BindingTextForms) {
  struct Case {
    const char *text;
    const char *key_name;
    const char *axis_name;
    float axis_min, axis_max;
  } cases[] = {
      {"up", "up", nullptr, 0, 1},
      {"(k)up", "up", nullptr, 0, 1},
      {"  right ctrl", "right ctrl", nullptr, 0, 1},
      {"(-0.0625,-0.9375)", nullptr, "", -0.0625f, -0.9375f},
      {"(1)x", "(1)x", nullptr, 0, 1},
  };
  for (const Case &c : cases) {
    // Starts with a key, a code of 5 and bounds of 0 and 0, so each result shows that the parser
    // resets the code and sets the bounds, 0 to 1 for a key.
    BindingWidget b = {"B", "q", 5, nullptr, nullptr, 0, 0, {}};
    EXPECT_EQ(setting_parse_binding(&b, c.text), 1);
    EXPECT_EQ(b.key_code, 0) << c.text;
    EXPECT_STREQ(b.key_name, c.key_name) << c.text;
    // EXPECT_STREQ tells a null pointer from an empty string, so the axis without a name must come
    // out as "" and not as null.
    EXPECT_STREQ(b.axis_name, c.axis_name) << c.text;
    EXPECT_EQ(b.axis_min, c.axis_min) << c.text;
    EXPECT_EQ(b.axis_max, c.axis_max) << c.text;
  }
}

TEST_F(Config, AxisBoundsThatAreNotNumbersAreRefused) {
  // The number parser may well read "nan" as a number, but as a bound it is refused. The whole
  // line is then dropped: the key from before stays and no half-set axis is left.
  write_config("throttle_key=(nan,1)Joystick1.axis[1]\n");
  start();
  EXPECT_STREQ(throttle_binding.key_name, "x");
  EXPECT_EQ(throttle_binding.axis_name, nullptr);
  EXPECT_TRUE(console_has("Ignoring axis binding"));
}

TEST_F(Config, AnUnboundBindingIsLeftOutAndComesBackBuiltIn) {
  start();
  // With neither a key nor an axis there is no text to write, so the line is missing from the
  // file.
  clutch_binding.key_name = nullptr;
  clutch_binding.axis_name = nullptr;
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(written().find("clutch_key="), std::string::npos);
  // Plays the built-in key of the next start. Reading changes only what the file names, so z must
  // survive.
  clutch_binding.key_name = "z";
  config_read();
  EXPECT_STREQ(clutch_binding.key_name, "z");
}

TEST_F(Config, LineEndingsAndExactKeys) {
  struct Case {
    const char *line;
    int record;
  } cases[] = {
      {"record=Yes\r\n", 1}, {"record=Yes", 1},  {"record=Yes \n", 0},    {"Record=Yes\n", 0},
      {"record =Yes\n", 0},  {"recordYes\n", 0}, {"record=Yes\r\r\n", 1}, {"record=\n", 0},
  };
  for (const Case &c : cases) {
    // Reading does not reset the choice, so without this a 1 from the line before would pass for
    // this one.
    record_choice.index = 0;
    write_config(c.line);
    fs_reset_for_tests();
    config_read();
    EXPECT_EQ(record_choice.index, c.record) << c.line;
  }
}

TEST_F(Config, NumbersAreClampedToTheirRange) {
  // Out-of-range numbers land on the nearer end, 100 minutes on 60 and a view of -5 on 10. Inside
  // the range nothing is rounded to a step, so 7.5 laps stay. Text that is no number leaves the
  // start value, here 70.
  write_config("minutes=100\nlaps=7.5\nfov=-5\nrider_mass_distribution=0.1\nground_detail=abc\nvolume=inf\n");
  start();
  EXPECT_EQ(minutes_slider.value, 60);
  EXPECT_EQ(laps_slider.value, 7.5);
  EXPECT_EQ(fov_slider.value, 10);
  EXPECT_FLOAT_EQ((float)rider_mass_distribution_slider.value, 0.33f);
  EXPECT_EQ(ground_detail_slider.value, 70);
  EXPECT_EQ(volume_slider.value, 10);
}

TEST_F(Config, PlainIntegers) {
  // These have no slider and so no range of their own: a number past what an int holds stops at
  // INT_MAX or INT_MIN instead of wrapping. "abc" leaves the start value of 480, and a blank
  // before the digits is skipped.
  write_config("xres=800\nyres=abc\ndraw_fps=99999999999\nspy=-99999999999\nmessage_lines= 7\n");
  start();
  EXPECT_EQ(xres, 800);
  EXPECT_EQ(yres, 480);
  EXPECT_EQ(draw_fps, INT_MAX);
  EXPECT_EQ(spy, INT_MIN);
  EXPECT_EQ(message_lines, 7);
}

TEST_F(Config, GatesHistoryAndLegacyKeys) {
  // 126 characters are the longest entry taken. One more and the line is ignored whole, leaving
  // the entry empty and not cut.
  std::string ok(126, 'h'), too_long(127, 'l');
  // The digits count from 0 while the labels count from 1, so slot07 is Gate 8 and slot39 the last
  // one named here. slot40 changes no gate, and slot7, a digit short, is no key and leaves the 4
  // alone.
  write_config("slot07=Robot (4 stroke)\nslot40=Robot\nslot7=Human\nserver_name_hist03=" + ok +
               "\nserver_name_hist04=" + too_long + "\nuse_fbo=No\nground_texture_distance=5\n");
  start();
  EXPECT_EQ(gate_choices[7].index, 4);
  EXPECT_STREQ(gate_choices[7].label, "Gate 8");
  EXPECT_STREQ(gate_choices[39].label, "Gate 40");
  for (int i = 0; i < GATE_COUNT; i++) {
    EXPECT_EQ(gate_choices[i].index, i == 7 ? 4 : 0) << i;
  }
  EXPECT_EQ(std::string(server_name_history[3]), ok);
  EXPECT_EQ(server_name_history[4][0], 0);
  // The old use_fbo key is turned into a choice of the render texture setting. Neither legacy key
  // is written again, so a file is brought up to date by its first write.
  EXPECT_EQ(option(render_texture_choice), "Hardware/Copy");
  ASSERT_EQ(config_write(), 1);
  std::string text = written();
  EXPECT_EQ(text.find("use_fbo"), std::string::npos);
  EXPECT_EQ(text.find("ground_texture_distance"), std::string::npos);
  // An empty entry still gets its line; otherwise reading could not empty an entry that held a
  // name.
  EXPECT_NE(text.find("\nserver_name_hist15=\n"), std::string::npos);
}

TEST_F(Config, VideoModesOfTheDesktopDepth) {
  // The entry of zeros ends the list. Of these modes the 16-bit one must not be offered.
  DisplayMode modes[] = {{1024, 768, 32}, {800, 600, 32}, {640, 480, 16}, {1280, 1024, 32}, {0, 0, 0}};
  // The file is read before the display is asked for its modes.
  write_config("video_mode=1024x768\nvideo_mode=800x600\nvideo_mode=640x480\n");
  start();
  // Only the two fixed options exist so far, so no name matches yet. The names are remembered, and
  // building the mode list picks among them.
  EXPECT_EQ(video_mode_choice.index, 0);
  config_build_video_modes_from(modes);
  // Two fixed options and the three 32-bit modes, in the order the display gave them.
  ASSERT_EQ(video_mode_choice.count, 5);
  const char *expected[] = {"Default Fullscreen", "Windowed", "1024x768", "800x600", "1280x1024"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(video_mode_choice.options[i], expected[i]);
  // The sizes run parallel to the options, so a fixed option has an entry too, with a width of 0
  // here.
  EXPECT_EQ(video_mode_sizes[0].width, 0);
  EXPECT_EQ(video_mode_sizes[4].height, 1024);
  // 640x480 is not offered at the desktop's depth: the line before it holds.
  EXPECT_EQ(video_mode_choice.index, 3);
  int w, h;
  // 1 means a mode with a size of its own. For Windowed the answer is 0 and the size is the
  // configured xres.
  EXPECT_EQ(video_mode_window_size(3, &w, &h), 1);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(video_mode_window_size(1, &w, &h), 0);
  EXPECT_EQ(w, xres);
  // No list at all leaves just the two fixed options.
  config_build_video_modes_from(nullptr);
  EXPECT_EQ(video_mode_choice.count, 2);
}

TEST_F(Config, AnOfferedVideoModeNamedLastIsKept) {
  // Windowed is a fixed option and matches at once. The earlier 800x600 can only match once the
  // list is built, and must not then take over: the order of the lines decides, not the moment at
  // which a name becomes known.
  write_config("video_mode=800x600\nvideo_mode=Windowed\n");
  start();
  EXPECT_EQ(video_mode_choice.index, 1);
  DisplayMode modes[] = {{800, 600, 24}, {0, 0, 0}};
  config_build_video_modes_from(modes);
  EXPECT_EQ(video_mode_choice.index, 1);
  // Now the list exists, so 800x600 matches while the file is read, at index 2 behind the two
  // fixed options.
  write_config("video_mode=Windowed\nvideo_mode=800x600\n");
  config_read();
  EXPECT_EQ(video_mode_choice.index, 2);
}

// Every record the file holds gets a value unlike its start value, so a key
// that is written but not read back (or the reverse) shows.
void change_everything() {
  xres = 1024;
  spy = 1;
  configured_track_name = "sandpit";
  record_choice.index = 1;
  skill_choice.index = 2;
  minutes_slider.value = 12;
  laps_slider.value = 3;
  // Runs through the indexes 0 to 4, so gates next to each other differ and a slot read into the
  // wrong gate shows.
  for (int i = 0; i < GATE_COUNT; i++) gate_choices[i].index = i % 5;
  ghost_fade_distance_slider.value = 33;
  time_trial_abort_choice.index = 0;
  widget_text_set(&server_name_field, "example.net:19800");
  strcpy(server_name_history[0], "first");
  strcpy(server_name_history[15], "last");
  widget_choice_set(&bike_choice, "yz125");
  widget_text_set(&name_field, "A Rider");
  widget_text_set(&number_field, "7");
  for (int i = 0; i < setup_key_count; i++) {
    const SetupKey &k = setup_keys[i];
    // Two steps above the minimum, while disturb_everything() goes to the maximum, so the two
    // normally stay apart.
    if (k.slider) k.slider->value = k.slider->min + k.slider->step * 2;
    // The bike was chosen by name above and must stay yz125. A list with a single option has
    // nothing to change to.
    if (k.choice && k.choice != &bike_choice && k.choice->count > 1)
      k.choice->index = (k.choice->index + 1) % k.choice->count;
  }
  // Has to follow the loop, which moves this slider as well. Set directly, it does not run the
  // preset, so the advanced sliders keep values that differ from what 50 would give.
  stability_slider.value = 50;
  ground_detail_slider.value = 11;
  ground_texture_dim_choice.index = 5;
  render_texture_choice.index = 3;
  hide_rider_choice.index = 1;
  // Exact in binary, like the 0.25 below, so six decimals write it without loss.
  fov_slider.value = 90.5;
  first_person_height_slider.value = 0.25;
  volume_slider.value = 3;
  playback_mode_choice.index = 1;
  message_lines = 9;
  billboard_optimize_lookahead = 2;
  setting_parse_binding(&throttle_binding, "(0.0625,0.9375)Joystick1.axis[2]");
  setting_parse_binding(&screenshot_binding, "(k)f12");
}

// Other values again, over every key of the file.
void disturb_everything() {
  xres = yres = draw_fps = draw_time = draw_ping = spy = 3;
  billboard_optimize_lookahead = message_lines = 3;
  configured_track_name = "elsewhere";
  ChoiceWidget *choices[] = {&record_choice,
                             &skill_choice,
                             &time_trial_abort_choice,
                             &video_mode_choice,
                             &ground_texture_dim_choice,
                             &ground_mipmaps_choice,
                             &texture_compress_choice,
                             &render_texture_choice,
                             &use_shader_choice,
                             &lens_flare_choice,
                             &reflections_choice,
                             &hide_rider_choice,
                             &rigid_camera_choice,
                             &playback_mode_choice};
  // The last option is valid for any list, whatever its length.
  for (ChoiceWidget *c : choices) c->index = c->count - 1;
  for (auto &gate : gate_choices) gate.index = 4;
  SliderWidget *sliders[] = {&minutes_slider,
                             &laps_slider,
                             &ghost_fade_distance_slider,
                             &ground_detail_slider,
                             &ground_texture_detail_slider,
                             &roost_density_slider,
                             &model_detail_slider,
                             &model_texture_detail_slider,
                             &fov_slider,
                             &first_person_height_slider,
                             &first_person_angle_slider,
                             &third_person_height_slider,
                             &third_person_distance_slider,
                             &volume_slider};
  for (SliderWidget *s : sliders) s->value = s->max;
  for (int i = 0; i < setup_key_count; i++) {
    const SetupKey &k = setup_keys[i];
    if (k.slider) k.slider->value = k.slider->max;
    if (k.choice) k.choice->index = k.choice->count - 1;
    if (k.field) widget_text_set(k.field, "zz");
  }
  widget_text_set(&server_name_field, "zz");
  // Fills the unused entries too: an empty one comes back empty only if its line is in the file
  // and is read.
  for (auto &entry : server_name_history) strcpy(entry, "zz");
  // Leaves every binding on q, so one whose line is not read would be written as q the second
  // time.
  for (const BindingKey &entry : binding_keys) setting_parse_binding(entry.binding, "(k)q");
}

TEST_F(Config, WriteThenReadGivesTheSameRecords) {
  start();
  change_everything();
  ASSERT_EQ(config_write(), 1);
  std::string first = written();
  int lines = 0;
  for (char c : first) lines += c == '\n';
  // One line for each record. A setting added to or removed from the file changes this number.
  EXPECT_EQ(lines, 166);
  // rfind() from position 0 finds the text only at the very start, so this checks how the file
  // begins.
  EXPECT_EQ(first.rfind("xres=1024\nyres=480\n", 0), 0u) << first;
  EXPECT_NE(first.find("\nfov=90.500000\n"), std::string::npos);
  EXPECT_NE(first.find("\nbike=yz125\nname=A Rider\nnumber=7\nrider_texture=default\n"), std::string::npos);
  EXPECT_NE(first.find("\nscreenshot_key=(k)f12\n"), std::string::npos);
  const std::string last = "\nscreenshot_key=(k)f12\n";
  EXPECT_EQ(first.substr(first.size() - last.size()), last);

  disturb_everything();
  config_read();
  EXPECT_EQ(option(bike_choice), "yz125");
  EXPECT_EQ(stability_slider.value, 50);
  // The file also holds stability=50, which sets 65 when read. This value survives only because
  // the writer puts the stability line before the advanced ones.
  EXPECT_EQ(roll_damping_slider.value, roll_damping_slider.min + 2 * roll_damping_slider.step);
  EXPECT_STREQ(configured_track_name, "sandpit");
  EXPECT_STREQ(throttle_binding.axis_name, "Joystick1.axis[2]");
  ASSERT_EQ(config_write(), 1);
  // Compares all records at once: one that was written but not read back now shows its disturbed
  // value.
  EXPECT_EQ(written(), first);
}

TEST_F(Config, TheWrittenTrackIsTheSelectedFolder) {
  // Static, because the track globals keep these pointers after the case has ended.
  static const char *folders[] = {"tracks/a", "tracks/b", nullptr};
  static const char *names[] = {"Alpha", "Beta", nullptr};
  track_folders = folders;
  track_display_names = names;
  track_count = 2;
  track_choice.options = names;
  track_choice.count = 2;
  widget_choice_set(&track_choice, "Beta");
  ASSERT_EQ(config_write(), 1);
  // The menu shows the name, the file gets the folder at the same index: Beta is entry 1, so
  // tracks/b.
  EXPECT_NE(written().find("\ntrack=tracks/b\n"), std::string::npos);
}

TEST_F(Config, AFailedWriteIsReportedAndKeepsTheOldFile) {
  write_config("fov=42.000000\n");
  start();
  // A file size limit makes the writes fail the way a full disk would.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default this signal ends the process at the limit. Ignored, it lets the write fail with an
  // error that config_write() can report.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  // Far less than a whole configuration. Only the soft limit is lowered, so the old one can be set
  // again.
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  int result = config_write();
  // Restored before any check, since the limit holds for every file this process writes, the log
  // of the tests included.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(console_has("Couldn't write")) << console_ring[0];
  EXPECT_EQ(written(), "fov=42.000000\n");
}

// Bytes of a file, -1 when there is none.
long long file_size(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? (long long)status.st_size : -1;
}

// A config of the given size, sparse past its first line, so a huge one
// costs no disk.
void write_sparse_config(const std::string &path, long long size) {
  write_file(path, "fov=42.000000\n");
  // Growing the file fills it with zero bytes that take no room. The first line stays valid, so
  // fov tells whether the file was read. A failed assertion leaves only this helper, not the case
  // that called it.
  ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0) << path;
}

constexpr long long kMiB = 1LL << 20;

TEST_F(Config, AConfigPastFourMegabytesIsRefusedAndKeptAside) {
  struct Case {
    long long size;
    bool refused;
  };
  // The limit itself, 4194304 bytes, is still accepted and one byte more is not. 4096 MiB is 2 to
  // the power of 32, which would read as 0 in a 32-bit size and so pass for an empty file; 16384
  // MiB is four times that.
  const Case cases[] = {{4 * kMiB, false}, {4 * kMiB + 1, true}, {4096 * kMiB, true}, {16384 * kMiB, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    std::string config = home_dir() + "config", aside = home_dir() + "config.refused";
    // A file left by the round before would make the next refused one take another name.
    unlink(aside.c_str());
    write_sparse_config(config, c.size);
    // start() does not reset this slider, so the 42 read in the first round would otherwise still
    // stand.
    fov_slider.value = 110;
    start();
    if (!c.refused) {
      EXPECT_EQ(fov_slider.value, 42);
      EXPECT_EQ(file_size(aside), -1);
      continue;
    }
    EXPECT_EQ(fov_slider.value, 110) << "the defaults, not the file's first line";
    EXPECT_TRUE(
        console_has("Refused the config: over 4194304 bytes; kept as \"config.refused\", default settings used"))
        << console_ring[0];
    // The file was moved and not copied: its old name is free and its full size is found under the
    // new one.
    EXPECT_EQ(file_size(config), -1);
    EXPECT_EQ(file_size(aside), c.size);
  }
  // The end writes a config of its own beside the refused one.
  EXPECT_EQ(config_write_at_end(), CONFIG_END_WRITTEN);
  EXPECT_NE(written().find("\nfov=110.000000\n"), std::string::npos);
  EXPECT_EQ(file_size(home_dir() + "config.refused"), 16384 * kMiB);
}

TEST_F(Config, AConfigRefusedBeforeIsKeptToo) {
  // The name is taken, so the new file gets a number instead of replacing what was kept earlier.
  write_file(home_dir() + "config.refused", "refused before\n");
  write_sparse_config(home_dir() + "config", 8 * kMiB);
  start();
  EXPECT_TRUE(console_has("kept as \"config.refused2\"")) << console_ring[0];
  EXPECT_EQ(read_file(home_dir() + "config.refused"), "refused before\n");
  EXPECT_EQ(file_size(home_dir() + "config.refused2"), 8 * kMiB);
}

// The child writes the configuration and is killed while doing it: at the
// size limit, or, writing again and again, once its first whole file is in
// place (so at any moment of a later one).
int run_killed_writer(bool at_size_limit, const std::string &config_path) {
  pid_t child = fork();
  if (child == 0) {
    // Marks what the child writes. After fork() it has its own copy of the settings, so the
    // parent's slider does not change.
    fov_slider.value = 99;
    if (at_size_limit) {
      // Killed by the kernel at the 200th byte, in the middle of the file.
      struct rlimit none = {0, 0};
      setrlimit(RLIMIT_CORE, &none);
      struct rlimit limit = {200, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
      // The default action is what kills the child in the middle of the write; ignored, the signal
      // would only make the write fail.
      signal(SIGXFSZ, SIG_DFL);
      config_write();
      // Reached only if the write came through, which the caller then sees as -1. _exit() also
      // keeps the child from going on with the tests.
      _exit(0);
    }
    for (;;) config_write();
  }
  if (!at_size_limit) {
    // Waits for a file with the child's mark: killed earlier, the child might not have replaced
    // the old file yet, and the case would prove nothing.
    wait_until([&] { return read_file(config_path).find("\nfov=99.000000\n") != std::string::npos; });
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(Config, AWriteKilledHalfWayLeavesThePreviousFileWhole) {
  start();
  ASSERT_EQ(config_write(), 1);
  std::string before = written();
  // The whole text is longer than 200 bytes, so the signal must come. The old file can stay as it
  // was only if the new text does not go straight into it.
  EXPECT_EQ(run_killed_writer(true, home_dir() + "config"), SIGXFSZ);
  EXPECT_EQ(written(), before);
}

TEST_F(Config, AWriterKilledAtAnyMomentLeavesAWholeFile) {
  start();
  // An old file for the killed writer to replace.
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(run_killed_writer(false, home_dir() + "config"), SIGKILL);
  std::string after = written();
  // A complete new file, never a part of one.
  EXPECT_NE(after.find("\nfov=99.000000\n"), std::string::npos) << after;
  // The last line of the file, here with the built-in key. Found at the very end, together with
  // the new fov, it shows that the text was not cut short.
  const std::string last = "\nscreenshot_key=(k)s\n";
  ASSERT_GE(after.size(), last.size());
  EXPECT_EQ(after.substr(after.size() - last.size()), last) << after;
}

TEST_F(Config, NamedSetupsStayInTheSetupsFolder) {
  start();
  // Parent folders, absolute paths and backslashes are refused, and so is a name of blanks only,
  // which is empty once trimmed.
  const char *bad[] = {"../config", "a/../../x", "/etc/passwd", "a\\b", "   ", ".."};
  for (const char *name : bad) {
    console_clear();
    EXPECT_EQ(setup_write_named(name), 0) << name;
    EXPECT_EQ(setup_read_named(name), 0) << name;
    EXPECT_TRUE(console_has("Bad setup name")) << name;
  }
  char name[64];
  // Blanks and tabs are trimmed at both ends, while those inside the name stay.
  ASSERT_EQ(setup_file_name("   my fast setup \t", name, sizeof name), 1);
  EXPECT_STREQ(name, "@setups/my fast setup");
}

TEST_F(Config, NamedSetupsKeepOnlyTheSetupBlock) {
  start();
  widget_choice_set(&bike_choice, "rm125");
  stability_slider.value = 40;
  roll_damping_slider.value = 12;
  fov_slider.value = 77;
  ASSERT_EQ(setup_write_named(" race day "), 1);
  std::string text = read_file(home_dir() + "setups/race day");
  EXPECT_EQ(text.rfind("bike=rm125\n", 0), 0u);
  EXPECT_EQ(text.find("fov="), std::string::npos);
  widget_choice_set(&bike_choice, "cr125");
  roll_damping_slider.value = 50;
  // The extra line has a key that is known to the configuration but not part of a setup. Reading
  // the setup must pass over it and leave fov at 77.
  write_file(home_dir() + "setups/race day", text + "fov=10\n");
  ASSERT_EQ(setup_read_named("race day"), 1);
  EXPECT_EQ(option(bike_choice), "rm125");
  EXPECT_EQ(roll_damping_slider.value, 12);
  EXPECT_EQ(fov_slider.value, 77);
  EXPECT_EQ(setup_read_named("missing"), 0);
}

// A setup someone else wrote: numbers that are none or out of range, names
// that leave the data folders, texts past their fields, lines past the
// buffer. Every setting stays one the menus could have set.
TEST_F(Config, HostileSetupContentsLeaveOnlySettingsTheMenusCouldSet) {
  start();
  widget_choice_set(&bike_choice, "rm125");
  std::string bike = option(bike_choice), gear = option(rider_texture_choice);
  const std::string hostile[] = {
      "stability=nan\nroll_damping=inf\nsteering_strength=-1e39\n",
      "roll_damping=99999999999999999999\nsteering_strength=1e39\n",
      "bike=../../../../etc/passwd\nrider_texture=/dev/zero\nrider_texture=@../../secret.png\n",
      "number=" + std::string(5000, '7') + "\nname=" + std::string(3000, 'n') + "\n",
      "stability=" + std::string(1500, '9') + "stability=-5\n",
      std::string(100000, '=') + "\n",
  };
  for (const std::string &text : hostile) {
    write_file(home_dir() + "setups/hostile", text);
    // Bad values do not fail the read: 0 is for a name or a file that cannot be used, and what is
    // in the file is judged line by line.
    ASSERT_EQ(setup_read_named("hostile"), 1);
    for (const SliderWidget *s : {&stability_slider, &roll_damping_slider, &steering_strength_slider}) {
      EXPECT_TRUE(std::isfinite(s->value)) << s->label << " " << text.substr(0, 60);
      EXPECT_GE(s->value, s->min) << s->label;
      EXPECT_LE(s->value, s->max) << s->label;
    }
    EXPECT_EQ(option(bike_choice), bike);
    EXPECT_EQ(option(rider_texture_choice), gear);
    EXPECT_LE(strlen(number_field.text), 3u);
  }
}

TEST_F(Config, DerivedSettingsFollowTheRecords) {
  start();
  settings_compute_derived();
  // 0.125 divided by the ground detail, so more detail allows less error. A detail of 0 counts as
  // 1, which gives the 0.125 further down.
  EXPECT_FLOAT_EQ(ground_lod_tolerance, 0.125f / 70);
  EXPECT_EQ(ground_texture_min_level, 1);
  EXPECT_EQ(texture_reduce_levels, 1);
  EXPECT_EQ(roost_frequency, 1000);
  EXPECT_FLOAT_EQ(model_lod_scale, 1.0f);
  EXPECT_FLOAT_EQ(model_lod_bias, 0.0f);
  EXPECT_EQ(reflections_enabled, 1);
  ground_detail_slider.value = 0;
  model_detail_slider.value = 0;
  model_texture_detail_slider.value = 10;
  roost_density_slider.value = 255.9;
  settings_compute_derived();
  EXPECT_FLOAT_EQ(ground_lod_tolerance, 0.125f);  // never infinite
  EXPECT_FLOAT_EQ(model_lod_scale, 8.0f);
  EXPECT_FLOAT_EQ(model_lod_bias, 50.0f);
  EXPECT_EQ(texture_reduce_levels, 0);
  // The fraction is cut off, not rounded: 255.9 gives 255.
  EXPECT_EQ(roost_frequency, 255);
}

}  // namespace
