#include "core/worker_pool.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// Past this many threads a forty-bike field's measures are hardly shared
// out faster (a step's run took 48 us on four, 38 on six, 31 on eight),
// while every worker watching for the next run takes a core the world step
// could have on a busy machine.
const int kMostThreads = 6;

// Runs longer than this are followed only once every job is done.
const int kMostFollowed = 256;

using Clock = std::chrono::steady_clock;

// A worker that has run a job keeps watching for the next run this long
// before it sleeps: back-to-back race steps come about a millisecond apart,
// and a sleeping worker wakes too late to help with a run that short. Runs
// farther apart than that (a game stepping in real time) find the workers
// asleep, and they then keep watching only briefly, for the next run of the
// same step.
const Clock::duration kLongWatch = std::chrono::microseconds(2500);
const Clock::duration kShortWatch = std::chrono::microseconds(50);

inline void cpu_pause(void) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The run word: bit 0 is set while a run is open to workers, the next bits
// count the workers taking part in it, and the rest number the runs. A
// worker joins only an open run it has not seen, by raising the count in
// the same word it read the run's number from, so it can never join a run
// that was closed and set up anew after it looked.
const uint64_t kOpen = 1;
const uint64_t kOneActive = 2;
const uint64_t kActiveMask = 0xfe;
const uint64_t kOneRun = 0x100;

uint64_t run_number(uint64_t word) { return word >> 8; }

struct Pool {
  int threads = 0;  // 0 until sized from the machine
  int started = 0;  // worker threads running (threads - 1 once started)
  std::thread workers[kMostThreads - 1];

  std::atomic<uint64_t> word{0};
  // The run's job, written by the caller only while no run is open and no
  // worker takes part, and read by workers once they have joined.
  void (*job)(int, void *) = nullptr;
  void *context = nullptr;
  int count = 0;
  std::atomic<int> next{0};     // the next index to hand out
  std::atomic<int> pending{0};  // indices of the run not finished yet
  // The number of the last run each index's job finished in, for a caller
  // that follows the jobs in order.
  std::atomic<uint64_t> done_in[kMostFollowed] = {};
  std::atomic<bool> quit{false};
  // How long workers watch after a run: long while runs come back to back.
  std::atomic<bool> back_to_back{false};
  // Cleared where drawing shares the machine: workers then sleep at once.
  std::atomic<bool> watching{true};
  Clock::time_point last_run_end{};

  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> sleepers{0};

  ~Pool() { stop(); }

  void stop() {
    quit.store(true);
    { std::lock_guard<std::mutex> lock(mutex); }
    wake.notify_all();
    for (int i = 0; i < started; i++) workers[i].join();
    started = 0;
    quit.store(false);
  }

