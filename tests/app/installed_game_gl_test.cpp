// The game as "cmake --install" lays it out: installed into a folder of its
// own and started the way a desktop's menu starts it, from some other
// working folder, with no DV_HOME to point it at its data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"

namespace {

// SetUp runs the install step before each test, so every test body finds its own installed copy
// under prefix_ and can start from prefix_ alone.
class InstalledGameGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    const char *display = getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as none. The skip returns from SetUp at once, so no
    // install is run.
    if (!display || !display[0]) GTEST_SKIP() << "no display";
    prefix_ = root() + "/prefix";
    ProgramResult r = run_program(DV_CMAKE_COMMAND, {"--install", DV_BINARY_DIR, "--prefix", prefix_});
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  }
  std::string prefix_;
};

// Takes the width from the PNG header: eight signature bytes, four of chunk length and four of
// chunk type put it at bytes 16 to 19, high byte first. Bytes 0, 0, 1, 0 give 256. Text that is
// too short or not a PNG gives 0, which matches no expected size.
int png_side(const std::string &png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return 0;
  // The step through uint8_t matters where char is signed: the low byte of a 128 pixel width would
  // otherwise become -128 and turn the whole result negative.
  auto byte = [&](size_t at) { return (int)(uint8_t)png[at]; };
  return byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
}

}  // namespace

TEST_F(InstalledGameGl, PutsTheGameItsDataAndItsDesktopEntryWhereADesktopLooks) {
  EXPECT_TRUE(std::filesystem::exists(prefix_ + "/bin/dorvane"));
  struct stat status {};
  ASSERT_EQ(stat((prefix_ + "/bin/dorvane").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);

  std::string data = prefix_ + "/share/dorvane/";
  for (const char *file : {"zzzz.saf", "rabbithill/terrain.hf", "rabbithill/timing_gates", "rabbithill/lines_novice"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(data + file)) << file;
  }
  // Neither the executable nor the generator's own stamp and scratch.
  for (const auto &entry : std::filesystem::directory_iterator(data)) {
    // The iterator does not descend, so these checks cover only the top level of the data folder.
    std::string name = entry.path().filename().string();
    EXPECT_NE(name, "dorvane");
    EXPECT_NE(name[0], '.') << name;
  }

  std::string entry = read_file(prefix_ + "/share/applications/dorvane.desktop");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
  // The newlines at both ends make this match a whole line, so Exec must hold the full path under
  // the chosen prefix with no arguments after it.
  EXPECT_NE(entry.find("\nExec=" + prefix_ + "/bin/dorvane\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=dorvane\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nCategories=Game;"), std::string::npos) << entry;
  for (int side : {48, 64, 128, 256}) {
    std::string size = std::to_string(side) + "x" + std::to_string(side);
    std::string icon = read_file(prefix_ + "/share/icons/hicolor/" + size + "/apps/dorvane.png");
    EXPECT_EQ(png_side(icon), side) << size;
  }
}

TEST_F(InstalledGameGl, StartsFromAnotherFolderOnRabbithillAndKeepsItsConfigInTheHomeFolder) {
  std::string elsewhere = root() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  // Until the race is loaded and the frame loop runs (a minute at the
  // least, asked ten times a second), then the ordinary end a desktop's
  // logout gives.
  const std::string script =
      "cd \"$1\" || exit 90\n"
      "\"$2\" --track rabbithill --nosound & game=$!\n"
      "for i in $(seq 600); do\n"
      "  grep -q '] Frame loop started' \"$3\" 2>/dev/null && break\n"
      "  kill -0 $game 2>/dev/null || break\n"
      "  sleep 0.1\n"
      "done\n"
      "kill -TERM $game\n"
      "wait $game\n";
  // The word after the script becomes $0, so the folder, the executable and the log arrive as $1,
  // $2 and $3. The script ends with wait, which hands back the game's own status: 0 means it
  // exited normally after SIGTERM, where dying of the signal would give 143.
  ProgramResult r = run_program("/bin/sh",
                                {"-c", script, "sh", elsewhere, prefix_ + "/bin/dorvane", home_dir() + "lastlog.txt"},
                                {{"DV_HOME", ""}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, 120);
  EXPECT_EQ(r.exit_status, 0) << r.err;

  std::string log = read_file(home_dir() + "lastlog.txt");
  size_t track = log.find("] Loading track...");
  EXPECT_NE(track, std::string::npos) << log;
  // Searching on from the track message checks the order too: bikes must load after the track.
  EXPECT_NE(log.find("] Loading bikes...", track), std::string::npos) << log;
  EXPECT_NE(log.find("] Window shutdown complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't"), std::string::npos) << log;

  // The added newline lets the search below match a whole line even when it is the first in the
  // file.
  std::string config = "\n" + read_file(home_dir() + "config");
  EXPECT_NE(config.find("\ntrack=rabbithill\n"), std::string::npos) << config;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing is written in the working folder";
}

TEST_F(InstalledGameGl, DvHomeStillNamesTheDataFolder) {
  std::string empty = root() + "/empty";
  std::filesystem::create_directories(empty);
  // The installed data is complete, so this failure shows that DV_HOME takes precedence over it.
  ProgramResult r = run_program(prefix_ + "/bin/dorvane", {"--nosound"}, {{"DV_HOME", empty}, {"DISPLAY", ""}});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Can't find game data"), std::string::npos) << r.err;
}
