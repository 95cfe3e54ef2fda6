// The pool runs every index of a run exactly once and returns only when all
// are done, on one thread and on several, run after run; a followed run hands
// each index to the caller in order once its job and those before are done;
// workers told not to watch for runs sleep between them.
#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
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

struct Marks {
  std::vector<int> value;
  int round = 0;
};

// A plain write per index: the caller must see every one once the run
// returns, whichever thread made it.
void mark_run(int index, void *context) {
  Marks *marks = static_cast<Marks *>(context);
  marks->value[index] = marks->round * 1000 + index;
}

// Runs of one index (which never reach the workers) between pooled runs,
// the pool resized between runs, and gaps long enough for the workers to
// fall asleep: each run still sees every index written by its own round.
TEST(WorkerPool, RunsBetweenResizesAndSleepsSeeEveryWrite) {
  const struct {
    int threads, count, pause_us;
  } cases[] = {{4, 40, 0},    {4, 1, 0},    {2, 2, 0}, {3, 17, 0},     {4, 1, 0}, {4, 5, 0},
               {4, 40, 4000}, {2, 3, 4000}, {1, 9, 0}, {4, 40, 20000}, {3, 2, 0}};
  Marks marks;
  marks.value.resize(64);
  for (int pass = 0; pass < 20; pass++)
    for (const auto &c : cases) {
      if (worker_pool_threads() != c.threads) worker_pool_set_threads(c.threads);
      if (c.pause_us) std::this_thread::sleep_for(std::chrono::microseconds(c.pause_us));
      marks.round++;
      worker_pool_run(c.count, mark_run, &marks);
      for (int i = 0; i < c.count; i++)
        ASSERT_EQ(marks.value[i], marks.round * 1000 + i) << c.threads << " threads, " << c.count << " jobs";
    }
  worker_pool_set_threads(1);
}

struct Meeting {
  std::atomic<int> others_ran{0};
  std::atomic<bool> gave_up{false};
};

// Index 0, the first taken, waits until another thread has run an index: a
// pool whose workers never wake for a run leaves it waiting on the caller's
// thread alone.
void meet(int index, void *context) {
  Meeting *meeting = static_cast<Meeting *>(context);
  if (index != 0) {
    meeting->others_ran++;
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (meeting->others_ran.load() == 0)
    if (std::chrono::steady_clock::now() > until) {
      meeting->gave_up = true;
      return;
    }
}

// The workers take part both straight after a run and after sleeping.
TEST(WorkerPool, WorkersTakePartAwakeAndAfterSleeping) {
  worker_pool_set_threads(4);
  for (int pause_ms : {0, 0, 30, 0, 30}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    Meeting meeting;
    worker_pool_run(64, meet, &meeting);
    EXPECT_FALSE(meeting.gave_up) << "after " << pause_ms << " ms";
  }
  worker_pool_set_threads(1);
}

double cpu_ms(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What the process's other threads, the workers, spend of the processor
// over a pause of the caller's.
double workers_cpu_ms_over(std::chrono::milliseconds pause) {
  double before = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu_ms(CLOCK_THREAD_CPUTIME_ID);
  std::this_thread::sleep_for(pause);
  return cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu_ms(CLOCK_THREAD_CPUTIME_ID) - before;
}

// Each of the pool's threads takes one index of the run and holds it until
// all have: a run every worker takes part in, however late the machine lets
// a sleeping one wake.
struct Gathering {
  int threads = 0;
  std::atomic<int> arrived{0};
  std::atomic<bool> gave_up{false};
};

void gather(int, void *context) {
  Gathering *gathering = static_cast<Gathering *>(context);
  gathering->arrived++;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gathering->arrived.load() < gathering->threads)
    if (std::chrono::steady_clock::now() > until) {
      gathering->gave_up = true;
      return;
    }
}

// What the workers spend of the processor over a pause after runs back to
// back that each took them all: the least of a few tries. Workers that watch
// spend it after every such run; a worker the machine kept from its core
// until the pause (to lie down after its last job) shows in one try only.
double least_workers_cpu_ms_after_runs() {
  double least = 1e9;
  for (int attempt = 0; attempt < 3; attempt++) {
    for (int i = 0; i < 20; i++) {
      Gathering gathering;
      gathering.threads = worker_pool_threads();
      worker_pool_run(gathering.threads, gather, &gathering);
      if (gathering.gave_up) {
        ADD_FAILURE() << "a worker never took part in a run";
        return 0;
      }
    }
    least = std::min(least, workers_cpu_ms_over(std::chrono::milliseconds(20)));
  }
  return least;
}

// Runs back to back leave the workers watching for the next for a while,
// three of them several milliseconds of the processor on a quiet machine
// (on a busier one they yield it); told not to watch they sleep at once
// after a run, and the next run still wakes them.
TEST(WorkerPool, WorkersToldNotToWatchSleepAtOnceAndWakeForTheNextRun) {
  worker_pool_set_threads(4);
  worker_pool_set_watching(0);
  for (int round = 0; round < 3; round++) {
    EXPECT_LT(least_workers_cpu_ms_after_runs(), 1.5) << "workers watched after the runs";
    Meeting meeting;
    worker_pool_run(64, meet, &meeting);
    EXPECT_FALSE(meeting.gave_up) << "no worker woke for a run";
  }
  worker_pool_set_watching(1);
  worker_pool_set_threads(1);
}

struct Followed {
  std::vector<int> value;
  std::vector<int> followed;
  std::thread::id caller;
  bool wrong_thread = false;
  int round = 0;
};

void mark_followed(int index, void *context) {
  Followed *f = static_cast<Followed *>(context);
  f->value[index] = f->round * 1000 + index;
}

// Follows the jobs in order on the caller, each of its index and every
// lower one done: the one before it must be followed already, and every
// job up to its own must have written its round.
void follow(int index, void *context) {
  Followed *f = static_cast<Followed *>(context);
  if (std::this_thread::get_id() != f->caller) f->wrong_thread = true;
  int below = index == 0 ? -1 : f->followed.back();
  bool all_done = true;
  for (int i = 0; i <= index; i++) all_done &= f->value[i] == f->round * 1000 + i;
  f->followed.push_back(all_done && below == index - 1 ? index : -1);
}

TEST(WorkerPool, FollowsEveryJobInOrderOnTheCallerOnceItAndAllBeforeAreDone) {
  const struct {
    int threads, count;
  } cases[] = {{1, 0}, {1, 1}, {1, 40}, {4, 1}, {4, 2}, {4, 40}, {6, 160}, {4, 300}, {2, 7}};
  Followed f;
  f.caller = std::this_thread::get_id();
  f.value.resize(300);
  for (const auto &c : cases) {
    worker_pool_set_threads(c.threads);
    for (int round = 0; round < 200; round++) {
      f.round++;
      f.followed.clear();
      worker_pool_run_then(c.count, mark_followed, follow, &f);
      ASSERT_EQ((int)f.followed.size(), c.count) << c.threads << " threads, " << c.count << " jobs";
      for (int i = 0; i < c.count; i++)
        ASSERT_EQ(f.followed[i], i) << c.threads << " threads, " << c.count << " jobs, followed early or out of turn";
      ASSERT_FALSE(f.wrong_thread);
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
