/*
 * Feeds version texts to gl_version_parse and compares the two numbers it writes.
 */
#include <gtest/gtest.h>

#include "gfx/gl_extensions.h"

namespace {

TEST(GlVersion, MajorAndMinorComeFromTheStartOfTheText) {
  struct Case {
    const char *text;
    int major, minor;
  } cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
      {"2.1", 2, 1},
      {"3", 3, 0},  // only a major number: it is kept
      {"3 Vendor 9.1", 3, 0},
      {"1.x", 1, 0},
      {"NULL", 0, 0},  // the driver gave no text
      {"", 0, 0},
      {"OpenGL ES 3.2", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    // Neither number can be left at -1 and pass: text without a leading number, or no text at all,
    // must still store zeros.
    int major = -1, minor = -1;
    gl_version_parse(c.text, &major, &minor);
    EXPECT_EQ(major, c.major) << (c.text ? c.text : "(none)");
    EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "(none)");
  }
}

}  // namespace
