// The series page's tables: rounds of one to three events, eight rounds a
// table, each table sorted by the totals up to its own last round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/series_standings.h"

namespace {

constexpr int kRiders = 2;  // rows 0 and 1; row 2 is the player

class SeriesStandings : public ::testing::Test {
 protected:
  // Every event closes a round unless listed in `open`; the standing
  // points are 10, 6, 3 by rank.
  void make(int events, std::vector<int> open = {}) {
    events_.assign(events, SeriesEvent{});
    for (int e = 0; e < events; e++) {
      SeriesEvent &event = events_[e];
      event.name = "event";
      bool closes = true;
      for (int o : open) closes = closes && o != e;
      if (closes) event.points_by_standing[0] = 10, event.points_by_standing[1] = 6, event.points_by_standing[2] = 3;
    }
    series_ = SeriesRecord{};
    series_.name = "Summer";
    series_.event_count = events;
    series_.events = events_.data();
    series_.rider_count = kRiders;
  }
  // Event e finished with the rows in this order (row of position 0 first),
  // the standings after it likewise.
  void finish(int e, std::vector<int> order, std::vector<int> standing) {
    for (int p = 0; p <= kRiders; p++) {
      events_[e].results[order[p]] = p;
      events_[e].standing_ranks[standing[p]] = p;
    }
    series_.completed_events = e + 1;
  }
  std::string cell(int e, int j, int row) {
    char text[64];
    series_round_cell(&series_, e, j, row, text, sizeof text);
    return text;
  }
  std::vector<SeriesEvent> events_;
  SeriesRecord series_;
  StandingsTable table_;
};

TEST_F(SeriesStandings, TenOneEventRoundsMakeTwoTablesOfEmptyCellsBeforeAnyRace) {
  make(10);
  series_standings_table(&series_, 0, &table_);
  EXPECT_EQ(table_.rounds, 8);
  EXPECT_FALSE(table_.last);
  series_standings_table(&series_, 1, &table_);
  EXPECT_EQ(table_.rounds, 2);
  EXPECT_TRUE(table_.last);
  ASSERT_EQ(table_.row_count, kRiders + 1);
  for (int i = 0; i < table_.row_count; i++) EXPECT_EQ(table_.rows[i].points, 0);
  for (int row = 0; row <= kRiders; row++) EXPECT_EQ(cell(9, 0, row), "-");
}

// Nine rounds: the first table stops at round 8, the second adds round 9,
// and each is sorted by its own totals.
TEST_F(SeriesStandings, EachTableTotalsTheRoundsUpToItsLastAndSortsByThem) {
  make(9);
  for (int e = 0; e < 8; e++) finish(e, {0, 1, 2}, {0, 1, 2});
  // Round 9 goes to the player; still behind on points.
  finish(8, {2, 1, 0}, {0, 1, 2});
  events_[8].standing_ranks[2] = 0, events_[8].standing_ranks[0] = 1, events_[8].standing_ranks[1] = 2;
  series_standings_table(&series_, 0, &table_);
  EXPECT_EQ(table_.rows[0].row, 0);
  EXPECT_EQ(table_.rows[0].points, 80);
  EXPECT_EQ(table_.rows[1].points, 48);
  EXPECT_EQ(table_.rows[2].points, 24);
  series_standings_table(&series_, 1, &table_);
  EXPECT_EQ(table_.rounds, 1);
  EXPECT_EQ(table_.rows[0].row, 0);
  EXPECT_EQ(table_.rows[0].points, 86);
  EXPECT_EQ(table_.rows[1].points, 51);
  EXPECT_EQ(table_.rows[2].row, 2);
  EXPECT_EQ(table_.rows[2].points, 34);
  EXPECT_EQ(cell(8, 0, 2), "10 (1)");
}

TEST_F(SeriesStandings, EqualPointsGoToTheBetterStandingRank) {
  make(1);
  finish(0, {1, 0, 2}, {1, 0, 2});
  events_[0].points_by_standing[1] = 10;  // rows 1 and 0 both earn 10
  series_standings_table(&series_, 0, &table_);
  EXPECT_EQ(table_.rows[0].row, 1);
  EXPECT_EQ(table_.rows[1].row, 0);
  StandingsRow a = {0, 5, 2}, b = {1, 5, 1}, c = {2, 7, 9};
  EXPECT_GT(series_compare_standing_rows(&a, &b), 0);
  EXPECT_LT(series_compare_standing_rows(&c, &a), 0);
}

// Rounds of two and three events show the finishing places of each.
TEST_F(SeriesStandings, MultiEventRoundCellsShowEachRacesPlace) {
  make(5, {0, 2, 3});  // round 1: events 0-1; round 2: events 2-4
  finish(0, {1, 2, 0}, {1, 2, 0});
  EXPECT_EQ(cell(1, 1, 0), "- (3-)");
  EXPECT_EQ(cell(1, 1, 1), "- (1-)");
  finish(1, {1, 0, 2}, {1, 0, 2});
  EXPECT_EQ(cell(1, 1, 0), "6 (3-2)");
  EXPECT_EQ(cell(1, 1, 1), "10 (1-1)");
  finish(2, {0, 1, 2}, {0, 1, 2});
  finish(3, {0, 1, 2}, {0, 1, 2});
  EXPECT_EQ(cell(4, 2, 0), "-");
  finish(4, {2, 0, 1}, {0, 1, 2});
  EXPECT_EQ(cell(4, 2, 0), "10 (1-1-2)");
  EXPECT_EQ(cell(4, 2, 2), "3 (3-3-1)");
}

// Ranks and places come from a standings file: one beyond the table earns
// nothing rather than reading past it.
TEST_F(SeriesStandings, AStoredRankBeyondTheTableEarnsNoPoints) {
  make(1);
  finish(0, {0, 1, 2}, {0, 1, 2});
  events_[0].standing_ranks[1] = 5000;
  events_[0].standing_ranks[2] = -7;
  series_standings_table(&series_, 0, &table_);
  EXPECT_EQ(table_.rows[0].points, 10);
  EXPECT_EQ(table_.rows[1].points, 0);
  EXPECT_EQ(table_.rows[2].points, 0);
}

}  // namespace
