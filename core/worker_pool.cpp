#include "core/worker_pool.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// More threads than this find too little work in one step's jobs to pay
// for their waking.
const int kMostThreads = 4;

struct Pool {
  int threads = 0;  // 0 until sized from the machine
  int started = 0;  // worker threads running (threads - 1 once started)
  std::thread workers[kMostThreads - 1];
  std::mutex mutex;
  std::condition_variable wake, done;
  // Under the mutex. A worker takes part in a run from the moment it counts
  // itself active until it hands back what it ran; a run is over, and the
  // next may be set up, only when no worker is active.
  unsigned generation = 0;
  bool quit = false;
  void (*job)(int, void *) = nullptr;
  void *context = nullptr;
  int count = 0;
  int finished = 0;
  int active = 0;
  std::atomic<int> next{0};

  ~Pool() { stop(); }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    wake.notify_all();
    for (int i = 0; i < started; i++) workers[i].join();
    started = 0;
    quit = false;
  }

  // Takes indices until none are left; returns how many it ran.
  int work(void (*run)(int, void *), void *with, int total) {
    int ran = 0;
    for (int i; (i = next.fetch_add(1)) < total; ran++) run(i, with);
    return ran;
  }

  void serve() {
    unsigned seen = 0;
    for (;;) {
      void (*run)(int, void *);
      void *with;
      int total;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quit || generation != seen; });
        if (quit) return;
        seen = generation;
        active++;
        run = job;
        with = context;
        total = count;
      }
      int ran = work(run, with, total);
      std::lock_guard<std::mutex> lock(mutex);
      finished += ran;
      active--;
      done.notify_one();
    }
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

void worker_pool_run(int count, void (*job)(int index, void *context), void *context) {
  if (count <= 0) return;
  if (worker_pool_threads() == 1 || count == 1) {
    for (int i = 0; i < count; i++) job(i, context);
    return;
  }
  while (pool.started < pool.threads - 1) {
    pool.workers[pool.started] = std::thread([] { pool.serve(); });
    pool.started++;
  }
  {
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.done.wait(lock, [] { return pool.active == 0; });
    pool.job = job;
    pool.context = context;
    pool.count = count;
    pool.next = 0;
    pool.finished = 0;
    pool.generation++;
  }
  pool.wake.notify_all();
  int ran = pool.work(job, context, count);
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.finished += ran;
  pool.done.wait(lock, [] { return pool.finished == pool.count && pool.active == 0; });
}
