// The pool runs every index of a run exactly once and returns only when all
// are done, on one thread and on several, run after run.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <vector>

#include "core/worker_pool.h"

namespace {

struct Tally {
  std::vector<std::atomic<int>> runs;
  explicit Tally(int count) : runs(count) {}
};

void count_run(int index, void *context) { static_cast<Tally *>(context)->runs[index]++; }

TEST(WorkerPool, EveryIndexRunsOnceBeforeTheRunReturns) {
  const struct {
    int threads, count;
  } cases[] = {{1, 0}, {1, 1}, {1, 40}, {4, 0}, {4, 1}, {4, 3}, {4, 40}, {4, 160}, {2, 7}};
  for (const auto &c : cases) {
    worker_pool_set_threads(c.threads);
    EXPECT_EQ(worker_pool_threads(), c.threads);
    // Many short runs back to back: a worker still busy with one run must
    // never take indices of the next.
    for (int round = 0; round < 500; round++) {
      Tally tally(c.count);
      worker_pool_run(c.count, count_run, &tally);
      for (int i = 0; i < c.count; i++)
        ASSERT_EQ(tally.runs[i].load(), 1) << c.threads << " threads, " << c.count << " jobs, index " << i;
    }
  }
  worker_pool_set_threads(1);
}

// Held to one core, as on a one-core machine, the pool runs everything on
// the caller. (Each case runs in its own process, so the pool is unsized.)
TEST(WorkerPool, OneCoreMeansOneThread) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(worker_pool_threads(), 1);
}

}  // namespace
