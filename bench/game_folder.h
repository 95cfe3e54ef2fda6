// The benchmarks that read the generated data set point the data folder at
// the build's game folder, once per program.
#pragma once

#include <cstdlib>

#include "core/fs.h"

inline void bench_use_game_folder() {
  static bool done = false;
  if (done) return;
  setenv("DV_HOME", DV_GAME_DIR, 1);
  fs_reset_for_tests();
  done = true;
}
