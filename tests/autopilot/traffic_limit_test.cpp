// The speed limit a robot takes from the bike its traffic box ran into, in
// the two forms the driver chooses between: measured from the centre of the
// turn its lean makes, while that centre lies within the box's reach, and
// measured from the bike itself, with the other's speed along our way, when
// the turn is gentler than that.
#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/control.h"
#include "bike/physics_world.h"
#include "tests/autopilot/autopilot_fixture.h"

namespace {

// Row 0 lateral (+x), row 2 backward (+z): the rider faces -z.
const AutopilotFrame kFacingMinusZ = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The rider at the origin; the other bike at (x, z) moving at (vx, vz).
// From 5 s after the drop the weight is 1 and the reach 12 + 8 = 20 ft; the
// other's distance X and speed V are as each form measures them.
struct LimitCase {
  const char *name;
  float x, z, vx, vz;
  float own_speed, limit;  // b and c
  float expected;
  bool clears_picks;
};

class TrafficLimit : public BareBike {
 protected:
  void put(const LimitCase &c) {
    race_start_tick = 0;
    sim_tick = 15 * 128;
    place(0, 0, 0, 0, 0, -c.own_speed);
    dBodySetPosition(other_->bodies[BODY_CHASSIS], c.x, 0, c.z);
    dBodySetLinearVel(other_->bodies[BODY_CHASSIS], c.vx, 0, c.vz);
    rider_->picked_line_ids[1] = 9;
  }
  void check(const LimitCase &c, float limit) {
    EXPECT_NEAR(limit, c.expected, 1e-3);
    EXPECT_EQ(rider_->picked_line_ids[1] == 0, c.clears_picks);
  }
};

// Measured from the bike: X is the distance between the chassis, V the
// other's speed toward -z (0 when it crosses our way or comes at us).
TEST_F(TrafficLimit, FromTheBikeOnAGentleTurn) {
  const LimitCase cases[] = {
      // X = 15 < 20: min(40, (1 - 1/4) 10).
      {"slower, close", 0, -15, 0, -10, 40, 40, 7.5f, false},
      // X = 10, V = 0.
      {"fallen, close", 0, -10, 0, 0, 40, 40, 0, false},
      // X = 30, V = 40 >= c.
      {"as fast, farther", 0, -30, 0, -40, 40, 40, 40, false},
      // X = 30, V = 25: tau = 3 s, e = (120 - 22.5) - (75 + 30) = -7.5 >
      // -20, the blend (e + 20) / 3 is past 1: the limit is V.
      {"closing on a slower one", 0, -30, 0, -25, 40, 40, 25, true},
      // X = 41.5: e = 97.5 - 116.5 = -19, blend 1/3: 40 - 15/3.
      {"closing, a third of the way", 0, -41.5f, 0, -25, 40, 40, 35, true},
      // X = 200: e = -177.5, far short of -20.
      {"slower, far off", 0, -200, 0, -25, 40, 40, 40, false},
      // V = 0 across our way: tau = 8 s, e = 160 - 30 = 130.
      {"crossing, farther", 0, -30, 10, 0, 40, 40, 0, true},
      // Coming at us: V = 0 again.
      {"oncoming, farther", 0, -30, 0, 10, 40, 40, 0, true},
      // Already held to 30 by the line: V = 25 < c, tau = 3 s, e = -7.5.
      {"under a lower limit", 0, -30, 0, -25, 40, 30, 25, true},
      // Beside, 10 ft out and 15 ahead: X = 18.03 < 20, V = 10.
      {"slower, ahead and beside", 10, -15, 0, -10, 40, 40, 7.5f, false},
  };
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.name);
    put(c);
    check(c, autopilot_traffic_speed_limit_ahead(rider_, kFacingMinusZ, c.own_speed, c.limit, other_));
  }
}

// Measured from the turn's centre 10 ft to the right: X is the distance from
// that centre, V the other's speed with its part along that line removed.
// The same bikes give other limits than from the bike itself.
TEST_F(TrafficLimit, FromTheTurnsCentreOnATightTurn) {
  const LimitCase cases[] = {
      // d = (0, -15): X = 15, and its whole speed lies along d: V = 0.
      {"slower, ahead of the centre", 10, -15, 0, -10, 40, 40, 0, false},
      // d = (-10, -15): X = 18.03; the speed less its part along d is
      // (4.615, -3.077), V = 5.547, still forward: 0.75 V.
      {"slower, ahead of the bike", 0, -15, 0, -10, 40, 40, 0.75f * 5.5470f, false},
      // d = (-10, -30): X = 31.62, V = 25 x 10 / 31.62 = 7.906: tau =
      // 6.419 s, e = (256.75 - 103.0) - (50.75 + 31.62) = 71.4: held to V.
      {"closing, ahead of the bike", 0, -30, 0, -25, 40, 40, 7.9057f, true},
      // d = (-10, -200): X = 200.25, V = 1.248; e = -50.1, short of -20:
      // the limit stays.
      {"slower, far ahead", 0, -200, 0, -25, 40, 40, 40, false},
      // Behind the bike, 25 ft back: d = (-10, 25), X = 26.93; the speed
      // less its part along d is (-3.448, -1.379), V = 3.714, forward:
      // tau = 7.257 s, e = 104.7, held to V.
      {"slower, behind", 0, 25, 0, -10, 40, 40, 3.7139f, true},
  };
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.name);
    put(c);
    check(c, autopilot_traffic_speed_limit(rider_, 10, kFacingMinusZ, c.own_speed, c.limit, other_));
  }
}

// Which form the driver takes: the turn's centre while it lies within the
// box's reach, 4 + b ft to either side, the bike itself on any gentler turn.
// At 40 ft/s the centre must be within 44 ft, a lean of 48.7 degrees while
// the wheels carry no more than twice the bike's weight (grip factor 1):
// every racing bend gentler than that is measured from the bike. The other
// bike is 15 ft straight ahead at 10 ft/s, under a limit of 40; from the
// bike it is close (X = 15) and held to 0.75 x 10 = 7.5.
TEST_F(TrafficLimit, TheTurnsRadiusChoosesTheForm) {
  const struct {
    float own_speed, radius, expected;
  } cases[] = {
      // Centre 10 ft out: X = 18.03, V = 5.547, close: 0.75 V.
      {10, 10, 4.1603f},
      {10, -10, 4.1603f},
      // At the reach itself, 14 ft: X = 20.52, V = 6.823, tau = 0.635 s,
      // e = -19.51, blend 0.164: 40 + (6.823 - 40) x 0.164.
      {10, 14, 34.571f},
      {10, 14.5f, 7.5f},
      {10, 1000000, 7.5f},
      // 44 ft at 40 ft/s: X = 46.49, V = 9.465, tau = 6.107 s, e = 46.8.
      {40, 44, 9.4651f},
      {40, -44, 9.4651f},
      {40, 45, 7.5f},
      // A bend of 200 ft at 40 ft/s, a lean of 14 degrees.
      {40, 200, 7.5f},
      // At 5 ft/s the reach is 9 ft: X = 17.49, V = 5.145.
      {5, 9, 3.8587f},
      {5, 9.5f, 7.5f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.own_speed << " ft/s, radius " << c.radius);
    put({"", 0, -15, 0, -10, c.own_speed, 40, 0, false});
    float limit = autopilot_traffic_limit_for_turn(rider_, c.radius, kFacingMinusZ, c.own_speed, 40, other_);
    EXPECT_NEAR(limit, c.expected, 2e-3);
  }
}

}  // namespace
