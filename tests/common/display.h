// Window and picture tests need an X display. A maintainer running the
// suites without one (no Xvfb, DISPLAY unset) sees them skipped with the
// reason, never failed or crashed; with a display, a window that does not
// open is a failure again.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Empty when an X display can be opened, else why not.
std::string display_missing_reason();

// For a fixture's SetUp or a test body, before the first window is opened.
// A fixture deriving from one that skips returns at once when IsSkipped().
#define SKIP_WITHOUT_DISPLAY()                   \
  do {                                           \
    std::string why_ = display_missing_reason(); \
    if (!why_.empty()) GTEST_SKIP() << why_;     \
  } while (0)
