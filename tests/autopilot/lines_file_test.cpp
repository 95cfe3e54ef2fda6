/*
 * Checks that the line table survives being written to a text file and read back, and that damaged
 * or oversized files cannot corrupt it. Tests either fill the table and let the writer produce
 * lines_novice, or write that file by hand, then load it with skill 0 and inspect the slots.
 * Writing needs learn_lines set first. The table is shared state, so a round trip clears it before
 * reading, or the old records would pass for loaded ones.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "autopilot/lines.h"
#include "tests/autopilot/autopilot_fixture.h"
#include "track/track.h"

namespace {

// The table has three rows, so a header must say "ct03 3" to be accepted.
class LinesFile : public LineTable {
 protected:
  void SetUp() override {
    LineTable::SetUp();
    make_table(2, 1);
  }
  std::string path(const char *name) { return home_dir() + "ridge/" + name; }
  void write_lines(const std::string &text) { write_file(path("lines_novice"), text); }
  // Every record is either empty or has its points.
  void expect_sound_table() {
    for (int r = 0; r < line_table_rows(); r++) {
      for (int i = 0; i < LINE_SLOTS; i++) {
        const LineRecord *l = at(r, i);
        // A record refused halfway through its points must end up with a null pointer as well as a
        // zero count.
        EXPECT_TRUE(l->count == 0 ? l->points == nullptr : l->points != nullptr) << r << " " << i;
      }
    }
  }
};

TEST_F(LinesFile, RoundTripKeepsEveryRecord) {
  TestLine a{straight_points(1.5f, 2.25f, 1, 0, 4, 31.5f), 700, 1500, 3, 0, 2100, 4500};
  // A negative speed marks an airborne point, so the sign has to survive. Both values are exact in
  // binary and within six decimals, so the text loses nothing.
  a.points[2].speed = -12.25f;
  a.points[3].lean = -0.375f;
  put(0, 0, a);
  put(0, 7, TestLine{straight_points(-3, 9, 0, 1, 2), 800, 1600});
  put(2, 44, TestLine{straight_points(5, 5, 1, 1, 3), 900, 1700, 0, 2});
  learn_lines = 1;
  autopilot_write_lines_file("lines_novice");
  std::string text = read_file(path("lines_novice"));
  // rfind with position 0 matches only at the start of the text, which pins the header, the row's
  // line count and the field order.
  ASSERT_EQ(
      text.rfind("ct03 3\n2\n4 700 1500 3 1000000 1000000 2100 4500 0\n[1.500000 0.000000 2.250000] 31.500000", 0), 0u)
      << text.substr(0, 120);

  line_table_clear();
  autopilot_read_lines_file(0);
  EXPECT_EQ(lines_file_skill, 0);
  // Records come back in slot order, packed from slot 0.
  const LineRecord *r0 = at(0, 0), *r1 = at(0, 1), *r2 = at(2, 0);
  ASSERT_EQ(r0->count, 4);
  EXPECT_EQ(r0->own_time, 700);
  EXPECT_EQ(r0->pair_time, 1500);
  EXPECT_EQ(r0->uses, 3);
  EXPECT_EQ(r0->own_time_sum, 2100);
  EXPECT_EQ(r0->pair_time_sum, 4500);
  EXPECT_FLOAT_EQ(r0->points[2].speed, -12.25f);
  EXPECT_FLOAT_EQ(r0->points[3].lean, -0.375f);
  EXPECT_FLOAT_EQ(r0->points[1].x, 5.5f);
  EXPECT_EQ(r1->count, 2);
  EXPECT_EQ(r2->count, 3);
  EXPECT_EQ(r2->failures, 2);
  EXPECT_EQ(at(1, 0)->count, 0);
  EXPECT_NE(r0->id, 0);
  EXPECT_NE(r0->id, r1->id);
  expect_sound_table();
}

TEST_F(LinesFile, WrittenWithADecimalPointWhateverTheLocale) {
  put(0, 0, TestLine{straight_points(1.5f, 2.5f, 1, 0, 2)});
  learn_lines = 1;
  // setlocale returns null for a locale that is not installed, hence the second choice.
  ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
      << "no locale with a decimal comma: scripts/install-deps.sh --tests generates de_DE.UTF-8";
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  autopilot_write_lines_file("lines_novice");
  // Back to "C" before the check, so later tests do not inherit the decimal comma.
  setlocale(LC_NUMERIC, "C");
  EXPECT_NE(read_file(path("lines_novice")).find("[1.500000 0.000000 2.500000]"), std::string::npos);
}

TEST_F(LinesFile, NothingIsWrittenWithoutLearning) {
  put(0, 0, TestLine{straight_points(0, 0, 1, 0, 2)});
  autopilot_write_lines_file("lines_novice");
  // Starts true so that only read_file can report the file as absent.
  bool ok = true;
  read_file(path("lines_novice"), &ok);
  EXPECT_FALSE(ok);
}

// One record as the file holds it: point count, own and pair time, uses, the two best times, the
// two sums, failures, then one line per point.
std::string record(int points, int uses, int own_sum, int pair_sum, int failures) {
  std::string text = std::to_string(points) + " 100 200 " + std::to_string(uses) + " 90 180 " +
                     std::to_string(own_sum) + " " + std::to_string(pair_sum) + " " + std::to_string(failures) + "\n";
  for (int i = 0; i < points; i++) text += "[" + std::to_string(i) + " 0 0] 10 0\n";
  return text;
}

// One record has large sums, the other large counts. Each is halved once, uses and failures along
// with the sums, so averages hold: 200000000 / 10 equals 100000000 / 5.
TEST_F(LinesFile, OldStatisticsAreRescaled) {
  write_lines("ct03 3\n1\n" + record(2, 10, 200000000, 200000000, 8) + "1\n" +
              record(2, 70000, 7000000, 7000000, 70000) + "0\n");
  autopilot_read_lines_file(0);
  const LineRecord *a = at(0, 0);
  EXPECT_EQ(a->uses, 5);
  EXPECT_EQ(a->pair_time_sum, 100000000);
  EXPECT_EQ(a->own_time_sum, 100000000);
  EXPECT_EQ(a->failures, 4);
  const LineRecord *b = at(1, 0);
  EXPECT_EQ(b->uses, 35000);
  EXPECT_EQ(b->pair_time_sum, 3500000);
  EXPECT_EQ(b->failures, 35000);
}

TEST_F(LinesFile, ARowOfFiftyKeepsTheFirstFortyFive) {
  std::string text = "ct03 3\n0\n1\n" + record(3, 0, 0, 0, 99) + "50\n";
  // The failure count doubles as a serial number, showing which record landed in which slot.
  for (int i = 0; i < 50; i++) text += record(1, 0, 0, 0, i);
  write_lines(text);
  autopilot_read_lines_file(0);
  EXPECT_EQ(at(1, 0)->count, 3);
  EXPECT_EQ(at(1, 0)->failures, 99);
  for (int i = 0; i < LINE_SLOTS; i++) EXPECT_EQ(at(2, i)->failures, i);
}

struct BadFile {
  const char *name;
  std::string text;
  int row0_lines;  // records of row 0 with points afterwards
};

TEST_F(LinesFile, BadFilesAreRefusedWithoutHarm) {
  // A record is dropped whole if any of its points is bad, but complete ones before it stay:
  // "points cut short" keeps its first line. 1e39 is finite as a double yet exceeds the float
  // range. Negative statistics do not cost the line; they only may not stay negative.
  const BadFile cases[] = {
      {"another format", "ct02 3\n1\n" + record(2, 0, 0, 0, 0), 0},
      {"another row count", "ct03 4\n1\n" + record(2, 0, 0, 0, 0), 0},
      {"empty file", "", 0},
      {"points cut short", "ct03 3\n2\n" + record(2, 0, 0, 0, 0) + "3 1 2 0 1 2 0 0 0\n[1 2 3] 4 5\n[1 2", 1},
      {"a number where a point should be", "ct03 3\n1\n2 1 2 0 1 2 0 0 0\n[1 2 3] 4 5\nnan\n", 0},
      {"non-finite point", "ct03 3\n1\n1 1 2 0 1 2 0 0 0\n[1 inf 3] 4 5\n", 0},
      {"a point beyond a float", "ct03 3\n1\n1 1 2 0 1 2 0 0 0\n[1 1e39 3] 4 5\n", 0},
      {"a speed beyond a float", "ct03 3\n1\n1 1 2 0 1 2 0 0 0\n[1 2 3] -1e39 5\n", 0},
      {"huge point count", "ct03 3\n1\n2000000000 1 2 0 1 2 0 0 0\n[1 2 3] 4 5\n", 0},
      {"negative point count", "ct03 3\n1\n-5 1 2 0 1 2 0 0 0\n", 0},
      {"huge row count", "ct03 3\n2000000000\n" + record(1, 0, 0, 0, 0), 0},
      {"negative row count", "ct03 3\n-1\n" + record(1, 0, 0, 0, 0), 0},
      {"negative statistics", "ct03 3\n1\n" + record(2, -4, -100, -100, -3), 1},
  };
  for (const BadFile &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, lines kept from one case would be counted in the next.
    line_table_clear();
    write_lines(c.text);
    autopilot_read_lines_file(0);
    int held = 0;
    for (int i = 0; i < LINE_SLOTS; i++) held += at(0, i)->count > 0;
    EXPECT_EQ(held, c.row0_lines);
    expect_sound_table();
    for (int i = 0; i < LINE_SLOTS; i++) {
      EXPECT_GE(at(0, i)->uses, 0);
      EXPECT_GE(at(0, i)->failures, 0);
    }
    EXPECT_EQ(at(1, 0)->count, 0);
  }
}

TEST_F(LinesFile, CrowdedFirstLapRowsArePruned) {
  // 45 lines that all cross one another; the untested one with the shortest
  // pair time goes first, then the eviction candidate.
  for (int i = 0; i < LINE_SLOTS; i++) {
    TestLine test_line;
    // Starts run rightwards with i while ends run leftwards, so any two lines swap sides and
    // cross.
    test_line.points = {{(float)i, 0, 0, 20, 0}, {100 - 2.0f * i, 0, 20, 20, 0}};
    test_line.pair_time = 1000 + i;
    put(0, i, test_line);
    put(2, i, test_line);
  }
  learn_lines = 1;
  autopilot_write_lines_file("lines_novice");
  line_table_clear();
  autopilot_read_lines_file(0);
  int held = 0, normal = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    held += at(0, i)->count > 0;
    normal += at(2, i)->count > 0;
  }
  EXPECT_EQ(held, 43);
  // Reading packs records from slot 0, so an empty slot 0 shows that pruning happens after
  // loading. It held the shortest pair time, 1000.
  EXPECT_EQ(at(0, 0)->count, 0);
  EXPECT_EQ(normal, 45) << "normal-lap rows are never pruned";
}

}  // namespace
