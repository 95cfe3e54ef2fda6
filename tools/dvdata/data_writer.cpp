/*
 * Puts files on disk at once under a folder that must be set first, while archive members gather
 * in memory until they are joined into one string.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/output.h"

namespace {

std::string game_dir;
// Sorted by name, so the archive's layout never depends on generator order.
std::map<std::string, std::string> base_members;

}  // namespace

void output_set_game_dir(const std::string &dir) { game_dir = dir; }

void data_write(const std::string &relative_path, const std::string &bytes) {
  std::filesystem::path path = std::filesystem::path(game_dir) / relative_path;
  std::filesystem::create_directories(path.parent_path());
  // Written beside the target and renamed over it, so a failed write leaves any old file whole.
  std::string temp = path.string() + ".tmp";
  FILE *file = fopen(temp.c_str(), "wb");
  // Buffered bytes may fail only at the close, so its result counts too.
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    fprintf(stderr, "dvdata: can't write %s\n", path.c_str());
    exit(1);
  }
  std::filesystem::rename(temp, path);
}

void base_archive_add(const std::string &member_name, const std::string &bytes) { base_members[member_name] = bytes; }

// An absent member and an empty one both give an empty string.
std::string output_base_member(const std::string &member_name) {
  auto found = base_members.find(member_name);
  return found == base_members.end() ? std::string() : found->second;
}

std::string output_base_archive(void) {
  std::string header;
  std::string body;
  for (auto &[name, bytes] : base_members) {
    // Bodies have no separators: after a 3-byte member the next starts at offset 3, so sizes and
    // bodies must keep one order.
    header += std::to_string(bytes.size()) + " " + name + "\n";
    body += bytes;
  }
  return header + "-\n" + body;
}
