// Sessions on the sample track with no window: starting from a lineup, the
// controls, and a whole lap ridden by a small line-following controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "autopilot/lines.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/fs.h"
#include "net/reliable.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/app/race_world.h"
#include "tests/common/temp_home.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

class Session : public RabbithillSession {
 protected:
  void start(std::vector<int> values, int laps = 1) {
    int lineup[MAX_RIDERS] = {};
    for (size_t i = 0; i < values.size(); i++) lineup[i] = values[i];
    session_start(lineup, 0, 0, 0, laps, 0);
  }
};

float chassis_distance(const RiderRecord *a, const float p[3]) {
  const dReal *c = dBodyGetPosition(bike_get_chassis_body(a));
  float dx = (float)c[0] - p[0], dz = (float)c[2] - p[2];
  return sqrtf(dx * dx + dz * dz);
}

TEST_F(Session, StartsFromALineupOnTheStartGates) {
  start({1, 2, 1, 0, 2});
  ASSERT_NE(track_dir, nullptr);
  ASSERT_GE(start_gate_count, 5);
  EXPECT_EQ(rider_kinds[0], RIDER_LOCAL);
  EXPECT_EQ(rider_kinds[1], RIDER_AUTOPILOT);
  EXPECT_EQ(riders[2], nullptr);  // a second 1 is no second player
  EXPECT_EQ(riders[3], nullptr);
  ASSERT_NE(riders[4], nullptr);
  EXPECT_EQ(viewed_slot, 0);
  EXPECT_EQ(race_total_laps, 1);
  EXPECT_EQ(race_halfway_lap, 1);
  EXPECT_GE(race_start_tick, 13 * 128);
  EXPECT_LT(race_start_tick, 15 * 128);
  EXPECT_EQ(gate_ready_tick, 640);
  for (int slot : {0, 1, 4}) {
    float gate[3] = {start_gate_pos[slot][0], 0, start_gate_pos[slot][2]};
    // 0.0625 of a row (10 ft) behind the gate, along the chassis offset.
    EXPECT_LT(chassis_distance(riders[slot], gate), 6.0f) << slot;
    EXPECT_EQ(riders[slot]->gates_passed, 0);
  }
  // Raised until clear: standing on the ground, not in it.
  EXPECT_EQ(bike_collide_terrain(riders[0]) & (PART_FRAME | PART_RIDER), 0);
  dJointGroupEmpty(contact_group);
}

TEST_F(Session, RobotsOn125sAnd250sAndSeriesNumbers) {
  start({3, 4, 1042, 3});
  ASSERT_NE(riders[0], nullptr);
  EXPECT_NE(strstr(bike_get_model_name(riders[0]), "125"), nullptr);
  EXPECT_NE(strstr(bike_get_model_name(riders[1]), "250"), nullptr);
  EXPECT_STREQ(bike_get_number_text(riders[2]), "42");
  EXPECT_NE(strstr(bike_get_model_name(riders[3]), "125"), nullptr);
  // Every roster number is distinct per session.
  EXPECT_STRNE(bike_get_number_text(riders[0]), bike_get_number_text(riders[3]));
}

TEST_F(Session, TheRosterShuffleDependsOnlyOnTheStep) {
  sim_tick = 77;
  start({2});
  std::vector<int> first(roster_order, roster_order + ROSTER_SIZE);
  sim_tick = 77;
  start({2});
  EXPECT_EQ(std::vector<int>(roster_order, roster_order + ROSTER_SIZE), first);
  sim_tick = 78;
  start({2});
  EXPECT_NE(std::vector<int>(roster_order, roster_order + ROSTER_SIZE), first);
}

// More riders than the roster holds: positions wrap instead of running off.
TEST_F(Session, ALineupOfEightyFiveRobotsWrapsTheRoster) {
  std::vector<int> lineup(85, 2);
  start(lineup);
  for (int slot = 0; slot < 85; slot++) ASSERT_NE(riders[slot], nullptr) << slot;
  EXPECT_STREQ(bike_get_number_text(riders[80]), bike_get_number_text(riders[0]));
}

TEST_F(Session, AnEmptyLineupRidesOneRobot) {
  start({});
  ASSERT_NE(riders[0], nullptr);
  EXPECT_EQ(rider_kinds[0], RIDER_AUTOPILOT);
}

TEST_F(Session, TimeTrialStartsBeforeTheLapLine) {
  session_start(nullptr, 0, 0, 0, 1000, 0);
  ASSERT_NE(riders[0], nullptr);
  EXPECT_EQ(time_trial_mode, 1);
  EXPECT_EQ(sim_tick, 300 * 128);
  EXPECT_EQ(riders[0]->gates_passed, gate_sequence_first_lap - 2);
}

