/*
 * Gives each test its own directory tree and environment, and supplies helpers that write, read
 * and gzip files. SetUp changes the environment before it calls the reset functions, and
 * use_game_data keeps that order; TearDown resets again before deleting the tree.
 */
#include "tests/common/temp_home.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/fs.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"

void TempHome::SetUp() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/dorvane-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  std::filesystem::create_directories(root_ + "/data");
  std::filesystem::create_directories(root_ + "/home");
  setenv("HOME", (root_ + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
  setenv("DV_HOME", (root_ + "/data").c_str(), 1);
  unsetenv("VORL_LOGFILE");
  unsetenv("VORL_OPTIONS");
  fs_reset_for_tests();
  vorl_log_reset_for_tests();
  vorl_options_reset_for_tests();
}

void TempHome::TearDown() {
  fs_reset_for_tests();
  vorl_log_reset_for_tests();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempHome::use_game_data() {
  setenv("DV_HOME", DV_GAME_DIR, 1);
  fs_reset_for_tests();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string read_file(const std::string &path, bool *ok) {
  std::ifstream in(path, std::ios::binary);
  // Taken right after opening, so an empty file still counts as read.
  if (ok) *ok = in.good();
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string gzip_bytes(const std::string &bytes, const char *stored_name) {
  // Negative window bits give raw deflate, without the zlib wrapper, since the gzip header and
  // trailer are built by hand below.
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // Sized for the worst case, so one deflate call with Z_FINISH can complete.
  std::string out(deflateBound(&z, (uLong)bytes.size()) + 16, '\0');
  z.next_in = (Bytef *)bytes.data();
  z.avail_in = (uInt)bytes.size();
  z.next_out = (Bytef *)out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);

  // Flag 8 announces a zero-terminated file name after these ten bytes; the zero timestamp keeps
  // equal input giving equal output.
  std::string header = {31, (char)139, 8, (char)(stored_name ? 8 : 0), 0, 0, 0, 0, 0, 3};
  if (stored_name) header += std::string(stored_name) + '\0';
  uLong crc = crc32(0, (const Bytef *)bytes.data(), (uInt)bytes.size());
  std::string trailer(8, '\0');
  // Both numbers go lowest byte first: a size of 258 becomes 2, 1, 0, 0.
  for (int i = 0; i < 4; i++) {
    trailer[i] = (char)(crc >> (8 * i));
    trailer[4 + i] = (char)(bytes.size() >> (8 * i));
  }
  return header + out + trailer;
}
