// The platform clock: monotonic, 64-bit, counted from the start of the process.
#pragma once

#include <cstdint>

// Always 1. The split form is what the log prefix and event stamps use.
int vorl_time(int64_t *seconds, int32_t *microseconds);

// The same clock in seconds, for the frame loop's arithmetic.
double vorl_time_seconds(void);

// Waits for the span, sleeping most of it and yielding for the last
// millisecond so that the wake-up lands close to the target.
void vorl_sleep(int64_t seconds, int32_t microseconds);
