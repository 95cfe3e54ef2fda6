#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/session.h"
#include "app/track_scan.h"
#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "core/fs.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"
#include "track/track.h"

namespace {

#ifdef DV_SANITIZE
const int kRiders = 4;
#else
const int kRiders = 20;
#endif
const int kLaps = 3;

struct RaceOutcome {
  std::string results;
  int finished = 0;
  float winner_time = 0, slowest_time = 0, winner_average_lap = 0;
  float best_learned_lap = 0;
};

class AutopilotRace : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    physics_world_create();
    ASSERT_GT(track_scan(), 0);
    ASSERT_GE(track_find("rabbithill"), 0);
    track_choice.index = track_find("rabbithill");
  }
  void TearDown() override {
    session_end();
    free(terrain);
    terrain = nullptr;
    track_dir = nullptr;
    TempHome::TearDown();
  }

  // The fastest normal lap the table knows: the quickest recorded line of
  // every normal-lap row.
  static float best_learned_lap(void) {
    long long steps = 0;
    for (int r = first_lap_sections; r < line_table_rows(); r++) {
      int best = 0;
      for (int i = 0; i < LINE_SLOTS; i++) {
        const LineRecord *l = &line_table_row(r)[i];
        if (l->count > 0 && (best == 0 || l->own_time < best)) best = l->own_time;
      }
      steps += best;
    }
    return (float)(steps * SIM_DT);
  }

  RaceOutcome run(uint32_t seed, int count = kRiders, int laps = kLaps) {
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < count; i++) lineup[i] = LINEUP_AUTOPILOT;
    // A session seeds the simulation's generator from the step count the
    // last session ended on.
    sim_tick = (int)seed;
    session_start(lineup, 0, 0, 0, laps, 0);
    RaceOutcome out;
    out.best_learned_lap = best_learned_lap();
    for (int step = 0; step < 128 * 600 && !results_final; step++) race_step();
    out.results = read_file(home_dir() + "results.txt");
    // The first line carries the wall-clock date of the race.
    out.results.erase(0, out.results.find('\n') + 1);
    for (int i = 0; i < count; i++) {
      const RiderRecord *rider = riders[i];
      if (!rider || !rider->finished) continue;
      out.finished++;
      float total = 0;
      for (int lap = 1; lap <= laps; lap++) total += bike_lap_time(rider, lap);
      if (final_order[0].slot == i) {
        out.winner_time = total;
        float later = 0;
        for (int lap = 2; lap <= laps; lap++) later += bike_lap_time(rider, lap);
        if (laps > 1) out.winner_average_lap = later / (float)(laps - 1);
      }
      if (total > out.slowest_time) out.slowest_time = total;
    }
    return out;
  }
};

// A short race on a smaller field: every rider finishes, all are listed,
// nobody is left far behind, and a second run repeats the first.
TEST_F(AutopilotRace, EightRidersFinishOneLapTheSameWayTwice) {
  const int count = 8;
  RaceOutcome first = run(1234, count, 1);
  EXPECT_EQ(first.finished, count);
  ASSERT_FALSE(first.results.empty());
  for (int i = 0; i < count; i++) {
    std::string number = bike_get_number_text(riders[i]);
    EXPECT_NE(first.results.find(number), std::string::npos) << "rider " << number << " in results.txt";
  }
  EXPECT_GT(first.winner_time, 0);
  EXPECT_LE(first.slowest_time, 2 * first.winner_time);

  RaceOutcome second = run(1234, count, 1);
  EXPECT_EQ(first.results, second.results);
  EXPECT_EQ(first.winner_time, second.winner_time);
}

TEST_F(AutopilotRace, TwentyRidersFinishThreeLapsTheSameWayTwice) {
  RaceOutcome first = run(7);
  ASSERT_GT(first.best_learned_lap, 0) << "rabbithill ships learned lines";
  EXPECT_EQ(first.finished, kRiders);
  ASSERT_FALSE(first.results.empty());
  for (int i = 0; i < kRiders; i++) {
    std::string number = bike_get_number_text(riders[i]);
    EXPECT_NE(first.results.find(number), std::string::npos) << "rider " << number << " in results.txt";
  }
  EXPECT_NEAR(first.winner_average_lap, first.best_learned_lap, 0.2f * first.best_learned_lap);
  EXPECT_LE(first.slowest_time, 2 * first.winner_time);

  RaceOutcome second = run(7);
  EXPECT_EQ(first.results, second.results);
  EXPECT_EQ(first.winner_time, second.winner_time);
}

}  // namespace
