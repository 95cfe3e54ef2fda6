/*
 * Counts time from a monotonic reading taken during static initialization; waits sleep first, then
 * poll that same clock until the target.
 */
#include "platform/vorl_time.h"

#include <sched.h>
#include <ctime>

namespace {

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

const int64_t process_start_ns = monotonic_ns();

int64_t now_us() { return (monotonic_ns() - process_start_ns) / 1000; }

void sleep_ms(int64_t ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec ts{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  // A signal can end nanosleep early; it then leaves the remaining time in ts, so the loop resumes
  // with that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

int vorl_time(int64_t *seconds, int32_t *microseconds) {
  int64_t us = now_us();
  *seconds = us / 1000000;
  *microseconds = (int32_t)(us % 1000000);
  return 1;
}

double vorl_time_seconds(void) { return (double)now_us() * 1e-6; }

void vorl_sleep(int64_t seconds, int32_t microseconds) {
  int64_t start = now_us();
  int64_t ms = seconds * 1000 + microseconds / 1000;
  // A 5 ms wait sleeps 4 ms and polls for the rest.
  sleep_ms(ms >= 2 ? ms - 1 : ms);
  int64_t target = start + seconds * 1000000 + microseconds;
  while (now_us() < target) sched_yield();
}
