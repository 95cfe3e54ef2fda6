// Races on the sample track with one of its files replaced, in the home
// folder, by a hostile copy: numbers that do not fit a float or lie far off
// the field never reach the physics, and the race runs on what is left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/session.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"
#include "track/track.h"

namespace {

class HostileTrack : public RabbithillSession {
 protected:
  std::string original(const char *name) { return read_file(std::string(DV_GAME_DIR) + "/rabbithill/" + name); }
  // The race with the file replaced: four robots, two seconds past the gate.
  void race_with(const char *name, const std::string &text) {
    write_file(home_dir() + "rabbithill/" + name, text);
    track_reload_requested = 1;
    int lineup[MAX_RIDERS] = {2, 2, 2, 2};
    session_start(lineup, 0, 0, 0, 1, 0);
    ASSERT_NE(track_dir, nullptr) << "the track loads on the rest";
    for (int slot = 0; slot < 4; slot++) ASSERT_NE(riders[slot], nullptr) << slot;
    while (sim_tick < race_start_tick + 2 * 128) race_step();
    for (int slot = 0; slot < 4; slot++) {
      const dReal *p = dBodyGetPosition(bike_get_chassis_body(riders[slot]));
      for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(p[k])) << slot;
    }
    std::filesystem::remove(home_dir() + "rabbithill/" + name);
  }
};

}  // namespace

TEST_F(HostileTrack, NumbersBeyondAFloatOrFarOffTheFieldNeverReachThePhysics) {
  std::string gates = original("timing_gates");
  ASSERT_EQ(gates.rfind("startinggate:\n", 0), 0u);
  std::string rest = gates.substr(strlen("startinggate:\n"));
  struct Case {
    const char *file;
    std::string text;
  };
  const Case cases[] = {
      // An infinite yaw once aborted the game inside the physics library.
      {"timing_gates", "startinggate:\n[200 0 170] 1e39\n" + rest},
      {"timing_gates", "startinggate:\n[1e39 0 170] 0\n" + rest},
      {"timing_gates", "startinggate:\n[200 0 170] -" + std::string(60, '9') + "e9999\n" + rest},
      // Finite but far off the field, where a float keeps no precision.
      {"timing_gates", "startinggate:\n[1e30 0 1e30] 0\n" + rest},
      {"statues", "[ 1e39 0 176 ] 0 @rabbithill/haybale.zm @rabbithill/haybale.ppm @rabbithill/haybale.shp\n" +
                      original("statues")},
      {"statues", original("statues") + "[ 210 0 1e39 ] 1e39 null null @rabbithill/haybale.shp\n"},
      {"billboards", "[ 1e39 0 30 ] 23 0.5 @rabbithill/tree.png\n" + original("billboards")},
      {"flaggers", "[ 208 0 200 ] [ 208 0 1e39 ] 6 0.4 2\n" + original("flaggers")},
      {"lighting", "sun_vector [ 1e39 1 1 ]\nfog [ 1 1 1 ] 1e39\nfar_plane 1e39\n" + original("lighting")},
      {"lines_amateur", "ct03 28\n1\n2 1 2 0 1 2 0 0 0\n[200 0 170] 4 5\n[1e39 0 170] 4 5\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    race_with(c.file, c.text);
  }
}
