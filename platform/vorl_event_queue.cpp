/*
 * Keeps input events in a fixed ring sorted by time stamp. A push writes at the end and swaps the
 * entry forward past later ones, so the head is the earliest event and both pops need look only
 * there. The three arrays run in parallel, so one slot number addresses a whole event.
 */
#include "platform/vorl_event_queue.h"

namespace {

// Index 0 is the oldest entry: with head 250, index 10 is slot 260 % 256 = 4.
int slot(const InputEventQueue *queue, int index) { return (queue->head + index) % VORL_QUEUE_SIZE; }

bool later(int64_t s1, int32_t us1, int64_t s2, int32_t us2) { return s1 != s2 ? s1 > s2 : us1 > us2; }

}  // namespace

int vorl_queue_push(InputEventQueue *queue, int code, int down, int64_t seconds, int32_t microseconds) {
  if (queue->count >= VORL_QUEUE_SIZE) return 0;
  // Bit 31 carries the release mark, so codes keep 31 bits.
  unsigned stored = (unsigned)code & 0x7fffffffu;
  if (!down) stored |= 0x80000000u;
  int index = queue->count++;
  int at = slot(queue, index);
  queue->codes[at] = stored;
  queue->seconds[at] = seconds;
  queue->microseconds[at] = microseconds;
  // Device polls stamp their events with the device's own time, which can
  // lie before keys already queued; insertion keeps the ring sorted.
  while (index > 0) {
    int before = slot(queue, index - 1);
    // Pushing stamp 6 onto 5, 7, 9 swaps with 9 and 7 and stops at 5.
    if (!later(queue->seconds[before], queue->microseconds[before], seconds, microseconds)) break;
    queue->codes[at] = queue->codes[before];
    queue->seconds[at] = queue->seconds[before];
    queue->microseconds[at] = queue->microseconds[before];
    queue->codes[before] = stored;
    queue->seconds[before] = seconds;
    queue->microseconds[before] = microseconds;
    at = before;
    index--;
  }
  return 1;
}

int vorl_queue_pop(InputEventQueue *queue, int *code, int *down, int64_t *seconds, int32_t *microseconds) {
  if (queue->count <= 0) return 0;
  int at = queue->head;
  unsigned stored = queue->codes[at];
  *code = (int)(stored & 0x7fffffffu);
  *down = (stored & 0x80000000u) ? 0 : 1;
  if (seconds) *seconds = queue->seconds[at];
  if (microseconds) *microseconds = queue->microseconds[at];
  queue->head = (queue->head + 1) % VORL_QUEUE_SIZE;
  queue->count--;
  return 1;
}

int vorl_queue_pop_until(InputEventQueue *queue, int *code, int *down, int64_t seconds, int32_t microseconds) {
  if (queue->count <= 0) return 0;
  int at = queue->head;
  // An event stamped exactly at the instant is still popped.
  if (later(queue->seconds[at], queue->microseconds[at], seconds, microseconds)) return 0;
  return vorl_queue_pop(queue, code, down, nullptr, nullptr);
}
