#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/vorl_array.h"
#include "platform/vorl_time.h"

namespace {

TEST(GrowableArray, DoublesAndKeepsTheElements) {
  GrowableArray array;
  ASSERT_EQ(vorl_array_create(&array, (int)sizeof(int), 2), 1);
  for (int i = 0; i < 9; i++) ASSERT_EQ(vorl_array_push(&array, &i), 1);
  ASSERT_EQ(vorl_array_push(&array, nullptr), 1);
  EXPECT_EQ(array.count, 10);
  EXPECT_EQ(array.capacity, 16);
  const int *items = vorl_array_items<int>(&array);
  for (int i = 0; i < 9; i++) EXPECT_EQ(items[i], i);
  EXPECT_EQ(items[9], 0);  // a NULL source zero-fills
  vorl_array_free(&array);
  EXPECT_EQ(array.data, nullptr);
}

// realloc with 0 bytes may free the block and return NULL: an array that
// never got a block must refuse the push instead.
TEST(GrowableArray, CapacityZeroNeverGrows) {
  GrowableArray array;
  EXPECT_EQ(vorl_array_create(&array, (int)sizeof(int), 0), 0);
  int value = 7;
  EXPECT_EQ(vorl_array_push(&array, &value), 0);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.capacity, 0);
  EXPECT_EQ(array.data, nullptr);
  GrowableArray zeroed{};
  zeroed.element_size = 4;
  EXPECT_EQ(vorl_array_push(&zeroed, &value), 0);
  EXPECT_EQ(zeroed.data, nullptr);
}

TEST(Clock, IsSixtyFourBitMonotonicFromProcessStart) {
  int64_t seconds = -1, previous_total = -1;
  int32_t micros = -1;
  static_assert(sizeof seconds == 8);
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(vorl_time(&seconds, &micros), 1);
    ASSERT_GE(seconds, 0);
    ASSERT_GE(micros, 0);
    ASSERT_LT(micros, 1000000);
    int64_t total = seconds * 1000000 + micros;
    ASSERT_GE(total, previous_total);
    previous_total = total;
  }
  // Counted from process start, not from boot.
  EXPECT_LT(seconds, 3600);
}

TEST(Clock, SleepWaitsAtLeastTheSpan) {
  struct Span {
    int64_t seconds;
    int32_t micros;
  };
  // 1000000 microseconds waits as long as the carried form, one second.
  const Span spans[] = {{0, 62500}, {0, 1500}, {0, 0}, {0, 1000000}};
  for (const Span &span : spans) {
    double start = vorl_time_seconds();
    vorl_sleep(span.seconds, span.micros);
    double waited = vorl_time_seconds() - start;
    EXPECT_GE(waited, (double)span.seconds + span.micros * 1e-6 - 1e-6) << span.micros;
  }
}

}  // namespace
