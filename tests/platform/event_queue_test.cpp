/*
 * Checks the ring queue of pending key and button events: its capacity, its order and the pop with
 * a time bound. An event goes in as a code, a down flag, seconds and microseconds, and the
 * earliest stamp comes out first whatever the order of arrival. Each test starts from a
 * zero-initialised queue, which already counts as empty, so no setup call is needed.
 */
#include <gtest/gtest.h>

#include "platform/vorl_event_queue.h"

namespace {

struct Popped {
  int code;
  int down;
  int64_t seconds;
  int32_t microseconds;
};

// Starts from -1 in each field, so a pop that fails also spoils the caller's comparison.
Popped pop(InputEventQueue *queue) {
  Popped event{-1, -1, -1, -1};
  EXPECT_EQ(vorl_queue_pop(queue, &event.code, &event.down, &event.seconds, &event.microseconds), 1);
  return event;
}

TEST(EventQueue, KeepsTheFirst256PendingEventsAndDropsThe257th) {
  InputEventQueue queue{};
  for (int i = 0; i < VORL_QUEUE_SIZE; i++) EXPECT_EQ(vorl_queue_push(&queue, 0x1000 + i, 1, 1, i), 1);
  // A full queue returns 0 and drops the newcomer; the loop below shows that no pending event was
  // overwritten.
  EXPECT_EQ(vorl_queue_push(&queue, 0x2000, 1, 2, 0), 0);
  for (int i = 0; i < VORL_QUEUE_SIZE; i++) EXPECT_EQ(pop(&queue).code, 0x1000 + i);
  int code, down;
  EXPECT_EQ(vorl_queue_pop(&queue, &code, &down, nullptr, nullptr), 0);
}

TEST(EventQueue, AnEventStampedEarlierThanQueuedOnesIsReadFirst) {
  InputEventQueue queue{};
  // Wrap the ring first so the sorting has to cross its end.
  for (int i = 0; i < 250; i++) {
    vorl_queue_push(&queue, 1, 1, 0, 0);
    pop(&queue);
  }
  // Arrival is 5.000200, 5.000900, 6.0, 5.000100 seconds; reading must give 5.000100, 5.000200,
  // 5.000900, 6.0.
  vorl_queue_push(&queue, 0x101E, 1, 5, 200);
  vorl_queue_push(&queue, 0x1030, 0, 5, 900);
  vorl_queue_push(&queue, 0x1011, 1, 6, 0);
  vorl_queue_push(&queue, 0x10000, 1, 5, 100);  // a device button polled late
  Popped first = pop(&queue);
  EXPECT_EQ(first.code, 0x10000);
  EXPECT_EQ(first.seconds, 5);
  EXPECT_EQ(first.microseconds, 100);
  EXPECT_EQ(pop(&queue).code, 0x101E);
  Popped release = pop(&queue);
  EXPECT_EQ(release.code, 0x1030);
  EXPECT_EQ(release.down, 0);
  EXPECT_EQ(pop(&queue).code, 0x1011);
}

TEST(EventQueue, EqualStampsKeepTheirArrivalOrder) {
  InputEventQueue queue{};
  vorl_queue_push(&queue, 0x1039, 1, 3, 500);
  vorl_queue_push(&queue, 32, 1, 3, 500);
  vorl_queue_push(&queue, 0x1039, 0, 3, 500);
  // Stamped 100 microseconds before the three above, so it passes them all while they keep their
  // own order.
  vorl_queue_push(&queue, 0x2000, 1, 3, 400);
  EXPECT_EQ(pop(&queue).code, 0x2000);
  Popped press = pop(&queue);
  EXPECT_EQ(press.code, 0x1039);
  EXPECT_EQ(press.down, 1);
  EXPECT_EQ(pop(&queue).code, 32);
  Popped release = pop(&queue);
  EXPECT_EQ(release.code, 0x1039);
  EXPECT_EQ(release.down, 0);
}

TEST(EventQueue, TheUntilBoundIsInclusive) {
  InputEventQueue queue{};
  vorl_queue_push(&queue, 0x101E, 1, 7, 250000);
  vorl_queue_push(&queue, 0x101E, 0, 7, 250001);
  int code = 0, down = 0;
  EXPECT_EQ(vorl_queue_pop_until(&queue, &code, &down, 7, 249999), 0);
  // Seconds decide first: 6 s 999999 us is before 7 s 250000 us despite the larger microsecond
  // part.
  EXPECT_EQ(vorl_queue_pop_until(&queue, &code, &down, 6, 999999), 0);
  EXPECT_EQ(vorl_queue_pop_until(&queue, &code, &down, 7, 250000), 1);
  EXPECT_EQ(code, 0x101E);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(vorl_queue_pop_until(&queue, &code, &down, 7, 250000), 0);
  EXPECT_EQ(vorl_queue_pop_until(&queue, &code, &down, 8, 0), 1);
  EXPECT_EQ(down, 0);
}

// A 32-bit millisecond clock turns negative after 24.8 days; stamps from a
// long-running game must still sort after earlier ones.
TEST(EventQueue, StampsPastTwentyFiveDaysStillSortInOrder) {
  InputEventQueue queue{};
  const int64_t late = 2147484;  // just past 2^31 ms, in seconds
  vorl_queue_push(&queue, 0x1002, 1, late, 10);
  // Only 11 microseconds before the event above.
  vorl_queue_push(&queue, 0x1003, 1, late - 1, 999999);
  vorl_queue_push(&queue, 0x1004, 1, late + 100000, 0);
  EXPECT_EQ(pop(&queue).code, 0x1003);
  Popped middle = pop(&queue);
  EXPECT_EQ(middle.code, 0x1002);
  EXPECT_EQ(middle.seconds, late);
  EXPECT_EQ(pop(&queue).code, 0x1004);
}

}  // namespace
