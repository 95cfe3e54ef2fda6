// Runs a program to completion with extra environment settings and reports
// what it printed and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProgramResult run_program(const std::string &path, const std::vector<std::string> &args,
                          const std::vector<std::pair<std::string, std::string>> &env = {}, int timeout_seconds = 60);

// The game executable of this build.
std::string game_executable();
