/*
 * Checks the console, both heap sorts, the string pool, zero-byte allocation and the growable
 * array through the calls the game uses. The console tests share a fixture that sends the log to a
 * file under the test's own root, then compare what a message returns, what lands in the ring and
 * what reaches that file. The ring, the line limit and the clock are globals that outlive a test,
 * so the fixture resets the ring and the limit first. The sorts are held against std::sort,
 * against known keys, and against each other on identical records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/alloc.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/heap_sort.h"
#include "core/string_pool.h"
#include "platform/vorl_array.h"
#include "tests/common/temp_home.h"

namespace {

// The console asks current_limit for this value, so a test can lower the limit between two
// messages just by assigning here.
int limit = 5;
int current_limit() { return limit; }

class Console : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    setenv("VORL_LOGFILE", (root() + "/log.txt").c_str(), 1);
    limit = 5;
    console_set_line_limit_source(current_limit);
    console_visible = 0;
    // Tests address ring slots by number, so the first message of each test has to land in
    // console_ring[0].
    console_ring_next = 0;
    console_clear();
  }
  // The log without its time prefixes, one entry per logged line.
  std::vector<std::string> logged() {
    std::string text = read_file(root() + "/log.txt");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // For a last line without a line feed, end is npos and end - at exceeds what is left, so
      // substr takes the rest.
      std::string line = text.substr(at, end - at);
      line = line.substr(line.find("] ") + 2);
      // Lines that start with these words are dropped, so no test message may begin with either of
      // them.
      if (line.rfind("Logfile", 0) != 0 && line.rfind("VORL", 0) != 0) lines.push_back(line);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
};

int compare_ints(const void *a, const void *b) {
  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
  return (x > y) - (x < y);
}

// Four bytes of key and 13 of payload pad to 20, which is no multiple of 8: a sort moving only
// 8-byte pieces would leave a tail behind.
struct Wide {
  int key;
  char payload[13];
};

int compare_wide(const void *a, const void *b) {
  return compare_ints(&static_cast<const Wide *>(a)->key, &static_cast<const Wide *>(b)->key);
}

}  // namespace

TEST_F(Console, LogsEveryMessageWithExactlyOneLineFeed) {
  console_message("plain");
  console_message("ends in a line feed\n");
  console_message("\033[31mred");
  console_message("");
  EXPECT_EQ(logged(), (std::vector<std::string>{"plain", "ends in a line feed", "\033[31mred\033[0m", ""}));
  std::string raw = read_file(root() + "/log.txt");
  // Even the empty message has its time prefix, so two line feeds in a row can only mean that one
  // was doubled.
  EXPECT_EQ(raw.find("\n\n"), std::string::npos);
}

TEST_F(Console, RingKeeps127CharactersAndWrapsAfter1000Lines) {
  std::string long_text(300, 'x');
  console_message(long_text.c_str());
  EXPECT_EQ(strlen(console_ring[0]), 127u);
  EXPECT_NE(read_file(root() + "/log.txt").find(long_text), std::string::npos) << "the log keeps it whole";
  std::string longer(3000, 'y');
  console_messagef("built: %s", longer.c_str());
  EXPECT_NE(read_file(root() + "/log.txt").find("built: " + longer), std::string::npos) << "a built line too";
  EXPECT_EQ(strlen(console_ring[1]), 127u);

  // Slots 0 and 1 are taken, so these 998 messages fill 2 to 999 and the next slot is 0 again.
  for (int i = 2; i < 1000; i++) console_messagef("line %d", i);
  EXPECT_EQ(console_ring_next, 0);
  console_message("the 1001st");
  EXPECT_STREQ(console_ring[0], "the 1001st");
  EXPECT_STREQ(console_ring[2], "line 2");
}

TEST_F(Console, VisibleLinesNeverPassTheSetting) {
  for (int i = 0; i < 5; i++) EXPECT_EQ(console_message("m"), i + 1);
  EXPECT_EQ(console_message("sixth"), 5);
  limit = 2;
  EXPECT_EQ(console_message("after lowering"), 2);
}

TEST_F(Console, ExpiryFollowsTheGameClock) {
  game_clock = 10.0;
  console_message("m");
  EXPECT_DOUBLE_EQ(console_expire, 12.0);
}

TEST(HeapSort, SortsLikeTheStandardSort) {
  std::mt19937 random(7);
  // With 16 values the last parent in the heap has one child, with 17 it has two.
  for (int count : {0, 1, 2, 3, 16, 17, 1000}) {
    std::vector<int> values((size_t)count);
    for (int &v : values) v = (int)(random() % 50);  // plenty of equal keys
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    heap_sort(values.data(), count, sizeof(int), compare_ints);
    EXPECT_EQ(values, expected) << count;
  }
}

TEST(HeapSort, MovesWholeRecordsOfOddSizes) {
  std::vector<Wide> records(40);
  for (int i = 0; i < 40; i++) {
    // 17 and 40 share no factor, so each key from 0 to 39 comes up once: i = 3 gives 51 % 40 = 11.
    records[(size_t)i].key = (i * 17) % 40;
    snprintf(records[(size_t)i].payload, sizeof records[0].payload, "rec%d", (i * 17) % 40);
  }
  heap_sort(records.data(), 40, sizeof(Wide), compare_wide);
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(records[(size_t)i].key, i);
    EXPECT_EQ(std::string(records[(size_t)i].payload), "rec" + std::to_string(i));
  }
}

// The sort is not stable, so equal keys show whether the typed sort makes
// the very same exchanges: each record carries where it started.
TEST(HeapSort, TypedSortLeavesTiesWhereTheByteSortDoes) {
  std::mt19937 random(11);
  for (int count : {0, 1, 2, 5, 40, 41, 1000}) {
    std::vector<Wide> bytes((size_t)count);
    for (int i = 0; i < count; i++) {
      bytes[(size_t)i].key = (int)(random() % 4);
      snprintf(bytes[(size_t)i].payload, sizeof bytes[0].payload, "at%hu", (unsigned short)i);
    }
    std::vector<Wide> typed = bytes;
    heap_sort(bytes.data(), count, sizeof(Wide), compare_wide);
    heap_sort_of(typed.data(), count, [](const Wide &a, const Wide &b) { return compare_wide(&a, &b); });
    for (int i = 0; i < count; i++) {
      ASSERT_EQ(std::string(typed[(size_t)i].payload), std::string(bytes[(size_t)i].payload))
          << "count " << count << " place " << i;
    }
  }
}

TEST(StringPool, OneCopyPerDistinctText) {
  char buffer[] = "rabbithill";
  const char *a = string_intern(buffer);
  EXPECT_NE(a, buffer);
  buffer[0] = 'R';
  EXPECT_STREQ(a, "rabbithill") << "the pool holds its own copy";
  EXPECT_EQ(string_intern("rabbithill"), a);
  const char *b = string_intern("Rabbithill");
  EXPECT_NE(b, a);
  // Past the first block of 16 pointers, earlier entries are still found.
  for (int i = 0; i < 40; i++) string_intern(("name" + std::to_string(i)).c_str());
  EXPECT_EQ(string_intern("rabbithill"), a);
  EXPECT_EQ(string_intern("name3"), string_intern("name3"));
}

TEST(Alloc, ZeroBytesIsAnEmptyBlockNotAFailure) {
  void *block = xmalloc(0);
  EXPECT_NE(block, nullptr);
  free(block);
}

TEST(GrowableArray, DoublesAndCopiesOrZeroFills) {
  GrowableArray array;
  ASSERT_EQ(vorl_array_create(&array, (int)sizeof(int), 2), 1);
  // Capacity goes 2, 4, 8. All pushes pass the same address, so items[4] == 4 shows the value was
  // copied.
  for (int i = 0; i < 5; i++) ASSERT_EQ(vorl_array_push(&array, &i), 1);
  ASSERT_EQ(vorl_array_push(&array, nullptr), 1);
  EXPECT_EQ(array.count, 6);
  EXPECT_EQ(array.capacity, 8);
  int *items = vorl_array_items<int>(&array);
  EXPECT_EQ(items[4], 4);
  EXPECT_EQ(items[5], 0);
  vorl_array_free(&array);
}

TEST(GrowableArray, CapacityZeroNeverGrows) {
  // Twice zero is still zero, so the push has to report failure instead of writing.
  GrowableArray array{nullptr, 0, 0, 4};
  int value = 1;
  EXPECT_EQ(vorl_array_push(&array, &value), 0);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(array.data, nullptr);
}
