// The physics library reports a failed solve as "LCP internal error" and then
// drops the forces of that step. Resets are where exact, degenerate
// configurations arise: every body moving together, stops and couplings
// exactly at rest.
#include "bike/physics_world.h"
#include "terrain/terrain.h"
#include "tests/bike/bike_world.h"

namespace {

class SolverHealth : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    log_path_ = root() + "/solver.log";
    setenv("VORL_LOGFILE", log_path_.c_str(), 1);
  }
  int failed_solves() {
    std::string log = read_file(log_path_);
    int count = 0;
    for (size_t at = log.find("LCP internal error"); at != std::string::npos;
         at = log.find("LCP internal error", at + 1))
      count++;
    return count;
  }
  std::string log_path_;
};

}  // namespace

TEST_F(SolverHealth, ABikeDroppedAfterAResetFallsWithoutFailedSolves) {
  make_terrain(0);
  RiderRecord *bike = place_bike(300, 300);
  bike_translate(bike, 0, 3, 0);
  step(40);  // still in the air
  EXPECT_EQ(failed_solves(), 0);
  step(256);  // landed and settled
  EXPECT_EQ(failed_solves(), 0);
}

TEST_F(SolverHealth, ABikeSetOnTheGroundStandsWithoutFailedSolves) {
  make_terrain(0.05f);
  place_bike(300, 300);
  place_bike(320, 300);
  step(256);
  EXPECT_EQ(failed_solves(), 0);
}