TEST_F(Session, ControlsClutchStickyDabAndReversedSteering) {
  start({1});
  RiderRecord *bike = riders[0];
  ControlVector c = {};
  int sticky = sticky_dab_choice.index, reversed = reverse_steering_choice.index;
  sticky_dab_choice.index = 1;
  reverse_steering_choice.index = 1;
  c.v[0] = 0.5f;
  c.v[5] = 0.5f;  // target 1 - 0.5 * 8/7
  bike_set_clutch(bike, 1);
  session_apply_controls(bike, &c);
  EXPECT_FLOAT_EQ(bike->steer, -0.5f);
  EXPECT_NEAR(bike_get_clutch(bike), 1 - 0.5f * 8 / 7, 1e-6f);
  bike_set_clutch(bike, 0);
  session_apply_controls(bike, &c);
  EXPECT_NEAR(bike_get_clutch(bike), 1.0f / 32, 1e-6f);

  c.v[6] = 1;
  session_apply_controls(bike, &c);
  EXPECT_FLOAT_EQ(bike->dab, 1);
  session_apply_controls(bike, &c);  // held: still latched
  EXPECT_FLOAT_EQ(bike->dab, 1);
  c.v[6] = 0;
  session_apply_controls(bike, &c);
  EXPECT_FLOAT_EQ(bike->dab, 1);
  c.v[6] = 1;
  session_apply_controls(bike, &c);  // pressed again: released
  EXPECT_FLOAT_EQ(bike->dab, 0);
  sticky_dab_choice.index = sticky;
  reverse_steering_choice.index = reversed;
}

// A session ends with its track: starting again on the same track loads it
// afresh instead of riding on the freed terrain.
TEST_F(Session, EndingThenStartingOnTheSameTrackLoadsItAgain) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    start({2, 2});
    ASSERT_NE(track_dir, nullptr);
    ASSERT_NE(riders[1], nullptr);
    ASSERT_NE(terrain->heights, nullptr);
    for (int i = 0; i < 64; i++) race_step();
    session_end();
    EXPECT_EQ(track_dir, nullptr);
    physics_world_create();
    track_object_grid_startup();
  }
}

// Online the server may forbid arcade physics: every session start applies
// the player's setup under that rule.
TEST_F(Session, ThePlayersSetupKeepsTheServersNoArcadeRule) {
  const struct { int no_arcade, arcade_setting, arcade; } cases[] = {{0, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  int setting = arcade_choice.index;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.no_arcade << " " << c.arcade_setting);
    net_no_arcade = c.no_arcade;
    arcade_choice.index = c.arcade_setting;
    start({1});
    ASSERT_NE(riders[0], nullptr);
    EXPECT_EQ(bike_get_arcade_physics(riders[0]), c.arcade);
  }
  net_no_arcade = 0;
  arcade_choice.index = setting;
}

// The crowded first-lap rows of the lines file are thinned once per start:
// 45 parallel lines, none crossing another, lose only the eviction
// candidate.
TEST_F(Session, CrowdedLinesArePrunedOnce) {
  start({2});
  int rows = line_table_rows();
  ASSERT_GT(rows, 1);
  std::string text = "ct03 " + std::to_string(rows) + "\n45\n";
  for (int i = 0; i < LINE_SLOTS; i++) {
    char line[160];
    snprintf(line, sizeof line, "2 %d %d 0 1000000 1000000 0 0 0\n[%d 0 0] 20 0\n[%d 0 20] 20 0\n", 900 + i, 1800 + i,
             3 * i, 3 * i);
    text += line;
  }
  for (int r = 1; r < rows; r++) text += "0\n";
  write_file(home_dir() + "rabbithill/lines_novice", text);
  start({2});
  int held = 0;
  for (int i = 0; i < LINE_SLOTS; i++) held += line_table_row(0)[i].count > 0;
  EXPECT_EQ(held, 44);
}

// A track whose robots have no lines (a copy without its lines files, or
// lines files with no line in them) says so on the console once, with how to
// teach them: the robots there would otherwise stand at the gate with
// nothing said. A track with lines, or a race without robots, says nothing;
// and learning there writes no empty lines files.
TEST_F(Session, ATrackWithoutLinesSaysOnceWhyTheRobotsWait) {
  auto said = [](const char *track) {
    std::string text = std::string("The robots have no lines for ") + track + ",";
    int n = 0;
    for (const auto &line : console_ring) n += strncmp(line, text.c_str(), text.size()) == 0;
    return n;
  };
  learn_lines = 1;
  start({2, 2});
  EXPECT_EQ(said("rabbithill"), 0) << "the shipped lines";

  for (const auto &entry : std::filesystem::directory_iterator(std::string(DV_GAME_DIR) + "/rabbithill")) {
    std::string name = entry.path().filename();
    if (name.rfind("lines_", 0) != 0) write_file(home_dir() + "bare/" + name, read_file(entry.path()));
  }
  static const char *bare[] = {"bare"};
  track_folders = bare;
  start({2, 2});
  start({2, 2});
  EXPECT_EQ(said("bare"), 1) << "a copy without lines files, said once";
  session_end();
  EXPECT_FALSE(std::filesystem::exists(home_dir() + "bare/lines_novice")) << "an empty lines file written";
  physics_world_create();

  std::string empty = "ct03 " + std::to_string(28) + "\n";
  for (int r = 0; r < 28; r++) empty += "0\n";
  write_file(home_dir() + "rabbithill/lines_novice", empty);
  static const char *rabbithill[] = {"rabbithill"};
  track_folders = rabbithill;
  start({1});
  EXPECT_EQ(said("rabbithill"), 0) << "no robots in the race";
  start({1, 2});
  EXPECT_EQ(said("rabbithill"), 1) << "lines files with no line";
  learn_lines = 0;
}

}  // namespace
