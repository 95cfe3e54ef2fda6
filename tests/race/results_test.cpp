#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/heap_sort.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "tests/race/race_fixture.h"
#include "track/track.h"

namespace {

struct OrderCase {
  RunningOrderEntry a, b;
  int expected;
};

TEST(RunningOrder, Comparator) {
  const OrderCase cases[] = {
      {{0, 5, 100}, {1, 4, 50}, -1},                                  // more gates first
      {{0, 4, 100}, {1, 5, 500}, 1},  {{3, 5, 90}, {1, 5, 100}, -1},  // equal gates: the earlier stamp
      {{1, 5, 100}, {3, 5, 100}, -1},                                 // then the lower slot
      {{3, 5, 100}, {1, 5, 100}, 1},  {{2, 5, 100}, {2, 5, 100}, 0},
  };
  for (const OrderCase &c : cases) {
    EXPECT_EQ(compare_running_order(&c.a, &c.b), c.expected) << c.a.slot << " " << c.b.slot;
  }
  RunningOrderEntry order[] = {{4, 3, 50}, {1, 5, 70}, {2, 5, 60}, {0, 3, 50}};
  heap_sort(order, 4, sizeof order[0], compare_running_order);
  EXPECT_EQ(order[0].slot, 2);
  EXPECT_EQ(order[1].slot, 1);
  EXPECT_EQ(order[2].slot, 0);
  EXPECT_EQ(order[3].slot, 4);
}

class Standings : public GateRow {
 protected:
  std::string results_text() { return read_file(home_dir() + "results.txt"); }
  // A one-lap race: a has taken the flag, b is two positions short of it.
  void leader_and_straggler(RiderRecord **a, RiderRecord **b) {
    race_total_laps = 1;
    *a = add_rider(0);
    *b = add_rider(1);
    give_stamps(*a, {1, 2, 3, 4});
    (*a)->finished = 1;
    give_stamps(*b, {1, 2});
    race_update_results();
  }
};

// Two riders: A rides the first stretch in 2000 steps; B cuts position 1 and
// arrives 3 s sooner than that.
TEST_F(Standings, ACutStretchCostsTheTimeSavedPlusOneSecond) {
  race_total_laps = 1;
  RiderRecord *a = add_rider(0, "1");
  RiderRecord *b = add_rider(1, "2");
  give_stamps(a, {1000, 2000, 3000, 4000});
  give_stamps(b, {1000, -1, 3000 - 384, 3800});
  race_update_results();
  EXPECT_EQ(race_average_stretch_ticks(0, 2), 2000);
  EXPECT_EQ(race_cut_penalty(b), 512);
  EXPECT_EQ(race_cut_penalty(a), 0);
}

TEST_F(Standings, WithNobodyCleanTheAllowedTimeIsSixtySeconds) {
  RiderRecord *a = add_rider(0);
  give_stamps(a, {1000, -1, 3000});
  race_update_results();
  EXPECT_EQ(race_average_stretch_ticks(0, 2), 7680);
  EXPECT_EQ(race_cut_penalty(a), 7680 + 128 - 2000);
}

// A rider who has never ridden a normal-lap stretch cleanly says nothing about
// it (and must not be divided by).
TEST_F(Standings, RidersWithoutValidLapsAreNotCounted) {
  RiderRecord *a = add_rider(0);
  RiderRecord *b = add_rider(1);
  give_stamps(a, {10, 20, 30, 40, 50, -1, 70, 80, 90, 100, 110, 120});
  give_stamps(b, {10, 20, 30, 40, 50, 60, 75, 80});
  race_update_results();
  // a rode the stretch cleanly only in its second lap (20), b in its first (25).
  EXPECT_EQ(race_average_stretch_ticks(4, 6), (20 + 25) / 2);
  EXPECT_EQ(race_average_stretch_ticks(8, 10), (20 + 25) / 2);
  give_stamps(b, {10, 20, 30, 40, -1, -1, -1, 80});
  EXPECT_EQ(race_average_stretch_ticks(4, 6), 20);
  give_stamps(a, {10, 20, 30, 40, -1, -1, -1, 80});
  EXPECT_EQ(race_average_stretch_ticks(4, 6), 7680);
}

// Lap ticks of 400 against a penalty of 2028: two laps are taken away and the
// rest goes on the time; never below the first lap.
TEST_F(Standings, APenaltyLongerThanTheBestLapCostsWholeLaps) {
  race_total_laps = 3;
  RiderRecord *c = add_rider(0, "3");
  RiderRecord *d = add_rider(1, "4");
  std::vector<int> fast = {1000, -1, 1100}, clean;
  for (int m = 3; m < 12; m++) fast.push_back(1100 + 100 * (m - 2));
  for (int m = 0; m < 12; m++) clean.push_back(1000 * (m + 1));
  give_stamps(c, fast);
  give_stamps(d, clean);
  c->finished = d->finished = 1;
  race_update_results();
  ASSERT_EQ(results_final, 1);
  EXPECT_EQ(race_cut_penalty(c), 2000 + 128 - 100);
  const RunningOrderEntry *entry = final_order[0].slot == 0 ? &final_order[0] : &final_order[1];
  EXPECT_EQ(entry->gates, 4);
  EXPECT_EQ(entry->step, fast.back() + 2028 - 2 * 400);
  EXPECT_EQ(final_order[0].slot, 1);  // the clean rider now leads on gates
}

TEST_F(Standings, ResultsFileLines) {
  race_total_laps = 2;
  race_laps = 2;
  race_start_tick = 128;
  track_dir = "t";
  RiderRecord *a = add_rider(0, "12");
  RiderRecord *b = add_rider(1, "7");
  // Lap 1 ends at 3 (step 640), lap 2 at 7 (step 1280); b is 1 s behind.
  give_stamps(a, {200, 300, 400, 640, 800, 900, 1000, 1280});
  give_stamps(b, {328, 428, 528, 768, 928, 1028, 1128, 1408});
  a->finished = b->finished = 1;
  race_update_results();
  ASSERT_EQ(results_final, 1);
  std::string text = results_text();
  size_t date = text.find("Date=");
  ASSERT_NE(date, std::string::npos);
  EXPECT_EQ(text.substr(0, date), "Time=0.00|Laps=2|Track=t|");
  std::string rest = text.substr(text.find("\r\n") + 2);
  EXPECT_EQ(rest,
            " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
            "  12 | crf250(2008) |    2 |   0:09.000 |    2 |   0:05.000\r\n"
            "   7 | crf250(2008) |    2 |   0:10.000 |    2 |   0:05.000\r\n"
            "\r\n8\r\n"
            "   0.562    1.344    2.125    4.000\r\n"
            "   5.250    6.031    6.812    9.000\r\n"
            "\r\n8\r\n"
            "   1.562    2.344    3.125    5.000\r\n"
            "   6.250    7.031    7.812   10.000\r\n");
  track_dir = nullptr;
}

// The results file is replaced whole or not at all, and a failure says so.
TEST_F(Standings, AResultsFileThatCannotBeWrittenIsReported) {
  std::filesystem::create_directories(home_dir() + "results.txt/kept");
  console_clear();
  race_total_laps = 1;
  RiderRecord *a = add_rider(0);
  give_stamps(a, {1, 2, 3, 4});
  a->finished = 1;
  race_update_results();
  EXPECT_EQ(results_final, 1);
  bool reported = false;
  for (auto &line : console_ring) reported |= strncmp(line, "Couldn't write", 14) == 0;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(std::filesystem::exists(home_dir() + "results.txt/kept"));
}

TEST_F(Standings, ResultsWaitForEveryRiderOffline) {
  RiderRecord *a, *b;
  leader_and_straggler(&a, &b);
  EXPECT_EQ(results_final, 0);
  b->finished = 1;
  race_update_results();
  EXPECT_EQ(results_final, 1);
}

// Offline the autopilot riders get five minutes after the leader's flag;
// who is still out then is flagged where it stands. Online it waits. The
// player still out is never flagged: the results wait for the player.
TEST_F(Standings, FiveMinutesAfterTheLeadersFlagTheRobotsAreFlagged) {
  RiderRecord *a, *b;
  leader_and_straggler(&a, &b);
  RiderRecord *player = add_rider(2);
  rider_kinds[2] = RIDER_LOCAL;
  give_stamps(player, {1});
  const int leader_flag = bike_get_gate_step(a, lap_end_position(1));
  ASSERT_EQ(leader_flag, 4);
  const struct {
    int after;
    bool online, flagged;
  } cases[] = {{300 * 128, false, false}, {300 * 128 + 1, true, false}, {300 * 128 + 1, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.after << (c.online ? " online" : " offline"));
    server_socket = c.online ? 5 : -1;
    sim_tick = leader_flag + c.after;
    race_flag_stragglers();
    EXPECT_EQ(b->finished, c.flagged);
    EXPECT_EQ(player->finished, 0);
    EXPECT_EQ(results_final, 0);
  }
  server_socket = -1;
  EXPECT_EQ(b->gates_passed, 2) << "flagged with the gates it has";
  sim_tick += 60 * 128;
  race_flag_stragglers();
  EXPECT_EQ(player->finished, 0);
  EXPECT_EQ(results_final, 0);
  player->finished = 1;
  race_update_results();
  EXPECT_EQ(results_final, 1);
}

TEST_F(Standings, TimedRaceHalfwayAndTotalLaps) {
  race_time_limit_ticks = 10 * 60 * 128;
  race_laps = 0;
  race_halfway_lap = race_total_laps = RACE_UNSET;
  RiderRecord *a = add_rider(0);
  give_stamps(a, {1, 2, 3, 4, 5, 6, 7, 8, 9});  // lap 3 under way
  sim_tick = race_time_limit_ticks / 2;
  race_update_results();
  EXPECT_EQ(race_halfway_lap, 3);
  EXPECT_EQ(race_total_laps, RACE_UNSET);
  sim_tick = race_time_limit_ticks;
  race_update_results();
  EXPECT_EQ(race_total_laps, 3);
}

TEST_F(Standings, OffCourseAfterTenSecondsAndOneAndAHalfTimesTheLeader) {
  RiderRecord *leader = add_rider(0);
  RiderRecord *slow = add_rider(1);
  give_stamps(leader, {128, 256, 384});
  give_stamps(slow, {128, 256});
  race_update_results();
  sim_tick = 256 + 10 * 128 - 1;
  EXPECT_EQ(rider_is_off_course(slow), 0);
  // The leader needed 128 steps from 1 to 2: 1.5 x 1 s + 10 s after 256.
  sim_tick = 256 + 128 + 64 + 10 * 128;
  EXPECT_EQ(rider_is_off_course(slow), 1);
  sim_tick -= 1;
  EXPECT_EQ(rider_is_off_course(slow), 0);
  EXPECT_EQ(rider_is_off_course(leader), 0);
}

class SeriesScoring : public GateRow {
 protected:
  void SetUp() override {
    GateRow::SetUp();
    events_[0] = SeriesEvent{};
    events_[1] = SeriesEvent{};
    int points[] = {25, 20, 15};
    for (SeriesEvent &e : events_) memcpy(e.points_by_position, points, sizeof points);
    events_[1].points_by_standing[0] = 10;  // the second event closes the stage
    series_ = SeriesRecord{};
    series_.name = "cup";
    series_.standings_file = "@cup.series_standings";
    series_.event_count = 2;
    series_.events = events_;
    series_.rider_count = 2;
    series_.rider_numbers[0] = 40;
    series_.rider_numbers[1] = 41;
    series_list = &series_;
    series_count = 1;
  }
  void TearDown() override {
    series_list = nullptr;
    series_count = 0;
    GateRow::TearDown();
  }
  void race(const std::vector<int> &slots_in_order) {
    running_order_count = (int)slots_in_order.size();
    for (size_t i = 0; i < slots_in_order.size(); i++) {
      final_order[i] = RunningOrderEntry{slots_in_order[i], 4, (int)i};
    }
    results_final = 1;
    current_series = 0;
    current_event = series_.completed_events;
    series_record_event_results();
  }
  SeriesEvent events_[2];
  SeriesRecord series_;
};

TEST_F(SeriesScoring, StandingsOverTwoEvents) {
  add_rider(0, "1");
  rider_kinds[0] = RIDER_LOCAL;
  add_rider(1, "40");
  add_rider(2, "41");
  race({1, 0, 2});  // 40 wins, the player second, 41 third
  EXPECT_EQ(events_[0].results[0], 0);
  EXPECT_EQ(events_[0].results[2], 1);
  EXPECT_EQ(events_[0].results[1], 2);
  EXPECT_EQ(current_series, -1);
  race({2, 0, 1});  // 41 wins, the player second again
  EXPECT_EQ(series_.completed_events, 2);
  // Totals 40: 25 + 15, 41: 15 + 25, player 40; tie between the three at 40
  // goes to the better result in the second event: 41, player, 40.
  EXPECT_EQ(events_[1].standing_ranks[1], 0);
  EXPECT_EQ(events_[1].standing_ranks[2], 1);
  EXPECT_EQ(events_[1].standing_ranks[0], 2);
  EXPECT_EQ(read_file(home_dir() + "cup.series_standings"), "1 3 2 \n3 1 2 \n");
}

TEST_F(SeriesScoring, AnAbandonedEventPlacesThePlayerOnlyWhenCleanlyFinished) {
  RiderRecord *player = add_rider(0, "1");
  rider_kinds[0] = RIDER_LOCAL;
  add_rider(1, "41");
  give_stamps(player, {1, 2});
  race_update_results();
  results_final = 0;
  current_series = 0;
  current_event = 0;
  series_record_event_results();
  EXPECT_EQ(events_[0].results[2], 2);  // the player unplaced
  EXPECT_EQ(events_[0].results[1], 0);
  EXPECT_EQ(events_[0].results[0], 2);
}

// With the most riders a series holds, the player's row is the 161st.
TEST_F(SeriesScoring, AFullSeriesKeepsThePlayersRow) {
  series_.rider_count = 160;
  for (int i = 0; i < 160; i++) series_.rider_numbers[i] = 100 + i;
  add_rider(0, "1");
  rider_kinds[0] = RIDER_LOCAL;
  add_rider(1, "259");
  race({1, 0});
  EXPECT_EQ(events_[0].results[159], 0);
  EXPECT_EQ(events_[0].results[160], 1);
  EXPECT_EQ(events_[0].results[3], 160);
  EXPECT_EQ(series_.completed_events, 1);
}

TEST_F(SeriesScoring, AMismatchedEventRecordsNothing) {
  current_series = 0;
  current_event = 1;
  series_record_event_results();
  EXPECT_EQ(series_.completed_events, 0);
  EXPECT_EQ(current_event, -1);
}

}  // namespace
