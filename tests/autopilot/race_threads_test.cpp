// The worker threads change nothing: a field raced on one thread and on the
// pool is in the same state, bit for bit, after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/session.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/worker_pool.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/autopilot/autopilot_fixture.h"

namespace {

#ifdef DV_SANITIZE
const int kRiders = 6;
const int kSteps = 128 * 20;
#else
const int kRiders = 20;
const int kSteps = 128 * 40;  // the gate, the drop and the first bunched corners
#endif

uint64_t mix(uint64_t h, const void *bytes, size_t n) {
  const unsigned char *b = static_cast<const unsigned char *>(bytes);
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// Every body's pose and motion, and the record fields the contacts write.
uint64_t field_state_hash(void) {
  uint64_t h = 1469598103934665603ull;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    const RiderRecord *rider = riders[slot];
    if (!rider) continue;
    for (dBodyID body : rider->bodies) {
      h = mix(h, dBodyGetPosition(body), 3 * sizeof(dReal));
      h = mix(h, dBodyGetQuaternion(body), 4 * sizeof(dReal));
      h = mix(h, dBodyGetLinearVel(body), 3 * sizeof(dReal));
      h = mix(h, dBodyGetAngularVel(body), 3 * sizeof(dReal));
    }
    h = mix(h, &rider->front.contact, sizeof rider->front.contact);
    h = mix(h, &rider->rear.contact, sizeof rider->rear.contact);
    const int counts[] = {rider->gates_passed,           rider->crash_timer, rider->mishap,
                          rider->last_bike_contact_step, rider->finished,    bike_is_parked(rider)};
    h = mix(h, counts, sizeof counts);
  }
  return h;
}

class RaceThreads : public RabbithillField {
 protected:
  void TearDown() override {
    worker_pool_set_threads(1);
    RabbithillField::TearDown();
  }

  // A field of riders over laps, for steps or until the results are final.
  std::vector<uint64_t> race(int threads, int count, int laps, int steps) {
    worker_pool_set_threads(threads);
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < count; i++) lineup[i] = LINEUP_AUTOPILOT;
    sim_tick = 7;
    // The same track state both times: no ruts left from the first race.
    track_reload_requested = 1;
    session_start(lineup, 0, 0, 0, laps, 0);
    std::vector<uint64_t> hashes;
    for (int step = 0; step < steps && !results_final; step++) {
      race_step();
      hashes.push_back(field_state_hash());
    }
    return hashes;
  }

  void expect_same_race(int count, int laps, int steps) {
    std::vector<uint64_t> alone = race(1, count, laps, steps);
    std::vector<uint64_t> pooled = race(4, count, laps, steps);
    ASSERT_EQ(worker_pool_threads(), 4);
    ASSERT_EQ(alone.size(), pooled.size());
    for (size_t step = 0; step < alone.size(); step++) {
      ASSERT_EQ(alone[step], pooled[step]) << "the states part at step " << step;
    }
  }
};

TEST_F(RaceThreads, PoolRacesTheFieldAsOneThreadDoes) { expect_same_race(kRiders, 3, kSteps); }

// To the flag and past it: riders finishing, slowing and parking out of the
// others' traffic, stragglers flagged.
class RaceThreadsLong : public RaceThreads {};

TEST_F(RaceThreadsLong, PoolRacesAFieldToTheFlagAsOneThreadDoes) {
  expect_same_race(12, 1, 128 * 600);
  EXPECT_TRUE(results_final);
}

}  // namespace
