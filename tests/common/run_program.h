// Runs a program to completion with extra environment settings and reports
// what it printed and how it ended.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/wait_until.h"

struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A program that runs until it is stopped is killed once stop_when() holds
// (asked every fraction of a second), or at the timeout.
ProgramResult run_program(const std::string &path, const std::vector<std::string> &args,
                          const std::vector<std::pair<std::string, std::string>> &env = {},
                          int timeout_seconds = (int)kGenerousSeconds, const std::function<bool()> &stop_when = {});

// The game executable of this build.
std::string game_executable();