  // Takes one index of the run and runs its job; false when none is left.
  bool work_one(void (*run)(int, void *), void *with, int total, uint64_t number) {
    int i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= total) return false;
    run(i, with);
    if (i < kMostFollowed) done_in[i].store(number, std::memory_order_release);
    return true;
  }

  // Takes indices until none are left; returns how many it ran.
  int work(void (*run)(int, void *), void *with, int total, uint64_t number) {
    int ran = 0;
    while (work_one(run, with, total, number)) ran++;
    return ran;
  }

  bool joinable(uint64_t w, uint64_t seen) const { return (w & kOpen) && run_number(w) != seen; }

  // Watches for a run it has not seen, then sleeps until one opens; false
  // when the pool stops.
  bool await_run(uint64_t seen) {
    Clock::time_point until = Clock::now() + (back_to_back.load(std::memory_order_relaxed) ? kLongWatch : kShortWatch);
    for (int spins = 0;; spins++) {
      if (quit.load(std::memory_order_relaxed)) return false;
      if (joinable(word.load(std::memory_order_relaxed), seen)) return true;
      if (!watching.load(std::memory_order_relaxed)) break;
      cpu_pause();
      if ((spins & 63) == 63) {
        if (Clock::now() > until) break;
        // On a machine busier than the pool, a watching worker must not
        // keep the caller or another's job from a core.
        sched_yield();
      }
    }
    std::unique_lock<std::mutex> lock(mutex);
    // Counted before the run word is read again, as the caller opens a run
    // before it reads this count: one of the two sees the other.
    sleepers.fetch_add(1);
    wake.wait(lock, [&] { return quit.load() || joinable(word.load(), seen); });
    sleepers.fetch_sub(1);
    return !quit.load();
  }

  void serve(uint64_t seen) {
    while (await_run(seen)) {
      uint64_t w = word.load(std::memory_order_relaxed);
      if (!joinable(w, seen) ||
          !word.compare_exchange_weak(w, w + kOneActive, std::memory_order_acquire, std::memory_order_relaxed))
        continue;
      seen = run_number(w);
      int ran = work(job, context, count, seen);
      if (ran) pending.fetch_sub(ran, std::memory_order_release);
      word.fetch_sub(kOneActive, std::memory_order_release);
    }
  }

  void start_workers() {
    uint64_t seen = run_number(word.load());
    while (started < threads - 1) {
      workers[started] = std::thread([this, seen] { serve(seen); });
      started++;
    }
  }

  // Sets up a run and opens it to the workers; returns its number.
  uint64_t open(int total, void (*run_job)(int, void *), void *with) {
    start_workers();
    // Workers that joined the last run after its indices ran out may still
    // be reading its job.
    while (word.load(std::memory_order_acquire) & kActiveMask) cpu_pause();
    Clock::time_point now = Clock::now();
    back_to_back.store(now - last_run_end < kLongWatch, std::memory_order_relaxed);
    job = run_job;
    context = with;
    count = total;
    next.store(0, std::memory_order_relaxed);
    pending.store(total, std::memory_order_relaxed);
    // No worker changes the word while the run is closed.
    uint64_t opened = word.load(std::memory_order_relaxed) + kOneRun + kOpen;
    word.store(opened);
    if (sleepers.load() > 0) {
      { std::lock_guard<std::mutex> lock(mutex); }
      wake.notify_all();
    }
    return run_number(opened);
  }

  // Waits for the jobs the caller did not run, and closes the run.
  void close(int ran) {
    if (pending.fetch_sub(ran, std::memory_order_acq_rel) != ran) {
      while (pending.load(std::memory_order_acquire) != 0) cpu_pause();
    }
    word.fetch_and(~kOpen, std::memory_order_relaxed);
    last_run_end = Clock::now();
  }

  void run(int total, void (*run_job)(int, void *), void *with) {
    uint64_t number = open(total, run_job, with);
    close(work(run_job, with, total, number));
  }

  void run_then(int total, void (*run_job)(int, void *), void (*then)(int, void *), void *with) {
    uint64_t number = open(total, run_job, with);
    int ran = 0;
    bool left = true;
    for (int i = 0; i < total; i++) {
      // While the job it follows next is still running elsewhere, the
      // caller takes on the next one of its own.
      while (done_in[i].load(std::memory_order_acquire) != number) {
        if (left && (left = work_one(run_job, with, total, number))) {
          ran++;
        } else {
          cpu_pause();
        }
      }
      then(i, with);
    }
    close(ran);
  }
};

Pool pool;

// The cores this process may run on: a process held to fewer cores than
// the machine has (taskset, a container) counts only those.
int machine_threads(void) {
  cpu_set_t allowed;
  int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                  : (int)std::thread::hardware_concurrency();
  if (cores <= 1) return 1;
  return cores < kMostThreads ? cores : kMostThreads;
}

}  // namespace

int worker_pool_threads(void) {
  if (pool.threads == 0) pool.threads = machine_threads();
  return pool.threads;
}

void worker_pool_set_threads(int threads) {
  pool.stop();
  pool.threads = threads < 1 ? 1 : (threads > kMostThreads ? kMostThreads : threads);
}

void worker_pool_set_watching(int watching) { pool.watching.store(watching != 0, std::memory_order_relaxed); }

void worker_pool_run(int count, void (*job)(int index, void *context), void *context) {
  if (count <= 0) return;
  if (worker_pool_threads() == 1 || count == 1) {
    for (int i = 0; i < count; i++) job(i, context);
    return;
  }
  pool.run(count, job, context);
}

void worker_pool_run_then(int count, void (*job)(int index, void *context), void (*then)(int index, void *context),
                          void *context) {
  if (count <= 0) return;
  if (worker_pool_threads() == 1 || count == 1) {
    for (int i = 0; i < count; i++) {
      job(i, context);
      then(i, context);
    }
    return;
  }
  if (count > kMostFollowed) {
    pool.run(count, job, context);
    for (int i = 0; i < count; i++) then(i, context);
    return;
  }
  pool.run_then(count, job, then, context);
}
