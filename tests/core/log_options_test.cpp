/*
 * Drives the log, the last-error text and the option parser through environment variables and
 * directives, then reads the log file back. The first message settles where the log goes: a name
 * in the environment comes first, then a directive, and an ordinary message with neither leaves
 * the run without a log. That choice and the parsed options outlive a call, so a test that changes
 * the environment midway calls the matching reset before it goes on.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/vorl_log.h"
#include "platform/vorl_options.h"
#include "tests/common/temp_home.h"

namespace {

class Log : public TempHome {
 protected:
  std::string path(const char *name) { return root() + "/" + name; }
};

// The length check comes first, so a line that ends early is refused before any character is read.
// The cast matters because isdigit is undefined for negative char values.
bool digits(const std::string &s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; i++) {
    if (!isdigit((unsigned char)s[i])) return false;
  }
  return true;
}

// The text of each line after its "[h:mm:ss.cc] " clock prefix; a line
// without a well-formed prefix comes back as "<no clock> " and the line.
std::vector<std::string> unclocked_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts, while a newline at the very end adds no empty
    // line.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t colon = line.find(':');
    // The order of these checks matters: compare throws when its position lies past the end, and
    // each digits call before it proves the line is long enough. In "[1:02:03.45] hi" the colon is
    // at 2, the seconds start at 6, the "] " at 11 and the text at 13, which is colon + 11. The
    // hour may have more than one digit.
    bool clocked = !line.empty() && line[0] == '[' && colon != std::string::npos && colon > 1 &&
                   digits(line, 1, colon - 1) && digits(line, colon + 1, 2) && line.compare(colon + 3, 1, ":") == 0 &&
                   digits(line, colon + 4, 2) && line.compare(colon + 6, 1, ".") == 0 && digits(line, colon + 7, 2) &&
                   line.compare(colon + 9, 2, "] ") == 0;
    lines.push_back(clocked ? line.substr(colon + 11) : "<no clock> " + line);
  }
  return lines;
}

}  // namespace

TEST_F(Log, EnvironmentNameWithAppendAndTruncatePrefixes) {
  write_file(path("x.txt"), "before\n");
  setenv("VORL_LOGFILE", (">>" + path("x.txt")).c_str(), 1);
  vorl_log("one\n");
  // Searching backwards from position 0 can match only at the start, so the old text must still
  // come before everything the log wrote.
  EXPECT_EQ(read_file(path("x.txt")).rfind("before\n", 0), 0u) << "appended";

  for (const std::string &prefix : {std::string(">"), std::string("")}) {
    // Without the reset the log would stay on the file opened earlier and ignore the new name.
    vorl_log_reset_for_tests();
    write_file(path("y.txt"), "before\n");
    setenv("VORL_LOGFILE", (prefix + path("y.txt")).c_str(), 1);
    vorl_log("two\n");
    std::string text = read_file(path("y.txt"));
    EXPECT_EQ(text.find("before"), std::string::npos) << "truncated with prefix '" << prefix << "'";
    EXPECT_NE(text.find("] two\n"), std::string::npos);
  }
}

// The environment's name may be anything: one that cannot take a log leaves
// the game without one, and never holds its start.
TEST_F(Log, EnvironmentNamesThatTakeNoLogNeitherHangNorFail) {
  // Opening a FIFO for writing normally blocks until a reader appears, and none ever does here.
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (std::string name : {fifo, std::string(">"), std::string(">>"), path("no/such/folder/log.txt"), root()}) {
    SCOPED_TRACE(name);
    vorl_log_reset_for_tests();
    setenv("VORL_LOGFILE", name.c_str(), 1);
    // The child does the logging so that a hang costs one process: the alarm kills it after 10
    // seconds and WIFEXITED turns false. _exit leaves without running the test program's own exit
    // handlers.
    pid_t child = fork();
    if (child == 0) {
      alarm(10);
      vorl_log("a line\n");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  unsetenv("VORL_LOGFILE");
}

TEST_F(Log, EnvironmentWinsOverTheDirective) {
  setenv("VORL_LOGFILE", path("env.txt").c_str(), 1);
  vorl_log_directive(("VORL_LOGFILE=" + path("directive.txt")).c_str());
  vorl_log("hello\n");
  EXPECT_NE(read_file(path("env.txt")).find("hello"), std::string::npos);
  // Starts as true so that only read_file can make the check below pass.
  bool exists = true;
  read_file(path("directive.txt"), &exists);
  EXPECT_FALSE(exists);
}

TEST_F(Log, LinesCarryTheClockPrefixAndTheOpeningLines) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  vorl_log("value %d\n", 42);
  std::string text = read_file(path("log.txt"));
  std::vector<std::string> expected = {"Logfile \"" + path("log.txt") + "\" opened", "VORL 0.31", "value 42"};
  // A line without a good clock prefix comes back marked "<no clock> ", so this comparison checks
  // the prefixes too, including those of the two opening lines.
  EXPECT_EQ(unclocked_lines(text), expected) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(Log, DirectiveNameIsNeverAFormat) {
  // Used as a format, %s and %n would take arguments that were never passed, and %n would write
  // through one.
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
  // A null format closes the log. Reopening the file for the next line would truncate it, which
  // the check for "kept" would catch.
  vorl_log(nullptr);
  vorl_log("dropped\n");
  std::string text = read_file(path("log.txt"));
  EXPECT_NE(text.find("kept"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST_F(Log, ErrorsAreLoggedAndCopied) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  EXPECT_STREQ(vorl_last_error(), "Unknown");
  // A writable array, so that changing it after the call shows whether the text was copied or only
  // pointed to.
  char text[] = "Can't create window!\n";
  vorl_error(text);
  text[0] = 'X';
  EXPECT_STREQ(vorl_last_error(), "Can't create window!\n");
  EXPECT_NE(read_file(path("log.txt")).find("Error: Can't create window!\n"), std::string::npos);
}

TEST_F(Log, OptionsAreReadFromTheEnvironment) {
  vorl_log_directive(("VORL_LOGFILE=" + path("log.txt")).c_str());
  setenv("VORL_OPTIONS",
         "junk[threaded:on] [dsnd:Yes][waveout:off][sound-rate:abc][sound-mixahead: -40x]"
         "[sound-channels:32]",
         1);
  vorl_options_reset_for_tests();
  struct BoolCase {
    const char *name;
    int fallback, expected;
  };
  // "Yes" is not a recognized setting, so dsnd yields whichever fallback it is given, 1 or 0.
  // dinput is absent, and "Threaded" does not match threaded because names are case-sensitive.
  for (const BoolCase &c : {BoolCase{"threaded", 0, 1}, BoolCase{"dsnd", 1, 1}, BoolCase{"dsnd", 0, 0},
                            BoolCase{"waveout", 1, 0}, BoolCase{"dinput", 1, 1}, BoolCase{"Threaded", 0, 0}}) {
    EXPECT_EQ(vorl_option_bool(c.name, c.fallback), c.expected) << c.name;
  }
  // "abc" holds no number, so the fallback stands; " -40x" skips the space and stops at the x,
  // giving -40.
  EXPECT_EQ(vorl_option_int("sound-rate", 22050), 22050);
  EXPECT_EQ(vorl_option_int("sound-mixahead", 125), -40);
  EXPECT_EQ(vorl_option_int("sound-channels", 16), 32);
  EXPECT_EQ(vorl_option_int("missing", 7), 7);
  std::string text = read_file(path("log.txt"));
  EXPECT_NE(text.find("unrecognized setting for sound-rate\n"), std::string::npos);
  EXPECT_NE(text.find("unrecognized setting for dsnd\n"), std::string::npos);

  setenv("VORL_OPTIONS", "[sound-rate:44100x]", 1);
  // The parsed options are kept, so a new environment value needs this reset to be seen.
  vorl_options_reset_for_tests();
  EXPECT_EQ(vorl_option_int("sound-rate", 22050), 44100);
}
