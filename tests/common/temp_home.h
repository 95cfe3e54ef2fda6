// A private folder per test case, with HOME, XDG_DATA_HOME and DV_HOME
// pointing into it and the file layer and log starting afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The home folder the game uses (XDG_DATA_HOME + "/Dorvane/").
  std::string home_dir() const { return root_ + "/xdg/Dorvane/"; }
  // The data folder (DV_HOME + "/").
  std::string data_dir() const { return root_ + "/data/"; }
  const std::string &root() const { return root_; }
  // Points DV_HOME at the build's generated data set, for cases on rabbithill.
  void use_game_data();

 private:
  std::string root_;
};

// Writes bytes to a real path, creating its folders.
void write_file(const std::string &path, const std::string &bytes);
// The whole file, or "" when it cannot be read; sets *ok when given.
std::string read_file(const std::string &path, bool *ok = nullptr);
// gzip-compressed form of the bytes (with the optional file name in its header).
std::string gzip_bytes(const std::string &bytes, const char *stored_name = nullptr);
