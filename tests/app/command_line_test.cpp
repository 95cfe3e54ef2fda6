/*
 * Feeds made-up argument lists to the command line parser and its help and version companions,
 * then checks the returned status, the captured output and the globals or MainLoopState that the
 * options fill. A status of -1 means the program carries on, 1 that it ends with an error and 0
 * that help or version was printed. The fixture resets the loop state and three pointer globals
 * before each test, but other globals such as xres keep what the last run left, so a value can
 * carry over into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_help.h"
#include "app/config_file.h"
#include "app/frame_loop.h"
#include "app/plain_settings.h"

namespace {

struct Parsed {
  int status;
  std::string err;
};

class CommandLine : public testing::Test {
 protected:
  // The argument strings die with the fixture, so a pointer global left by an earlier test would
  // dangle without this reset.
  void SetUp() override {
    main_loop_defaults(&state);
    command_line_demo = nullptr;
    connect_address = nullptr;
    start_track_name = nullptr;
  }
  // Parses a command line as the program sees it, program name first. The
  // arguments are kept alive for the globals that point into them.
  Parsed run(std::vector<std::string> args) {
    args.insert(args.begin(), "dorvane");
    kept.push_back(args);
    std::vector<char *> argv;
    // Points into the stored copy, not the parameter, which is gone once run returns.
    for (auto &a : kept.back()) argv.push_back(a.data());
    // As for main, argv ends with a null pointer that argc does not count.
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int status = command_line_parse((int)args.size(), argv.data(), &state);
    return {status, testing::internal::GetCapturedStderr()};
  }
  MainLoopState state;
  // A list never relocates its elements when it grows, so pointers from earlier runs in the same
  // test stay valid.
  std::list<std::vector<std::string>> kept;
};

}  // namespace

TEST_F(CommandLine, ValuesTakeEitherForm) {
  EXPECT_EQ(run({"--width", "800"}).status, -1);
  EXPECT_EQ(xres, 800);
  EXPECT_EQ(run({"--width=1024", "--height=768"}).status, -1);
  EXPECT_EQ(xres, 1024);
  EXPECT_EQ(yres, 768);
  // Both forms can be mixed on one line, and the three parts of --chase-center travel as a single
  // argument.
  EXPECT_EQ(run({"--lock-fps", "60", "--chase-center=1,2.5,-3"}).status, -1);
  EXPECT_FLOAT_EQ(state.lock_fps, 60);
  EXPECT_FLOAT_EQ(state.chase_center[1], 2.5f);
  EXPECT_FLOAT_EQ(state.chase_center[2], -3);
}

// Out-of-range numbers are pulled to the nearest limit and the program carries on, unlike
// unreadable ones, which end it.
TEST_F(CommandLine, RangesAreClamped) {
  struct Case {
    // Each case sets one of the two pointers, f for a float global or i for an integer one, and
    // leaves the other null.
    std::vector<std::string> args;
    float *f;
    int *i;
    float expected;
  };
  // --texture-detail drives two globals, hence its repeated row. --fake-lag is given in
  // milliseconds and stored in seconds: 250 becomes 0.25, while 2500 would be 2.5 and is held at
  // 1. --lod-scale 0 ends up as a tiny positive number, never zero.
  const Case cases[] = {
      {{"--texture-detail", "9"}, nullptr, &texture_reduce_levels, 4},
      {{"--texture-detail", "9"}, nullptr, &ground_texture_min_level, 4},
      {{"--texture-detail=-3"}, nullptr, &texture_reduce_levels, 0},
      {{"--ground-texture-detail", "2"}, nullptr, &ground_texture_min_level, 2},
      {{"--roostfrequency", "5000"}, nullptr, &roost_frequency, 1000},
      {{"--fake-loss", "-5"}, nullptr, &fake_loss_percent, 0},
      {{"--fake-lag", "2500"}, &fake_lag_seconds, nullptr, 1},
      {{"--fake-lag", "250"}, &fake_lag_seconds, nullptr, 0.25f},
      {{"--lod-scale", "0"}, &model_lod_scale, nullptr, 0.000001f},
      {{"--erode", "150"}, &erosion_amount, nullptr, 100},
      {{"--detail", "0.5"}, &ground_lod_tolerance, nullptr, 0.5f},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.args).status, -1) << c.args[0];
    if (c.f) {
      EXPECT_FLOAT_EQ(*c.f, c.expected) << c.args[0];
    }
    if (c.i) {
      EXPECT_EQ(*c.i, (int)c.expected) << c.args[0];
    }
  }
}

TEST_F(CommandLine, UnreadableCheckedValuesEndTheProgram) {
  for (const char *option : {"--texture-detail", "--ground-texture-detail", "--roostfrequency", "--erode", "--detail",
                             "--max-detail-distance", "--lod-scale", "--lod-bias", "--lock-fps", "--fake-lag",
                             "--fake-loss", "--chase-center"}) {
    Parsed p = run({option, "abc"});
    EXPECT_EQ(p.status, 1) << option;
    // The message names the option exactly as typed and is the whole of stderr.
    EXPECT_EQ(p.err, std::string("Bad arg for ") + option + "\n");
    // As the last argument there is no value to read at all.
    p = run({option});
    EXPECT_EQ(p.status, 1) << option << " as the last argument";
  }
  // Two of three components count as unreadable, not as a partial value.
  EXPECT_EQ(run({"--chase-center", "1,2"}).status, 1);
  // Numbers that are none: refused like any unreadable value.
  for (const char *option :
       {"--erode", "--detail", "--max-detail-distance", "--lod-scale", "--lod-bias", "--lock-fps", "--fake-lag"}) {
    // 1e40 is finite as a double but lies beyond the float maximum of about 3.4e38, so it is
    // refused along with the infinities.
    for (const char *value : {"nan", "inf", "-inf", "1e40"}) {
      Parsed p = run({option, value});
      EXPECT_EQ(p.status, 1) << option << " " << value;
      EXPECT_EQ(p.err, std::string("Bad arg for ") + option + "\n");
    }
  }
  // Puts the bad number in each of the three positions in turn, so that no component goes
  // unchecked.
  for (const char *value : {"nan,0,0", "0,inf,0", "0,0,-nan"})
    EXPECT_EQ(run({"--chase-center", value}).status, 1) << value;
}

TEST_F(CommandLine, LockRateOutsideWhatAFrameLoopHonoursIsRefused) {
  struct Case {
    const char *value;
    int status;
    float lock_fps;
  };
  // A period of 1e30 s would freeze the window; 0 and below leave the lock off.
  const Case cases[] = {
      {"1e-30", 1, 0},      {"0.01", 1, 0}, {"20000", 1, 0},
      {"1e30", 1, 0},       {"0", -1, 0},   {"0.0166667", -1, 0.0166667f},
      {"10000", -1, 10000}, {"-5", -1, -5},
  };
  for (const Case &c : cases) {
    // Starting from 0 shows that a refused rate is not stored, since the refused rows expect 0
    // afterwards.
    state.lock_fps = 0;
    Parsed p = run({"--lock-fps", c.value});
    EXPECT_EQ(p.status, c.status) << c.value;
    EXPECT_FLOAT_EQ(state.lock_fps, c.lock_fps) << c.value;
    if (c.status == 1) {
      EXPECT_EQ(p.err, "Bad arg for --lock-fps\n") << c.value;
    }
  }
}

// For these options a bad or missing value is dropped, the old setting stays and the program still
// starts.
TEST_F(CommandLine, UncheckedValuesAreIgnoredWhenMissingOrUnreadable) {
  // The fixture does not reset xres, so a known value is set before checking that it survives.
  xres = 640;
  EXPECT_EQ(run({"--width", "wide"}).status, -1);
  EXPECT_EQ(xres, 640);
  EXPECT_EQ(run({"--width"}).status, -1);
  EXPECT_EQ(xres, 640);
  EXPECT_EQ(run({"--track"}).status, -1);
  EXPECT_EQ(start_track_name, nullptr);
  EXPECT_EQ(run({"--depth", "thirty"}).status, -1);
  EXPECT_EQ(state.window_flags, 0);
}

TEST_F(CommandLine, FileArgumentsAndTheDoubleDash) {
  Parsed p = run({"--bogus"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "bad option '--bogus'\n");

  EXPECT_EQ(run({"race.dvdemo"}).status, -1);
  EXPECT_STREQ(command_line_demo, "race.dvdemo");

  command_line_demo = nullptr;
  // The double dash lets a file name begin with a dash without being taken for an option.
  p = run({"--", "-dash.dvdemo"});
  EXPECT_EQ(p.status, -1);
  EXPECT_STREQ(command_line_demo, "-dash.dvdemo");

  command_line_demo = nullptr;
  // Here --width and 800 are two file names, one more than the single demo file accepted.
  p = run({"--", "--width", "800"});
  EXPECT_EQ(p.status, 1) << "after -- every argument is a file";
  EXPECT_EQ(p.err, "Too many files!\n");

  // The null check below needs a clean start, as an earlier run may have left a name here.
  command_line_demo = nullptr;
  EXPECT_EQ(run({"--nosound", "--"}).status, -1);
  EXPECT_EQ(command_line_demo, nullptr) << "a trailing -- names no file";
}

// Just the leading kelvaro: goes; the colon before the port stays. A track named earlier on the
// same line is cleared, and an address without the prefix is kept whole.
TEST_F(CommandLine, ConnectDropsTheLinkPrefixAndTheStartTrack) {
  EXPECT_EQ(run({"--track", "rabbithill", "--connect", "kelvaro:race.example:19801"}).status, -1);
  EXPECT_STREQ(connect_address, "race.example:19801");
  EXPECT_EQ(start_track_name, nullptr);
  EXPECT_EQ(run({"--connect=host"}).status, -1);
  EXPECT_STREQ(connect_address, "host");
}

TEST_F(CommandLine, FlagsSetTheirGlobals) {
  // Set beforehand so that the 0 expected below can come only from --nommx.
  has_mmx = 1;
  EXPECT_EQ(run({"--editor", "--super-debug", "--nommx", "--hidden-hud", "--warp", "--learn", "--bikes", "3"}).status,
            -1);
  EXPECT_EQ(editor_enabled, 1);
  EXPECT_EQ(verbose, 2);
  EXPECT_EQ(has_mmx, 0);
  EXPECT_EQ(state.show_hud, 0);
  EXPECT_EQ(state.warp, 1);
  EXPECT_EQ(learn_lines, 1);
  // learn_lines is still 1 from the run above, so a 0 now shows that --nolearn clears it.
  EXPECT_EQ(run({"--nolearn"}).status, -1);
  EXPECT_EQ(learn_lines, 0);
}

TEST_F(CommandLine, HelpAndVersionAnswerBeforeAnythingElse) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *printed;  // the start of what goes to standard output
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: dorvane [option]... [demo file]\n"},
      {{"--version"}, 0, "Dorvane 2013-01-04-1149 snapshot\n"},
      // Whatever stands before it, even what the parse would refuse.
      {{"--width", "800", "--bogus", "one.dvdemo", "two.dvdemo", "--help"}, 0, "usage: "},
      // A value that reads like one, and anything after "--", is no option.
      {{"--track", "--help"}, -1, ""},
      {{"--track=--version"}, -1, ""},
      {{"--", "--help"}, -1, ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "dorvane");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    // Called directly rather than through run, which would parse the line and apply its options.
    int status = command_line_answer_info((int)args.size(), argv.data());
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.args.back();
    EXPECT_EQ(out.substr(0, strlen(c.printed)), c.printed) << c.args.back();
    // With -1 nothing may be printed at all, which comparing the start of the output could not
    // show.
    if (c.status < 0) {
      EXPECT_EQ(out, "") << c.args.back();
    }
    // One case passes --width 800, so an applied option would show up here.
    EXPECT_EQ(xres, 640) << "nothing is applied";
  }
}

TEST_F(CommandLine, EveryOptionHasOneHelpLineInTheOrderTried) {
  std::vector<std::string> options, helped;
  // Both tables are walked by index until a null marks the end.
  for (int i = 0; const char *name = command_line_option_name(i); i++) options.push_back(name);
  for (int i = 0; const OptionHelp *help = command_line_option_help(i); i++) {
    helped.push_back(help->name);
    EXPECT_STRNE(help->text, "") << help->name;
  }
  // Comparing whole lists catches a missing, extra, repeated or misplaced help line at once.
  EXPECT_EQ(helped, options);

  testing::internal::CaptureStdout();
  command_line_print_help(stdout);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  // The newline and indent tie each match to the start of a line, and the closing space ends the
  // placeholder. The three cover an option with one value, one with a list and one with none.
  EXPECT_NE(out.find("\n  --lock-fps N "), std::string::npos) << out;
  EXPECT_NE(out.find("\n  --chase-center X,Y,Z "), std::string::npos) << out;
  EXPECT_NE(out.find("\n  --record-video "), std::string::npos) << out;
}

// The window's mode switch packs each side into 16 bits: a side no window
// can have is said and ignored, as an unreadable one is; so is one from the
// config file.
TEST_F(CommandLine, WindowSidesOutsideWhatAWindowHoldsAreIgnored) {
  struct Case {
    const char *value;
    // 1 when the value should be stored, 0 when the old side should stay. 65537 would wrap to 1 in
    // 16 bits and pass for a real side; 16384 and 16385 sit on either side of the upper limit.
    int taken;
  } cases[] = {{"-5", 0}, {"0", 0}, {"65537", 0}, {"16385", 0}, {"2147483647", 0}, {"1", 1}, {"16384", 1}};
  for (const Case &c : cases) {
    // 640 is not among the cases, so a stored value cannot be mistaken for an untouched one.
    xres = yres = 640;
    Parsed p = run({"--width", c.value, "--height", c.value});
    EXPECT_EQ(p.status, -1) << c.value;
    int expected = c.taken ? atoi(c.value) : 640;
    EXPECT_EQ(xres, expected) << c.value;
    EXPECT_EQ(yres, expected) << c.value;
    EXPECT_EQ(p.err.empty(), c.taken == 1) << c.value;
    // Accepted values changed xres above, so it is put back before the same value is tried as a
    // config line.
    xres = 640;
    std::string line = std::string("xres=") + c.value;
    config_read_line(line.data(), 0);
    EXPECT_EQ(xres, expected) << line;
  }
  // These globals outlive the fixture, so later tests should not inherit the last case's sides.
  xres = 640;
  yres = 480;
}
