/*
 * Checks the list of display modes built from what the system reports, and the choice of a mode
 * for full screen. The list ends with an entry of zeros and belongs to the caller, who frees it.
 * The choice returns 1 when the display must be switched and 0 when the desktop mode serves, and
 * writes the size to use in both cases.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/vorl_display_modes.h"

namespace {

int count_modes(const DisplayMode *list) {
  // Counting stops only where all three numbers are zero.
  int n = 0;
  while (list[n].width || list[n].height || list[n].bits_per_pixel) n++;
  return n;
}

TEST(DisplayModes, TheListHasTheDesktopFirstAndEachSizeAndDepthOnce) {
  const DisplayModeInfo desktop{1280, 1024, 24, 60};
  const DisplayModeInfo reported[] = {
      {1280, 1024, 24, 60}, {1280, 1024, 24, 75},  // refresh rates only differ
      {800, 600, 4, 60},    {800, 600, 12, 60},    // depths the game cannot use
      {800, 600, 16, 60},   {800, 600, 32, 60},   {640, 480, 16, 85},
  };
  DisplayMode *list = vorl_display_modes_build(&desktop, reported, 7);
  ASSERT_NE(list, nullptr);
  // Seven reports become four entries: two repeat the desktop, and the depths 4 and 12 are
  // dropped. That leaves the desktop, 800 x 600 at 16 and 32 bits, and 640 x 480.
  ASSERT_EQ(count_modes(list), 4);
  EXPECT_EQ(list[0].width, 1280);
  EXPECT_EQ(list[0].bits_per_pixel, 24);
  EXPECT_EQ(list[1].bits_per_pixel, 16);
  EXPECT_EQ(list[2].bits_per_pixel, 32);
  EXPECT_EQ(list[3].width, 640);
  free(list);
}

TEST(DisplayModes, AnUnreadableOrOddDesktopIsNotListed) {
  const DisplayModeInfo odd{1024, 768, 30, 60};
  const DisplayModeInfo reported[] = {{1024, 768, 32, 60}};
  // A depth of 30 is not usable, so the reported 32-bit mode comes first instead of the desktop.
  DisplayMode *list = vorl_display_modes_build(&odd, reported, 1);
  ASSERT_EQ(count_modes(list), 1);
  EXPECT_EQ(list[0].bits_per_pixel, 32);
  free(list);
  list = vorl_display_modes_build(nullptr, nullptr, 0);
  // No modes still gives a list, holding just the end entry, and not null.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count_modes(list), 0);
  free(list);
}

struct ChoiceCase {
  int width, height;
  int change;  // 1: switch the display, 0: the desktop mode serves
  int chosen_width, chosen_height;
};

// A mode holds the request only if both sides fit: 768 x 800 rules out 1024 x 768, which is too
// low, and takes 768 x 1024.
TEST(DisplayModes, FullScreenTakesTheSmallestModeThatHoldsTheRequest) {
  const DisplayMode modes[] = {{1600, 1200, 32}, {800, 600, 16}, {1024, 768, 32}, {768, 1024, 32},
                               {1280, 1024, 24}, {640, 480, 16}, {0, 0, 0}};
  const ChoiceCase cases[] = {
      {800, 600, 1, 800, 600},                                   // exact
      {700, 500, 1, 800, 600},                                   // next one up
      {1000, 700, 1, 1024, 768},                                 // 1024 x 768 ties with 768 x 1024 only when both fit
      {768, 800, 1, 768, 1024},    {1280, 1024, 0, 1280, 1024},  // the desktop size restores the desktop mode
      {2000, 1500, 0, 1280, 1024},                               // nothing holds it: the desktop size
      {0, 0, 0, 1280, 1024},       {800, 0, 0, 1280, 1024},
  };
  for (const ChoiceCase &c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(vorl_display_mode_choose(modes, 1, 1280, 1024, c.width, c.height, &w, &h), c.change)
        << c.width << "x" << c.height;
    EXPECT_EQ(w, c.chosen_width) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.chosen_height) << c.width << "x" << c.height;
  }
}

TEST(DisplayModes, TiesGoToTheFirstListedMode) {
  // For 800 x 700 each mode is 100 too large in one direction. The first wins, although the second
  // has the greater depth.
  const DisplayMode modes[] = {{900, 700, 16}, {800, 800, 32}, {0, 0, 0}};
  int w, h;
  vorl_display_mode_choose(modes, 1, 1280, 1024, 800, 700, &w, &h);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 700);
}

TEST(DisplayModes, AnUnknownDesktopAlwaysSwitches) {
  const DisplayMode modes[] = {{0, 0, 0}};
  int w, h;
  // With a known desktop a request of 0 x 0 returns 0; here it returns 1, with the desktop size
  // passed in as the result.
  EXPECT_EQ(vorl_display_mode_choose(modes, 0, 640, 480, 0, 0, &w, &h), 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

}  // namespace
