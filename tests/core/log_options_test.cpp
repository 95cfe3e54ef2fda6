#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "tests/common/temp_home.h"

namespace {

class Log : public TempHome {
 protected:
  std::string path(const char *name) { return root() + "/" + name; }
};

}  // namespace

TEST_F(Log, EnvironmentNameWithAppendAndTruncatePrefixes) {
  write_file(path("x.txt"), "before\n");
  setenv("VORL_LOGFILE", (">>" + path("x.txt")).c_str(), 1);
  vorl_log("one\n");
  EXPECT_EQ(read_file(path("x.txt")).rfind("before\n", 0), 0u) << "appended";

  for (const std::string &prefix : {std::string(">"), std::string("")}) {
    vorl_log_reset_for_tests();
    write_file(path("y.txt"), "before\n");
    setenv("VORL_LOGFILE", (prefix + path("y.txt")).c_str(), 1);
    vorl_log("two\n");
    std::string text = read_file(path("y.txt"));
    EXPECT_EQ(text.find("before"), std::string::npos) << "truncated with prefix '" << prefix << "'";
    EXPECT_NE(text.find("] two\n"), std::string::npos);
  }
}

TEST_F(Log, EnvironmentWinsOverTheDirective) {
  setenv("VORL_LOGFILE", path("env.txt").c_str(), 1);
  vorl_log_directive(("VORL_LOGFILE=" + path("directive.txt")).c_str());
  vorl_log("hello\n");
  EXPECT_NE(read_file(path("env.txt")).find("hello"), std::string::npos);
  bool exists = true;
  read_file(path("directive.txt"), &exists);
  EXPECT_FALSE(exists);
}

TEST_F(Log, LinesCarryTheClockPrefixAndTheOpeningLines) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  vorl_log("value %d\n", 42);
  std::string text = read_file(path("log.txt"));
  std::regex expected(
      "\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] Logfile \"[^\"]+log.txt\" opened\n"
      "\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] VORL 0\\.31\n"
      "\\[\\d+:\\d\\d:\\d\\d\\.\\d\\d\\] value 42\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(Log, DirectiveNameIsNeverAFormat) {
  std::string odd = path("100%s%n.txt");
  vorl_log_directive(("VORL_LOGFILE=" + odd).c_str());
  vorl_log("ok\n");
  vorl_log(("VORL_LOGFILE=" + odd).c_str());  // a late directive is ignored, not formatted
  EXPECT_NE(read_file(odd).find("] ok\n"), std::string::npos);
}

TEST_F(Log, OrdinaryFirstMessageMeansNoLogForTheRun) {
  vorl_log("too early\n");
  vorl_log_directive(("VORL_LOGFILE=" + path("late.txt")).c_str());
  vorl_log("later\n");
  bool exists = true;
  read_file(path("late.txt"), &exists);
  EXPECT_FALSE(exists);
}

TEST_F(Log, ClosedLogDropsLaterLines) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  vorl_log("kept\n");
  vorl_log(nullptr);
  vorl_log("dropped\n");
  std::string text = read_file(path("log.txt"));
  EXPECT_NE(text.find("kept"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST_F(Log, ErrorsAreLoggedAndCopied) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  EXPECT_STREQ(vorl_last_error(), "Unknown");
  char text[] = "Can't create window!\n";
  vorl_error(text);
  text[0] = 'X';
  EXPECT_STREQ(vorl_last_error(), "Can't create window!\n");
  EXPECT_NE(read_file(path("log.txt")).find("Error: Can't create window!\n"), std::string::npos);
}

TEST_F(Log, OptionsAreReadFromTheEnvironment) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  setenv("VORL_OPTIONS", "junk[threaded:on] [dsnd:Yes][waveout:off][sound-rate:abc][sound-mixahead: -40x]"
                         "[sound-channels:32]", 1);
  vorl_options_reset_for_tests();
  struct BoolCase {
    const char *name;
    int fallback, expected;
  };
  for (const BoolCase &c : {BoolCase{"threaded", 0, 1}, BoolCase{"dsnd", 1, 1}, BoolCase{"dsnd", 0, 0},
                            BoolCase{"waveout", 1, 0}, BoolCase{"dinput", 1, 1}, BoolCase{"Threaded", 0, 0}}) {
    EXPECT_EQ(vorl_option_bool(c.name, c.fallback), c.expected) << c.name;
  }
  EXPECT_EQ(vorl_option_int("sound-rate", 22050), 22050);
  EXPECT_EQ(vorl_option_int("sound-mixahead", 125), -40);
  EXPECT_EQ(vorl_option_int("sound-channels", 16), 32);
  EXPECT_EQ(vorl_option_int("missing", 7), 7);
  std::string text = read_file(path("log.txt"));
  EXPECT_NE(text.find("unrecognized setting for sound-rate\n"), std::string::npos);
  EXPECT_NE(text.find("unrecognized setting for dsnd\n"), std::string::npos);

  setenv("VORL_OPTIONS", "[sound-rate:44100x]", 1);
  vorl_options_reset_for_tests();
  EXPECT_EQ(vorl_option_int("sound-rate", 22050), 44100);
}
