// The game executable itself: what it prints and how it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"

namespace {

class Program : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The real base archive, so the data check passes.
    std::filesystem::copy_file(std::string(DV_GAME_DIR) + "/zzzz.saf", data_dir() + "zzzz.saf");
  }
  ProgramResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    env.push_back({"XDG_DATA_HOME", root() + "/xdg"});
    env.push_back({"DV_HOME", root() + "/data"});
    env.push_back({"DISPLAY", ""});
    return run_program(game_executable(), args, env);
  }
};

}  // namespace

TEST_F(Program, PassesTheDataCheckAndLogsToTheHomeFolder) {
  ProgramResult r = run({});
  EXPECT_EQ(r.err, "No tracks found\n");
  EXPECT_EQ(r.exit_status, 1);
  std::string log = read_file(home_dir() + "lastlog.txt");
  EXPECT_NE(log.find("Logfile \"" + home_dir() + "lastlog.txt\" opened"), std::string::npos) << log;
  EXPECT_NE(log.find("VORL 0.31"), std::string::npos);
}

TEST_F(Program, MissingBaseDataIsAFailure) {
  std::filesystem::remove(data_dir() + "zzzz.saf");
  ProgramResult r = run({});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Problem starting Dorvane"), std::string::npos);
  EXPECT_NE(r.err.find("Can't find game data"), std::string::npos);

  // A base archive with other contents is missing data too.
  write_file(data_dir() + "zzzz.saf", "1 x\n-\ny");
  EXPECT_EQ(run({}).exit_status, 1);
}

TEST_F(Program, CommandLineErrorsEndWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char *err;
  };
  const Case cases[] = {
      {{"--nosuchoption"}, "bad option '--nosuchoption'\n"},
      {{"one.dvdemo", "two.dvdemo"}, "Too many files!\n"},
      {{"--erode", "lots"}, "Bad arg for --erode\n"},
      {{"--lock-fps"}, "Bad arg for --lock-fps\n"},
      // A frame a day would freeze the window before its first frame.
      {{"--lock-fps", "1e-30"}, "Bad arg for --lock-fps\n"},
  };
  for (const Case &c : cases) {
    ProgramResult r = run(c.args);
    EXPECT_EQ(r.exit_status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
}

// A Linux program answers these even where it could not start: no data, no
// log, nothing written in the home folder.
TEST_F(Program, HelpAndVersionNeedNoDataAndLeaveNoTrace) {
  std::filesystem::remove(data_dir() + "zzzz.saf");
  const std::vector<std::string> runs[] = {{"--help"}, {"--version"}, {"--nosound", "--version"}};
  for (const auto &args : runs) {
    ProgramResult r = run(args);
    EXPECT_EQ(r.exit_status, 0) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
    EXPECT_FALSE(r.out.empty()) << args.back();
  }
  EXPECT_EQ(run({"--version"}).out, "Dorvane 2013-01-04-1149 snapshot\n");
  std::string help = run({"--help"}).out;
  EXPECT_EQ(help.rfind("usage: dorvane", 0), 0u) << help;
  EXPECT_NE(help.find("\n  --connect HOST[:PORT] "), std::string::npos) << help;
  EXPECT_FALSE(std::filesystem::exists(home_dir())) << "no home folder, no log";
}

TEST_F(Program, OpenHomeStartsTheFileBrowserAndEndsAtOnce) {
  // A stand-in browser that records what it was asked to open.
  std::string bin = root() + "/bin";
  write_file(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" > \"" + root() + "/opened\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  ProgramResult r = run({"--width", "800", "--open-home", "--bogus"}, {{"PATH", bin + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_status, 0);
  // The browser runs on after the game has ended.
  std::string opened;
  wait_until([&] { return !(opened = read_file(root() + "/opened")).empty(); });
  EXPECT_EQ(opened, root() + "/xdg/Dorvane\n");
  EXPECT_TRUE(std::filesystem::is_directory(home_dir()));
  EXPECT_FALSE(std::filesystem::exists(home_dir() + "config")) << "nothing is saved";
}

TEST_F(Program, AWindowThatCannotOpenIsAFailure) {
  write_file(data_dir() + "hill/terrain.hf", "");
  ProgramResult r = run({"--track", "hill"});
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(Program, ARunThatEndsBeforeTheWindowKeepsTheConfigAsItWas) {
  write_file(home_dir() + "config", "fov=42.000000\nbike=kx250f\n");
  const std::vector<std::string> runs[] = {{"--nosuchoption"}, {"--erode", "lots"}, {}};
  for (const auto &args : runs) {
    ProgramResult r = run(args);
    EXPECT_EQ(r.exit_status, 1) << args.size();
    EXPECT_EQ(read_file(home_dir() + "config"), "fov=42.000000\nbike=kx250f\n") << args.size();
  }
}
