// The time-stamped input queue of a window: 256 entries kept in stamp order,
// so that each simulation step can take exactly the events of its instant.
#pragma once

#include <cstdint>

enum { VORL_QUEUE_SIZE = 256 };

struct InputEventQueue {
  int head;                         // oldest entry
  int count;                        // 0 .. VORL_QUEUE_SIZE
  unsigned codes[VORL_QUEUE_SIZE];  // bit 31 set for a release
  int64_t seconds[VORL_QUEUE_SIZE];
  int32_t microseconds[VORL_QUEUE_SIZE];
};

// Appends one event and moves it in front of every entry stamped later;
// equal stamps keep their arrival order. A full queue drops the new event
// (0). The caller holds the queue's lock.
int vorl_queue_push(InputEventQueue *queue, int code, int down, int64_t seconds, int32_t microseconds);

// Pops the oldest event (1), or 0 when empty. The caller holds the lock.
int vorl_queue_pop(InputEventQueue *queue, int *code, int *down, int64_t *seconds, int32_t *microseconds);

// As vorl_queue_pop, but only when the oldest event is stamped no later
// than the given instant.
int vorl_queue_pop_until(InputEventQueue *queue, int *code, int *down, int64_t seconds, int32_t microseconds);
