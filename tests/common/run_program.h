// Runs a program to completion with extra environment settings and reports
// what it printed and how it ended.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// How long a program that ends on its own may take: only a guard against a
// hang, far past what the data-set generator needs under the sanitizers on
// a machine busy with twice as many processes as cores (a minute and more),
// and within the test's own time limit.
constexpr int kProgramSeconds = 240;

// A program that runs until it is stopped is killed once stop_when() holds
// (asked every fraction of a second), or at the timeout.
ProgramResult run_program(const std::string &path, const std::vector<std::string> &args,
                          const std::vector<std::pair<std::string, std::string>> &env = {},
                          int timeout_seconds = kProgramSeconds, const std::function<bool()> &stop_when = {});

// The game executable of this build.
std::string game_executable();
