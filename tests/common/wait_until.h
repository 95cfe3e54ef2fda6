// Waiting for what a program under test does, never for a time: a test asks
// again and again until the state it needs is there, with a deadline far
// beyond what the slowest machine running the suites in parallel needs, so
// only a program that never gets there fails. Header only: the benchmarks
// that open a test window wait with it too.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// The deadline of an ordinary wait, in seconds: a minute, several times what
// a sanitizer build on a machine busy with twice as many processes as cores
// takes to start the game and draw its first frames.
constexpr double kGenerousSeconds = 60;

// Asks done() until it holds, with a short pause between asks; false when it
// still does not hold at the deadline.
inline bool wait_until(const std::function<bool()> &done, double seconds = kGenerousSeconds) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() +
                               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Short enough that a wait costs the test hardly more than the state
  // takes to come, long enough not to take a core from what it waits for.
  const std::chrono::milliseconds pause(5);
  for (;;) {
    // Asked once more after the deadline, so a state that came while this
    // thread was not running is still seen.
    bool late = Clock::now() >= deadline;
    if (done()) return true;
    if (late) return false;
    std::this_thread::sleep_for(pause);
  }
}
