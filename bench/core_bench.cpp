// The start-up data check hashes the base archive's first MiB; terrain and
// track loading hash their files the same way.
#include <benchmark/benchmark.h>

#include <string>

#include "core/mt.h"
#include "core/rmd160.h"

static void BM_Rmd160OneMiB(benchmark::State &state) {
  std::string data(1 << 20, 'x');
  for (auto _ : state) {
    Rmd160Context context;
    rmd160_init(&context);
    for (size_t at = 0; at < data.size(); at += 256) rmd160_update(&context, data.data() + at, 256);
    rmd160_final(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_Rmd160OneMiB);

static void BM_MtNext(benchmark::State &state) {
  mt_seed(5489);
  for (auto _ : state) benchmark::DoNotOptimize(mt_next());
}
BENCHMARK(BM_MtNext);
