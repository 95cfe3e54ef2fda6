// Files outside every search folder, watched with inotify: a test points the
// names a file gives at them and checks afterwards that nothing opened them.
// The working folder moves to their folder for the test's life, so a plain
// name opened as a real path, not as a search-folder name, reaches them too.
#pragma once

#include <string>
#include <vector>

class OutsideFiles {
 public:
  // Creates root/outside/<file> for each file and enters root/outside.
  OutsideFiles(const std::string &root, const std::vector<std::string> &files);
  ~OutsideFiles();
  OutsideFiles(const OutsideFiles &) = delete;
  OutsideFiles &operator=(const OutsideFiles &) = delete;

  // 1 when any outside file was opened since the last call (or creation).
  bool opened();
  // Hostile forms of a name for outside/<file>: absolute, "@" absolute, short
  // and long "../" climbs, backslashes, all-dot parts, with and without "@".
  std::vector<std::string> names_for(const std::string &file) const;

 private:
  std::string root_;
  std::string previous_cwd_;
  int inotify_ = -1;
};
