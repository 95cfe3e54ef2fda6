/*
 * Writes decoy files, moves the process beside them and reads queued inotify events to tell
 * whether they were touched. The constructor writes first and watches last, so its own writes
 * queue nothing; the destructor restores the earlier working directory.
 */
#include "tests/common/outside_files.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "tests/common/temp_home.h"

OutsideFiles::OutsideFiles(const std::string &root, const std::vector<std::string> &files) : root_(root) {
  for (const std::string &file : files) write_file(root + "/outside/" + file, "outside " + file + "\n");
  // With no files given, write_file has not made the folder, and entering it would throw.
  std::filesystem::create_directories(root + "/outside");
  previous_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(root + "/outside");
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) inotify_add_watch(inotify_, (root + "/outside").c_str(), IN_OPEN | IN_ACCESS);
}

OutsideFiles::~OutsideFiles() {
  if (inotify_ >= 0) close(inotify_);
  std::error_code ignored;
  std::filesystem::current_path(previous_cwd_, ignored);
}

bool OutsideFiles::opened() {
  if (inotify_ < 0) return true;  // no watch: fail rather than pass blind
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  while (read(inotify_, buffer, sizeof buffer) > 0) any = true;
  return any;
}

std::vector<std::string> OutsideFiles::names_for(const std::string &file) const {
  std::string absolute = root_ + "/outside/" + file;
  std::string long_climb;
  // Climbing above / stays at /, so surplus steps do no harm. root_ must be absolute, since
  // substr(1) drops its leading slash.
  for (int i = 0; i < 40; i++) long_climb += "../";
  long_climb += root_.substr(1) + "/outside/" + file;
  std::string backslashed = "..\\outside\\" + file;
  std::vector<std::string> bare = {
      absolute,
      "../outside/" + file,
      "../../outside/" + file,
      "../../../outside/" + file,
      long_climb,
      backslashed,
      "..\\..\\..\\outside\\" + file,
      "./../outside/" + file,
      ".../outside/" + file,
      "a/../../outside/" + file,
      "//" + absolute.substr(1),
  };
  std::vector<std::string> names = bare;
  for (const std::string &name : bare) names.push_back("@" + name);
  return names;
}
