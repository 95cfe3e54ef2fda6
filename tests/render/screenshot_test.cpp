// Screenshot numbering follows the highest number already present.
#include <gtest/gtest.h>

#include "render/screenshot.h"

namespace {

TEST(Screenshot, NumbersFollowTheHighestPresent) {
  const char *none[] = {"config", nullptr};
  const char *some[] = {"screenshot007.png", "screenshot12.ppm", "screenshots", "xscreenshot99.png", nullptr};
  struct Case {
    const char *const *names;
    int first, second;
  } cases[] = {{none, 1, 2}, {some, 13, 14}};
  for (const Case &c : cases) {
    int counter = 0;
    EXPECT_EQ(screenshot_next_number(c.names, &counter), c.first);
    // Later shots count on without looking again.
    EXPECT_EQ(screenshot_next_number(none, &counter), c.second);
    EXPECT_EQ(screenshot_next_number(none, &counter), c.second + 1);
  }
}

}  // namespace
