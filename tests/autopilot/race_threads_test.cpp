// The worker threads change nothing: a field raced on one thread and on the
// pool is in the same state, bit for bit, after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/session.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/worker_pool.h"
#include "race/race_step.h"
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
    const int counts[] = {rider->gates_passed, rider->crash_timer, rider->mishap, rider->last_bike_contact_step};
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

  std::vector<uint64_t> race(int threads) {
    worker_pool_set_threads(threads);
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < kRiders; i++) lineup[i] = LINEUP_AUTOPILOT;
    sim_tick = 7;
    // The same track state both times: no ruts left from the first race.
    track_reload_requested = 1;
    session_start(lineup, 0, 0, 0, 3, 0);
    std::vector<uint64_t> hashes;
    for (int step = 0; step < kSteps; step++) {
      race_step();
      hashes.push_back(field_state_hash());
    }
    return hashes;
  }
};

TEST_F(RaceThreads, PoolRacesTheFieldAsOneThreadDoes) {
  std::vector<uint64_t> alone = race(1);
  std::vector<uint64_t> pooled = race(4);
  ASSERT_EQ(worker_pool_threads(), 4);
  ASSERT_EQ(alone.size(), pooled.size());
  for (size_t step = 0; step < alone.size(); step++) {
    ASSERT_EQ(alone[step], pooled[step]) << "the states part at step " << step;
  }
}

}  // namespace
