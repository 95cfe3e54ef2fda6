// The gradients kept in "edinfo" between editing sessions: written and read
// back, and what reading refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/editor.h"
#include "tests/editor/editor_files_fixture.h"

namespace {

// read() writes the given text as the track folder's edinfo and loads it at once. The accessors
// return references into the arrays' own storage, usable while those arrays stay unchanged.
class Edinfo : public EditorFilesFixture {
 protected:
  const Gradient &gradient(int i) const { return vorl_array_items<Gradient>(&editor_state.gradients)[i]; }
  static const GradientPoint &point(const Gradient &g, int i) { return vorl_array_items<GradientPoint>(&g.points)[i]; }
  static int type(const Gradient &g, int i) { return vorl_array_items<uint8_t>(&g.segment_types)[i]; }
  void read(const std::string &text) {
    write_file(home_dir() + "t/edinfo", text);
    editor_read_edinfo();
  }
};

// What "%f" keeps of a number.
float six_decimals(float v) {
  char text[64];
  // The expected value takes the same trip through text as the file does: 1.0000004f prints as
  // 1.000000 and comes back as 1, so comparing with the original float would fail.
  snprintf(text, sizeof text, "%f", v);
  return strtof(text, nullptr);
}

TEST_F(Edinfo, WrittenAndReadBackKeepsGradientsPointsAndTypesToSixDecimals) {
  add_gradient(100, 200, 150, 200, {{0, 0}, {50, 0}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  add_gradient(10.1234567f, 20, -3.5f, 40.0000001f, {{0, 1.0000004f}, {12.3456789f, -7.25f}, {30.5f, 0.1234567f}},
               {EDITOR_SEGMENT_CURVE, EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_CURVE});
  ASSERT_EQ(editor_save_edinfo(), 1);
  std::string text = saved("edinfo");
  // Searching from position 1 skips the add_gradient that opens the text and finds the next one,
  // which cuts out the first gradient's lines alone.
  EXPECT_EQ(text.substr(0, text.find("add_gradient", 1)),
            "add_gradient 100.000000 200.000000 150.000000 200.000000\n"
            "add_point 0 0.000000 0.000000\n"
            "add_point 0 50.000000 0.000000\n");

  // The written gradients leave the session, which reads the file afresh.
  struct Kept {
    // These are shallow copies that share the point and type arrays with the session. The
    // destructor frees them even when a failed ASSERT leaves the test early.
    Gradient g[2];
    ~Kept() {
      for (Gradient &k : g) {
        vorl_array_free(&k.points);
        vorl_array_free(&k.segment_types);
      }
    }
  } kept = {{gradient(0), gradient(1)}};
  // Clearing the count without freeing hands the arrays over to kept; otherwise the session would
  // still reach memory that kept frees.
  editor_state.gradients.count = 0;
  editor_state.status = "Pressed";
  editor_read_edinfo();
  ASSERT_EQ(editor_state.gradients.count, 2);
  EXPECT_EQ(editor_state.selected_gradient, 1);
  EXPECT_STREQ(editor_state.status, "OK");
  for (int i = 0; i < 2; i++) {
    const Gradient &g = gradient(i), &k = kept.g[i];
    EXPECT_EQ(g.start_x, six_decimals(k.start_x));
    EXPECT_EQ(g.start_z, six_decimals(k.start_z));
    EXPECT_EQ(g.end_x, six_decimals(k.end_x));
    EXPECT_EQ(g.end_z, six_decimals(k.end_z));
    ASSERT_EQ(g.points.count, k.points.count);
    ASSERT_EQ(g.segment_types.count, k.points.count);
    for (int p = 0; p < k.points.count; p++) {
      EXPECT_EQ(point(g, p).t, six_decimals(point(k, p).t));
      EXPECT_EQ(point(g, p).height, six_decimals(point(k, p).height));
      EXPECT_EQ(type(g, p), type(k, p));
    }
  }
}

TEST_F(Edinfo, ReadingIgnoresStrayLinesAndRefusesBadNumbers) {
  // A line of more than 1200 characters must still count as a single line, or the line numbers
  // reported after it would shift.
  std::string too_long = "add_point 0 1 1 " + std::string(1200, ' ') + "\n";
  read(
      "add_point 1 5 5\n"  // before any gradient: ignored
      "add_pointless 1 5 5\n"
      "  add_gradient\t1 2 3 4\n"
      "add_point 2 0 1\n"  // only 1 means Curve
      "add_point 1 10 2\n"
      "add_point 0 nan 3\n"
      "add_point 0 20 inf\n"
      "add_point 0 5 3\n"  // behind the point before it
      "add_point 0 15\n" +
      too_long +
      "add_gradient 1 2 nan 4\n"
      "add_point 0 0 0\n"  // belongs to the refused gradient
      "add_gradient 5 6 7 8\n"
      "add_point 1 0 9");
  ASSERT_EQ(editor_state.gradients.count, 2);
  const Gradient &first = gradient(0);
  EXPECT_EQ(first.start_x, 1);
  EXPECT_EQ(first.end_z, 4);
  ASSERT_EQ(first.points.count, 2);
  ASSERT_EQ(first.segment_types.count, 2);
  EXPECT_EQ(type(first, 0), EDITOR_SEGMENT_LINE);
  EXPECT_EQ(point(first, 0).height, 1);
  EXPECT_EQ(type(first, 1), EDITOR_SEGMENT_CURVE);
  EXPECT_EQ(point(first, 1).t, 10);
  const Gradient &last = gradient(1);
  EXPECT_EQ(last.start_x, 5);
  ASSERT_EQ(last.points.count, 1);
  EXPECT_EQ(point(last, 0).height, 9);
  EXPECT_EQ(editor_state.selected_gradient, 1);
  // In order: nan, inf, t falling from 10 to 5, a missing height, the overlong line, and a nan in
  // a gradient.
  for (int line : {6, 7, 8, 9, 10, 11})
    EXPECT_TRUE(console_has(("edinfo: line " + std::to_string(line) + " refused").c_str())) << line;
  for (int line : {1, 2, 12})
    EXPECT_FALSE(console_has(("edinfo: line " + std::to_string(line) + " refused").c_str())) << line;
}

TEST_F(Edinfo, AMissingFileLeavesNoGradientsAndSaysNothing) {
  // No edinfo was written in this case's private home, and SetUp cleared the console, so a mention
  // of it would come from this read.
  editor_read_edinfo();
  EXPECT_EQ(editor_state.gradients.count, 0);
  EXPECT_EQ(editor_state.selected_gradient, -1);
  EXPECT_FALSE(console_has("edinfo"));
}

}  // namespace
