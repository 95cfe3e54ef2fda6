// Every text format of the game (settings, track files, lines, series) is read
// through the formatted reader one character at a time, so its cost per
// number bounds how fast a track loads.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/fs.h"
#include "core/fs_scanf.h"
#include "tests/common/temp_home.h"

namespace {

const int NUMBER_COUNT = 20000;

// A private folder holding the same numbers as plain and as gzip text; the
// file layer's folders point into it so building the index walks nothing else.
struct NumberFiles {
  std::string root, ints, floats, gzip_ints;
  size_t int_bytes = 0, float_bytes = 0;

  NumberFiles() {
    char pattern[] = "/tmp/dorvane-bench-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("DV_HOME", (root + "/data").c_str(), 1);
    std::filesystem::create_directories(root + "/data");
    fs_reset_for_tests();

    std::string int_text, float_text;
    for (int i = 0; i < NUMBER_COUNT; i++) {
      int v = i * 7919 % 100003 - 50000;
      const char *gap = i % 8 == 7 ? "\n" : " ";
      int_text += std::to_string(v) + gap;
      float_text += std::to_string(v / 128.0) + gap;
    }
    ints = root + "/ints.txt";
    floats = root + "/floats.txt";
    gzip_ints = root + "/gzip_ints.txt";
    write_file(ints, int_text);
    write_file(floats, float_text);
    write_file(gzip_ints + ".gz", gzip_bytes(int_text));
    int_bytes = int_text.size();
    float_bytes = float_text.size();
  }
  ~NumberFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

NumberFiles &number_files() {
  static NumberFiles files;
  return files;
}

template <typename T>
void read_all(benchmark::State &state, const std::string &path, const char *format, size_t bytes) {
  for (auto _ : state) {
    FileStream *s = fs_open(path.c_str(), "r");
    if (!s) {
      state.SkipWithError("cannot open the number file");
      return;
    }
    int count = 0;
    T value{};
    while (fs_scanf(s, format, &value) == 1) count++;
    fs_close(s);
    if (count != NUMBER_COUNT) {
      state.SkipWithError("wrong number count");
      return;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
  state.SetItemsProcessed((int64_t)state.iterations() * NUMBER_COUNT);
}

void BM_ScanfInts(benchmark::State &state) {
  NumberFiles &f = number_files();
  read_all<int>(state, f.ints, "%d", f.int_bytes);
}
BENCHMARK(BM_ScanfInts);

void BM_ScanfFloats(benchmark::State &state) {
  NumberFiles &f = number_files();
  read_all<float>(state, f.floats, "%f", f.float_bytes);
}
BENCHMARK(BM_ScanfFloats);

void BM_ScanfGzipInts(benchmark::State &state) {
  NumberFiles &f = number_files();
  read_all<int>(state, f.gzip_ints, "%d", f.int_bytes);
}
BENCHMARK(BM_ScanfGzipInts);

}  // namespace
