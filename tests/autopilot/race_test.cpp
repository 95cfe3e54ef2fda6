#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "app/track_scan.h"
#include "autopilot/lines.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/fs.h"
#include "platform/vorl_array.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/autopilot/autopilot_fixture.h"
#include "track/track.h"

namespace {

// Fifteen minutes of racing: far more than any of these races needs, so a
// race still running then has stopped making progress.
const int kStepLimit = 128 * 900;

struct RaceOutcome {
  std::string results;
  int finished = 0;
  int crossed_the_line = 0;  // finished on a lap line, not flagged where it stood
  int ended_step = -1;       // -1 when the results never became final
  float winner_time = 0, winner_average_lap = 0;
  // The quickest average over the normal laps of any rider who rode them
  // all: the field's pace. The winner's alone may hold a fall of its own.
  float field_average_lap = 0;
  // The largest ratio of a rider's time to the winner's over the same number
  // of laps, the rider's completed ones: a lapped rider is measured over the
  // laps it rode, not let off by them.
  float slowest_ratio = 0;
  int lapped = 0;  // riders flagged with fewer laps than the winner
  float best_learned_lap = 0;
  // Riders thrown off, and of those the ones thrown in the air or within a
  // second of landing from a flight of a quarter second or more; laps
  // ridden by the whole field.
  int crashes = 0, landing_crashes = 0, laps_ridden = 0;
};

// Counts the field's crashes step by step: where a rider is thrown is seen
// only as it happens.
class CrashTally {
 public:
  explicit CrashTally(int count) : count_(count) {
    for (int i = 0; i < MAX_RIDERS; i++) took_off_[i] = landed_[i] = -1;
  }

  void step(RaceOutcome *out) {
    for (int i = 0; i < count_; i++) {
      const RiderRecord *rider = riders[i];
      if (!rider) continue;
      bool airborne = rider->front.contact.depth <= 0 && rider->rear.contact.depth <= 0;
      if (airborne) {
        if (took_off_[i] < 0) took_off_[i] = sim_tick;
      } else if (took_off_[i] >= 0) {
        if (sim_tick - took_off_[i] >= kFlightSteps) landed_[i] = sim_tick;
        took_off_[i] = -1;
      }
      bool thrown = rider->crash_timer > 0;
      if (thrown && !thrown_[i]) {
        out->crashes++;
        bool flying = took_off_[i] >= 0 && sim_tick - took_off_[i] >= kFlightSteps;
        if (flying || (landed_[i] >= 0 && sim_tick - landed_[i] <= kLandingSteps)) out->landing_crashes++;
      }
      thrown_[i] = thrown;
    }
  }

 private:
  static const int kFlightSteps = 32;
  static const int kLandingSteps = 128;
  int count_;
  int took_off_[MAX_RIDERS], landed_[MAX_RIDERS];  // -1: none
  bool thrown_[MAX_RIDERS] = {};
};

// A rider's average over the normal laps (the second on) of a race of that
// many laps; 0 when one is unknown.
float average_normal_lap(const RiderRecord *rider, int laps) {
  float later = 0;
  for (int lap = 2; lap <= laps; lap++) {
    float t = bike_lap_time(rider, lap);
    if (t <= 0) return 0;
    later += t;
  }
  return laps > 1 ? later / (float)(laps - 1) : 0;
}

// Seconds a rider took over its first k laps; 0 when one is unknown.
float time_over_laps(const RiderRecord *rider, int k) {
  float total = 0;
  for (int lap = 1; lap <= k; lap++) {
    float t = bike_lap_time(rider, lap);
    if (t <= 0) return 0;
    total += t;
  }
  return total;
}

class AutopilotRace : public RabbithillField {
 protected:
  // One rider on a one-lap race, raced until `seconds` after the drop.
  static RiderRecord *ride_alone(int seconds) {
    int lineup[MAX_RIDERS] = {LINEUP_AUTOPILOT};
    sim_tick = 5;
    session_start(lineup, 0, 0, 0, 1, 0);
    while (sim_tick < race_start_tick + seconds * 128) race_step();
    return riders[0];
  }

  // Lays the rider's bike on its side at (x, z), the rider aboard.
  static void lay_down(RiderRecord *rider, float x, float z) {
    bike_rest_pose(rider);
    bike_rotate_about_origin(rider, 0, 0, 1, (float)M_PI_2);
    bike_translate(rider, x, terrain_height_at(terrain, x, z) + 1, z);
  }

  // The quickest normal lap the table knows, from the quickest recorded
  // line of every normal-lap row. (The first lap's lines count from the
  // session start, the wait at the gate included.)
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

  RaceOutcome run(uint32_t seed, int count, int laps) {
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < count; i++) lineup[i] = LINEUP_AUTOPILOT;
    // A session seeds the simulation's generator from the step count the
    // last session ended on.
    sim_tick = (int)seed;
    session_start(lineup, 0, 0, 0, laps, 0);
    RaceOutcome out;
    out.best_learned_lap = best_learned_lap();
    CrashTally tally(count);
    for (int step = 0; step < kStepLimit && !results_final; step++) {
      race_step();
      tally.step(&out);
    }
    if (results_final) out.ended_step = sim_tick;
    out.results = read_file(home_dir() + "results.txt");
    // The first line carries the wall-clock date of the race.
    out.results.erase(0, out.results.find('\n') + 1);
    const RiderRecord *winner = final_order[0].slot >= 0 ? riders[final_order[0].slot] : nullptr;
    if (winner && winner->finished) {
      out.winner_time = time_over_laps(winner, laps);
      out.winner_average_lap = average_normal_lap(winner, laps);
    }
    for (int i = 0; i < count; i++) {
      const RiderRecord *rider = riders[i];
      if (!rider || !rider->finished) continue;
      out.finished++;
      float average = average_normal_lap(rider, laps);
      if (average > 0 && (out.field_average_lap == 0 || average < out.field_average_lap))
        out.field_average_lap = average;
      if (rider->gates_passed > 0 && is_lap_line(rider->gates_passed - 1)) out.crossed_the_line++;
      int k = bike_laps_completed(rider) < laps ? bike_laps_completed(rider) : laps;
      if (k < laps) out.lapped++;
      out.laps_ridden += k;
      float own = time_over_laps(rider, k), best = winner ? time_over_laps(winner, k) : 0;
      // A rider flagged before its first lap was done is as slow as it gets.
      float ratio = k > 0 && own > 0 && best > 0 ? own / best : 1e9f;
      if (ratio > out.slowest_ratio) out.slowest_ratio = ratio;
    }
    return out;
  }

  // What every race of the field must give: an end, every rider classified
  // and in results.txt, the field near the learned pace over the normal
  // laps, nobody far behind the winner. (A winner that fell once on a lap of
  // its own in a two-lap race was 11% off the pace while the riders behind it
  // rode clean laps at it.)
  void expect_sound_race(const RaceOutcome &race, int count, int laps) {
    EXPECT_GE(race.ended_step, 0) << "the results never became final";
    EXPECT_EQ(race.finished, count);
    EXPECT_EQ(race.crossed_the_line, count) << "a rider was still out five minutes after the leader's flag";
    ASSERT_FALSE(race.results.empty()) << "results.txt written";
    for (int i = 0; i < count; i++) {
      ASSERT_NE(riders[i], nullptr);
      std::string number = bike_get_number_text(riders[i]);
      EXPECT_NE(race.results.find(number), std::string::npos) << "rider " << number << " in results.txt";
    }
    ASSERT_GT(race.best_learned_lap, 0) << "the track ships learned lines";
    EXPECT_GT(race.winner_time, 0);
    if (laps > 1) {
      EXPECT_NEAR(race.field_average_lap, race.best_learned_lap, 0.1f * race.best_learned_lap);
    }
    EXPECT_LE(race.slowest_ratio, 2) << race.lapped << " lapped";
  }
};

// A short race on a smaller field for every run, the sanitizers' too: it
// ends soundly, and a second run repeats the first.
TEST_F(AutopilotRace, EightRidersFinishOneLapTheSameWayTwice) {
  const int count = 8;
  RaceOutcome first = run(1234, count, 1);
  expect_sound_race(first, count, 1);

  RaceOutcome second = run(1234, count, 1);
  EXPECT_EQ(first.results, second.results);
  EXPECT_EQ(first.winner_time, second.winner_time);
}

// Two bikes held crossed, their parts overlapping, for longer than a crash
// lasts: the one further back is set down clear of the other, and both
// still finish. Shorter contact is left to the contacts.
TEST_F(AutopilotRace, InterlockedBikesArePartedAndBothFinish) {
  int lineup[MAX_RIDERS] = {LINEUP_AUTOPILOT, LINEUP_AUTOPILOT};
  sim_tick = 3;
  session_start(lineup, 0, 0, 0, 1, 0);
  while (sim_tick < race_start_tick + 8 * 128) race_step();
  RiderRecord *a = riders[0], *b = riders[1];
  auto gap = [&]() {
    const dReal *p = dBodyGetPosition(bike_get_chassis_body(a)), *q = dBodyGetPosition(bike_get_chassis_body(b));
    return sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[2] - q[2]) * (p[2] - q[2]));
  };
  // b across a, on the same spot, then kept there.
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(a));
  const dReal *r = dBodyGetRotation(bike_get_chassis_body(a));
  bike_rest_pose(b);
  bike_rotate_about_origin(b, 0, 1, 0, atan2f((float)r[2], (float)r[10]) + (float)M_PI_2);
  bike_translate(b, (float)p[0], terrain_height_at(terrain, (float)p[0], (float)p[2]), (float)p[2]);
  int held = 0;
  for (; held < 4 * BIKE_CRASH_STEPS; held++) {
    race_step();
    if (gap() >= 10) break;
    const dReal *pa = dBodyGetPosition(bike_get_chassis_body(a)), *pb = dBodyGetPosition(bike_get_chassis_body(b));
    bike_translate(b, (float)(pa[0] - pb[0]), 0, (float)(pa[2] - pb[2]));
  }
  EXPECT_GT(held, BIKE_CRASH_STEPS) << "parted before a crash would have ended";
  EXPECT_LT(held, 4 * BIKE_CRASH_STEPS) << "never parted";
  EXPECT_GE(gap(), 10);
  for (int step = 0; step < kStepLimit && !results_final; step++) race_step();
  EXPECT_TRUE(results_final);
  EXPECT_EQ(a->finished, 1);
  EXPECT_EQ(b->finished, 1);
  // Once their paths run out they stop and are parked out of the way.
  for (int step = 0; step < 30 * 128 && !(bike_is_parked(a) && bike_is_parked(b)); step++) race_step();
  EXPECT_TRUE(bike_is_parked(a));
  EXPECT_TRUE(bike_is_parked(b));
}

// A bike laid on its side with its rider aboard reads as airborne to the
// driver, which cuts the throttle. The rider picks it up instead of lying
// there until the stuck check: it stands on its path again well before that
// check would fire, and still finishes. So it does when it does not lie
// still: the recovery drives a bike lying on its side along at walking pace,
// and one that had to lie still first was dragged about on its side, falling
// off again at every remount, for the rest of the race.
struct FallenCase {
  const char *name;
  float slide;  // ft/s the fallen bike is kept sliding at, across its heading
};

void PrintTo(const FallenCase &c, std::ostream *out) { *out << c.name; }

class FallenBike : public AutopilotRace, public ::testing::WithParamInterface<FallenCase> {};

TEST_P(FallenBike, IsStoodUpOnItsPathAndFinishes) {
  RiderRecord *a = ride_alone(25);
  dBodyID chassis = bike_get_chassis_body(a);
  const dReal *p = dBodyGetPosition(chassis), *v = dBodyGetLinearVel(chassis);
  float x = (float)p[0], z = (float)p[2];
  double speed = hypot(v[0], v[2]);
  ASSERT_GT(speed, 20) << "racing when it falls";
  float across[2] = {(float)(v[2] / speed), (float)(-v[0] / speed)};
  lay_down(a, x, z);
  int fallen_step = sim_tick;
  ASSERT_GT(fabsf(bike_lean_angle(chassis)), 1.2f);
  int standing = -1;
  for (int step = 0; step < 10 * 128 && standing < 0; step++) {
    if (fabsf(bike_lean_angle(chassis)) > 1.2f) {
      for (int b = 0; b < BIKE_BODY_COUNT; b++) {
        dBodyID body = a->bodies[b];
        if (!body || b == BODY_RIDER) continue;
        dBodySetLinearVel(body, GetParam().slide * across[0], dBodyGetLinearVel(body)[1], GetParam().slide * across[1]);
      }
    }
    race_step();
    if (fabsf(bike_lean_angle(chassis)) < 0.3f) standing = sim_tick;
  }
  ASSERT_GE(standing, 0) << "never stood up";
  EXPECT_EQ(a->crash_timer, 0) << "the rider stayed aboard";
  EXPECT_LT(standing - fallen_step, 3 * 128) << "lay there until the stuck check";
  const dReal *q = dBodyGetPosition(chassis);
  // The cursor it was steering for lies up to 60 ft on: the rider is set
  // down on its path where it fell, not carried there.
  EXPECT_LT(hypot(q[0] - x, q[2] - z), 15 + 3 * GetParam().slide) << "set down where it fell";
  for (int step = 0; step < kStepLimit && !results_final; step++) race_step();
  EXPECT_TRUE(results_final);
  EXPECT_EQ(a->finished, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, FallenBike,
                         ::testing::Values(FallenCase{"LyingStill", 0}, FallenCase{"DraggedAtWalkingPace", 5}),
                         [](const ::testing::TestParamInfo<FallenCase> &info) { return std::string(info.param.name); });

// A bike that falls in front of another is not stood up in its way: the
// one behind, arriving at racing speed, could not stop for it and fell on
// it, and the chain of falls ran through the field.
TEST_F(AutopilotRace, AFallenBikeIsNotStoodUpInTheWayOfTheRiderBehind) {
  int lineup[MAX_RIDERS] = {LINEUP_AUTOPILOT, LINEUP_AUTOPILOT};
  sim_tick = 5;
  session_start(lineup, 0, 0, 0, 3, 0);
  RiderRecord *ahead = nullptr, *behind = nullptr;
  // Wait until one rides straight behind the other at speed, two to three
  // seconds back: it comes up to the fallen bike about when that is stood
  // up again.
  for (int step = 0; step < 120 * 128 && !ahead; step++) {
    race_step();
    if (sim_tick < race_start_tick + 20 * 128) continue;
    for (int k = 0; k < 2 && !ahead; k++) {
      RiderRecord *a = riders[k], *b = riders[1 - k];
      const dReal *pa = dBodyGetPosition(bike_get_chassis_body(a)), *pb = dBodyGetPosition(bike_get_chassis_body(b));
      const dReal *vb = dBodyGetLinearVel(bike_get_chassis_body(b));
      double dx = pa[0] - pb[0], dz = pa[2] - pb[2], d = hypot(dx, dz), v = hypot(vb[0], vb[2]);
      if (v > 35 && d > 2 * v && d < 3 * v && (dx * vb[0] + dz * vb[2]) > 0.98 * d * v) ahead = a, behind = b;
    }
  }
  ASSERT_NE(ahead, nullptr) << "the two never rode one behind the other";
  dBodyID chassis = bike_get_chassis_body(ahead);
  const dReal *p = dBodyGetPosition(chassis);
  lay_down(ahead, (float)p[0], (float)p[2]);
  int stood = -1;
  double nearest = 1e9;
  for (int step = 0; step < 6 * 128; step++) {
    race_step();
    if (stood < 0 && fabsf(bike_lean_angle(chassis)) < 0.3f) stood = sim_tick;
    if (stood < 0) continue;
    const dReal *pa = dBodyGetPosition(chassis), *pb = dBodyGetPosition(bike_get_chassis_body(behind));
    nearest = fmin(nearest, hypot(pa[0] - pb[0], pa[2] - pb[2]));
    ASSERT_EQ(behind->crash_timer, 0) << "the rider behind fell " << (sim_tick - stood) * SIM_DT << " s after";
    ASSERT_EQ(ahead->crash_timer, 0) << "knocked over " << (sim_tick - stood) * SIM_DT << " s after it stood";
  }
  ASSERT_GE(stood, 0) << "never stood up";
  EXPECT_GT(nearest, 6) << "the rider behind came that near";
}

// Index of the first airborne stretch of the rider's path at or after point
// k, -1 when none is.
int airborne_from(RiderRecord *rider, int k) {
  const LinePoint *pts = vorl_array_items<LinePoint>(&rider->autopilot_path);
  for (int j = k; j + 1 < rider->autopilot_path.count; j++) {
    if (pts[j].speed < 0 && pts[j + 1].speed < 0) return j;
  }
  return -1;
}

// The path point nearest the chassis (-1 for an empty path) and, through
// `gap`, how far off it the chassis is.
int nearest_path_point(RiderRecord *rider, double *gap = nullptr) {
  const LinePoint *pts = vorl_array_items<LinePoint>(&rider->autopilot_path);
  const dReal *c = dBodyGetPosition(bike_get_chassis_body(rider));
  int best = -1;
  double nearest = 0;
  for (int k = 0; k < rider->autopilot_path.count; k++) {
    double d = hypot(pts[k].x - c[0], pts[k].z - c[2]);
    if (best < 0 || d < nearest) best = k, nearest = d;
  }
  if (gap) *gap = nearest;
  return best;
}

double gap_to_path(RiderRecord *rider) {
  double gap = 0;
  nearest_path_point(rider, &gap);
  return gap;
}

// Rides the rider on until, on the ground, a jump's take-off lies between
// `least` and `most` points of its path ahead of the nearest point; that
// nearest point, -1 when the lap has no such place.
int ride_to_a_jump(RiderRecord *rider, int least, int most) {
  while (sim_tick < race_start_tick + 90 * 128) {
    race_step();
    if (rider->rear.contact.depth <= 0) continue;
    int k = nearest_path_point(rider), next = airborne_from(rider, k);
    if (k >= 2 && next >= 0 && next - k >= least && next - k <= most) return k;
  }
  return -1;
}

// Races on until the rider's fallen bike stands again; the path point it
// stands nearest, -1 when it never stood up within ten seconds.
int point_stood_up_at(RiderRecord *rider) {
  for (int step = 0; step < 10 * 128; step++) {
    race_step();
    if (fabsf(bike_lean_angle(bike_get_chassis_body(rider))) < 0.3f) return nearest_path_point(rider);
  }
  return -1;
}

// A bike that falls over on a jump's run-up is not stood up there: set down
// short of the lip it rolled off the lip at walking pace, into the gap,
// crashed, was stood up there again and crashed again, and the riders behind
// landed on it. It is set down a run-up short of the take-off, and rides the
// jump.
TEST_F(AutopilotRace, ABikeFallenOnAJumpsRunUpIsSetDownShortOfItAndRidesIt) {
  RiderRecord *a = ride_alone(10);
  dBodyID chassis = bike_get_chassis_body(a);
  // Ride on until a jump's take-off lies a second or so of line ahead, on
  // the ground and at speed.
  int k = ride_to_a_jump(a, 3, 5);
  ASSERT_GE(k, 0) << "no jump on the lap";
  const LinePoint *take_off = &vorl_array_items<LinePoint>(&a->autopilot_path)[airborne_from(a, k)];
  float lip[2] = {take_off->x, take_off->z};
  const dReal *p = dBodyGetPosition(chassis);
  lay_down(a, (float)p[0], (float)p[2]);
  int set_down = point_stood_up_at(a);
  ASSERT_GE(set_down, 0) << "never stood up";
  int next = airborne_from(a, set_down);
  ASSERT_GE(next, 0);
  EXPECT_GE(next - set_down, 12) << "set down " << next - set_down << " points short of the take-off";
  // It rides over the lip and on without falling.
  bool at_lip = false, past = false;
  for (int step = 0; step < 20 * 128 && !past; step++) {
    race_step();
    ASSERT_EQ(a->crash_timer, 0) << "crashed " << (sim_tick - race_start_tick) * SIM_DT << " s after the drop";
    const dReal *q = dBodyGetPosition(chassis);
    double gap = hypot(q[0] - lip[0], q[2] - lip[1]);
    if (gap < 30) at_lip = true;
    past = at_lip && gap > 150;
  }
  EXPECT_TRUE(past) << "never rode past the jump";
}

// A path that begins too close to a jump for any run-up, as a line picked
// for a section that starts on a jump's approach does: the fallen bike was
// set down by the lip, rolled off it at walking pace into the gap, crashed
// there and was set down by the lip again for the rest of the race. It is
// set down as far back as its path reaches.
TEST_F(AutopilotRace, WithNoRunUpOnItsPathAFallenBikeIsSetDownAtThePathsStart) {
  RiderRecord *a = ride_alone(10);
  dBodyID chassis = bike_get_chassis_body(a);
  int k = ride_to_a_jump(a, 6, 8);
  ASSERT_GE(k, 0) << "no jump on the lap";
  // The path from two points behind the bike on.
  GrowableArray *path = &a->autopilot_path;
  LinePoint *pts = vorl_array_items<LinePoint>(path);
  int drop = k - 2;
  memmove(pts, pts + drop, sizeof(LinePoint) * (size_t)(path->count - drop));
  path->count -= drop;
  a->path_cursor -= drop;
  ASSERT_LT(airborne_from(a, 0), 12) << "the path still holds a run-up";
  const dReal *p = dBodyGetPosition(chassis);
  lay_down(a, (float)p[0], (float)p[2]);
  int set_down = point_stood_up_at(a);
  ASSERT_GE(set_down, 0) << "never stood up";
  EXPECT_EQ(set_down, 0) << "set down nearer the lip than the path begins";
}

// Where a fallen bike may be set down: at riding pace on its line, clear of
// the start gates, no further than a jump's run-up from where it fell.
const float kRidingPace = 15;
const float kSetDownReach = 150;

// How far the point (x, z) lies past the line of the start gates.
float past_the_gates(float x, float z) {
  float yaw = start_gate_angle[0];
  return (x - start_gate_pos[0][0]) * -sinf(yaw) + (z - start_gate_pos[0][2]) * -cosf(yaw);
}

// 1 when the rider has passed every gate up to the last it passed: none was
// skipped, as a bike carried past one would.
bool no_gate_missed(const RiderRecord *rider) {
  for (int i = 0; i < rider->gates_passed; i++) {
    if (bike_get_gate_step(rider, i) < 0) return false;
  }
  return true;
}

// 1 when the rider is done with the race on a lap line, not flagged.
bool crossed_the_line(const RiderRecord *rider) {
  return rider->finished && rider->gates_passed > 0 && is_lap_line(rider->gates_passed - 1);
}

// Watches a robot that keeps falling over: every time its chassis jumps, it
// was set down, and the spot must be one it can ride on from.
class SetDownWatch {
 public:
  explicit SetDownWatch(RiderRecord *rider) : rider_(rider) { remember(); }

  // A bike moves less than a foot a step and turns over over many steps: one
  // that jumps further, or stands up in a step, was set down.
  void step() {
    dBodyID chassis = bike_get_chassis_body(rider_);
    const dReal *c = dBodyGetPosition(chassis);
    float lean = fabsf(bike_lean_angle(chassis));
    if (hypot(c[0] - last_[0], c[2] - last_[1]) > 2 || lean_ - lean > 0.5f) check((float)c[0], (float)c[2]);
    remember();
  }

  // The test moved the bike itself.
  void moved_by_hand() { remember(); }

  int set_downs = 0;
  // Where it was last set down (x, z) and the path point nearest there; the
  // test's own record of an earlier one.
  float spot[2] = {0, 0}, before[2] = {0, 0};
  int spot_point = -1, before_point = -1;

 private:
  void remember() {
    dBodyID chassis = bike_get_chassis_body(rider_);
    const dReal *c = dBodyGetPosition(chassis);
    last_[0] = (float)c[0];
    last_[1] = (float)c[2];
    lean_ = fabsf(bike_lean_angle(chassis));
  }

  void check(float x, float z) {
    set_downs++;
    const LinePoint *pts = vorl_array_items<LinePoint>(&rider_->autopilot_path);
    spot[0] = x;
    spot[1] = z;
    spot_point = nearest_path_point(rider_);
    const LinePoint *p = &pts[spot_point];
    float at = (float)((sim_tick - race_start_tick) * SIM_DT);
    EXPECT_GE(p->speed, kRidingPace) << "set down where its line runs at " << p->speed << " ft/s, " << at << " s in";
    EXPECT_GE(past_the_gates(x, z), 16) << "set down among the gates " << at << " s in";
    EXPECT_LT(hypot(x - last_[0], z - last_[1]), kSetDownReach + 15)
        << "set down that far from where it fell, " << at << " s in";
  }

  RiderRecord *rider_;
  float last_[2], lean_;
};

// Forty riders leave the gate in a crowd. A robot that fell just past the
// first checkpoint while every point of its path back to the gate was taken
// was set down on its gate's wait, which its first lap's line still held: told
// to ride on at the line's foot a second, it fell over at once and was set
// down there again every two seconds for the rest of the race. Fallen bikes
// lie on every point of its path from where it fell back to the gate's wait
// for ten seconds; it is set down where it rides on, and finishes.
TEST_F(AutopilotRace, ABikeFallenPastTheFirstCheckpointWithItsPathBackTakenRidesOnAndFinishes) {
  const int blockers = 14;
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i <= blockers; i++) lineup[i] = LINEUP_AUTOPILOT;
  sim_tick = 5;
  session_start(lineup, 0, 0, 0, 1, 0);
  RiderRecord *a = riders[0];
  // The others stand aside, out of the race, until they lie in its way.
  auto park = [](RiderRecord *rider) {
    rider->finished = 1;
    bike_disable_bodies(rider);
  };
  for (int i = 1; i <= blockers; i++) {
    riders[i]->personality = 0;
    park(riders[i]);
  }
  while (a->gates_passed < 1 && sim_tick < race_start_tick + 60 * 128) race_step();
  ASSERT_EQ(a->gates_passed, 1) << "never reached the first checkpoint";
  for (int step = 0; step < 32; step++) race_step();
  ASSERT_EQ(a->gates_passed, 1);
  dBodyID chassis = bike_get_chassis_body(a);
  const dReal *c = dBodyGetPosition(chassis);
  float fell[2] = {(float)c[0], (float)c[2]};
  lay_down(a, fell[0], fell[1]);

  // The gate's wait is the path's first point and those within a foot of it;
  // a fallen bike lies within 14 ft of every other point back from where the
  // robot fell, none nearer the wait than 16 ft nor nearer the robot than 9.
  const LinePoint *pts = vorl_array_items<LinePoint>(&a->autopilot_path);
  const LinePoint wait = pts[0];
  auto gap = [](float x, float z, const LinePoint &p) { return hypot(p.x - x, p.z - z); };
  std::vector<std::pair<float, float>> spots;
  for (int k = nearest_path_point(a); k >= 0; k--) {
    const LinePoint &q = pts[k];
    double from_wait = gap(wait.x, wait.z, q);
    if (from_wait <= 1.2 || gap(fell[0], fell[1], q) < 9) continue;
    bool covered = false;
    for (const auto &s : spots) covered = covered || gap(s.first, s.second, q) < 13;
    if (covered) continue;
    float reach = (float)fmax(from_wait, 16.2) / (float)from_wait;
    spots.push_back({wait.x + (q.x - wait.x) * reach, wait.z + (q.z - wait.z) * reach});
  }
  ASSERT_LE((int)spots.size(), blockers) << "too few bikes to lie on the path back";
  for (size_t i = 0; i < spots.size(); i++) {
    RiderRecord *b = riders[i + 1];
    b->finished = 0;
    bike_enable_bodies(b);
    lay_down(b, spots[i].first, spots[i].second);
    const dReal *p = dBodyGetPosition(bike_get_chassis_body(b));
    bike_translate(b, spots[i].first - (float)p[0], 0, spots[i].second - (float)p[2]);
  }
  SetDownWatch watch(a);
  int fallen = sim_tick;
  for (; sim_tick < fallen + 10 * 128; race_step()) watch.step();
  for (size_t i = 0; i < spots.size(); i++) park(riders[i + 1]);
  for (; !crossed_the_line(a) && sim_tick < fallen + 200 * 128; race_step()) watch.step();
  EXPECT_TRUE(crossed_the_line(a)) << "never finished, set down " << watch.set_downs << " times";
  EXPECT_LE(watch.set_downs, 3);
  EXPECT_TRUE(no_gate_missed(a));
}

// However slowly its line runs behind where it fell, from the gate's crawl of
// under two feet a second to just short of riding pace, a fallen bike is
// never set down on it: it is moved on along its line to where it can ride,
// short of the next gate, rides on and finishes. At riding pace it is set
// down where it fell.
struct SlowLineCase {
  const char *name;
  float speed;  // ft/s of the line everywhere behind where the bike fell
};

void PrintTo(const SlowLineCase &c, std::ostream *out) { *out << c.name; }

class SlowLineBehind : public AutopilotRace, public ::testing::WithParamInterface<SlowLineCase> {};

TEST_P(SlowLineBehind, TheBikeIsSetDownOnlyWhereItRidesOn) {
  // On a straight at speed, a second or two short of the next gate.
  RiderRecord *a = ride_alone(10);
  dBodyID chassis = bike_get_chassis_body(a);
  const dReal *c = dBodyGetPosition(chassis);
  float fell[2] = {(float)c[0], (float)c[2]};
  lay_down(a, fell[0], fell[1]);
  int fell_at = nearest_path_point(a);
  LinePoint *pts = vorl_array_items<LinePoint>(&a->autopilot_path);
  for (int k = 0; k <= fell_at; k++) pts[k].speed = GetParam().speed;
  SetDownWatch watch(a);
  int stood = -1;
  for (int step = 0; step < 10 * 128 && stood < 0; step++) {
    race_step();
    watch.step();
    if (fabsf(bike_lean_angle(chassis)) < 0.3f) stood = nearest_path_point(a);
  }
  ASSERT_GE(stood, 0) << "never stood up";
  EXPECT_EQ(watch.set_downs, 1);
  const dReal *q = dBodyGetPosition(chassis);
  if (GetParam().speed < kRidingPace) {
    EXPECT_GT(stood, fell_at) << "set down behind where it fell";
  } else {
    EXPECT_LT(hypot(q[0] - fell[0], q[2] - fell[1]), 15) << "set down where it fell";
  }
  for (int step = 0; step < kStepLimit && !crossed_the_line(a); step++) {
    race_step();
    watch.step();
  }
  EXPECT_TRUE(crossed_the_line(a));
  EXPECT_EQ(watch.set_downs, 1) << "fell again";
  EXPECT_TRUE(no_gate_missed(a));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SlowLineBehind,
                         ::testing::Values(SlowLineCase{"GateCrawl", 0.6f}, SlowLineCase{"OneFootASecond", 1},
                                           SlowLineCase{"GateCrawlTop", 1.5f}, SlowLineCase{"WalkingPace", 5},
                                           SlowLineCase{"JustShortOfRidingPace", 14.9f}, SlowLineCase{"RidingPace", 15},
                                           SlowLineCase{"RacingPace", 40}),
                         [](const ::testing::TestParamInfo<SlowLineCase> &info) {
                           return std::string(info.param.name);
                         });

// A bike knocked over again where it was just set down, before it has ridden
// on, made no progress there: set down on the same spot each time, with a
// fresh cursor each time, it would never leave. It is moved on along its line,
// each time to a free spot where it rides on, and finishes without a gate
// missed.
TEST_F(AutopilotRace, ABikeKnockedOverWhereItWasSetDownIsMovedOnAlongItsLine) {
  RiderRecord *a = ride_alone(10);
  dBodyID chassis = bike_get_chassis_body(a);
  SetDownWatch watch(a);
  for (int fall = 0; fall < 3; fall++) {
    // Held on its side there: a bike left lying is often righted by its
    // rider's own recovery.
    const dReal *c = dBodyGetPosition(chassis);
    float x = (float)c[0], z = (float)c[2];
    for (int step = 0; step < 10 * 128 && watch.set_downs == fall; step++) {
      lay_down(a, x, z);
      watch.moved_by_hand();
      race_step();
      watch.step();
    }
    ASSERT_EQ(watch.set_downs, fall + 1) << "never stood up after fall " << fall;
    if (fall > 0) {
      EXPECT_GE(hypot(watch.spot[0] - watch.before[0], watch.spot[1] - watch.before[1]), 15)
          << "set down on the same spot after fall " << fall;
      EXPECT_GT(watch.spot_point, watch.before_point) << "moved back after fall " << fall;
    }
    watch.before[0] = watch.spot[0];
    watch.before[1] = watch.spot[1];
    watch.before_point = watch.spot_point;
  }
  for (int step = 0; step < kStepLimit && !crossed_the_line(a); step++) {
    race_step();
    watch.step();
  }
  EXPECT_TRUE(crossed_the_line(a));
  EXPECT_EQ(watch.set_downs, 3);
  EXPECT_TRUE(no_gate_missed(a));
}

// A bike caught upright off its line (beached on a dropped start gate or on
// another bike, its front wheel against an edge) stood there with the
// throttle cut or its wheel spinning, and the stuck checks' pull never freed
// it: riders waited at the start for minutes. Held fast off its path, it is
// set down standing on its path within seconds, not left there.
TEST_F(AutopilotRace, ABikeCaughtStandingOffItsPathIsSetDownOnIt) {
  RiderRecord *a = ride_alone(25);
  dBodyID chassis = bike_get_chassis_body(a);
  const dReal *p = dBodyGetPosition(chassis), *v = dBodyGetLinearVel(chassis);
  double speed = hypot(v[0], v[2]);
  ASSERT_GT(speed, 20) << "racing when it is caught";
  // Thirty feet to the side of where it rides, facing the way it went.
  float x = (float)(p[0] + 30 * v[2] / speed), z = (float)(p[2] - 30 * v[0] / speed);
  float yaw = atan2f((float)-v[0], (float)-v[2]);
  auto hold = [&]() {
    bike_rest_pose(a);
    bike_rotate_about_origin(a, 0, 1, 0, yaw);
    bike_translate(a, x, terrain_height_at(terrain, x, z) + 1.5f, z);
  };
  hold();
  int caught = sim_tick, freed = -1;
  while (sim_tick < caught + 18 * 128 && freed < 0) {
    race_step();
    const dReal *q = dBodyGetPosition(chassis);
    if (hypot(q[0] - x, q[2] - z) > 10) {
      freed = sim_tick;
    } else {
      hold();
    }
  }
  ASSERT_GE(freed, 0) << "left caught off its path";
  EXPECT_LT(freed - caught, 13 * 128) << "left until the stuck checks";
  EXPECT_LT(fabsf(bike_lean_angle(chassis)), 0.3f) << "standing";
  EXPECT_LT(gap_to_path(a), 8) << "set down on its path";
}

// A bike run wide of a bend, or thrown off its line by a knock, finds its
// path still within the cursor's 60 ft reach and its pursuit point as far
// off to the side, so it rode on at racing speed along the outside of its
// line, round every bend after, for a lap and more. Moved 40 ft off either
// side of its line at speed, it turns back to its line within seconds.
struct WideCase {
  const char *name;
  float side;  // +1: to the right of where it rides
};

void PrintTo(const WideCase &c, std::ostream *out) { *out << c.name; }

class RunWide : public AutopilotRace, public ::testing::WithParamInterface<WideCase> {};

TEST_P(RunWide, ABikeFarOffItsLineTurnsBackToIt) {
  RiderRecord *a = ride_alone(25);
  dBodyID chassis = bike_get_chassis_body(a);
  const dReal *v = dBodyGetLinearVel(chassis);
  double speed = hypot(v[0], v[2]);
  ASSERT_GT(speed, 20) << "racing when it is moved";
  float side = GetParam().side * 40;
  bike_translate(a, (float)(-side * v[2] / speed), 0, (float)(side * v[0] / speed));
  ASSERT_GT(gap_to_path(a), 30);
  int moved = sim_tick, back = -1, wide_steps = 0;
  while (sim_tick < moved + 30 * 128) {
    race_step();
    double off = gap_to_path(a);
    if (off > 30) wide_steps++;
    if (back < 0 && off < 6) back = sim_tick;
  }
  ASSERT_GE(back, 0) << "never back on its line";
  EXPECT_LT(back - moved, 10 * 128) << "back on its line only after " << (back - moved) * SIM_DT << " s";
  EXPECT_LT(wide_steps, 5 * 128) << wide_steps * SIM_DT << " s wide of its line";
}

INSTANTIATE_TEST_SUITE_P(Sides, RunWide, ::testing::Values(WideCase{"ToTheLeft", -1}, WideCase{"ToTheRight", 1}),
                         [](const ::testing::TestParamInfo<WideCase> &info) { return std::string(info.param.name); });

// Forty riders leave the gate in a crowd, and some fall in it. One knocked
// over there was once set down at the first clear point of its path, which
// in that crowd was the wait at the gate: behind the fallen gate it was
// knocked over again every few seconds for the rest of the race. On every
// shipped track no rider that has left the gate is ever put back behind it,
// whether or not it has passed a checkpoint (a robot that had passed none
// was set down behind the gates after every fall), and within 45 s of the
// drop every one has passed the first checkpoint, the crowd's fallers too
// (the last took 34 s).
TEST_F(AutopilotRace, NoRiderIsSetDownBehindTheStartingGate) {
  for (const std::string &track : shipped_tracks()) {
    SCOPED_TRACE(track);
    choose_track(track);
    const int count = 40;
    int lineup[MAX_RIDERS] = {};
    for (int i = 0; i < count; i++) lineup[i] = LINEUP_AUTOPILOT;
    sim_tick = 9;
    session_start(lineup, 0, 0, 0, 1, 0);
    ASSERT_GT(start_gate_count, 0);
    // The gates stand in a line, all facing one way.
    float yaw = start_gate_angle[0];
    float ahead[2] = {-sinf(yaw), -cosf(yaw)};
    auto past_the_gates = [&](const RiderRecord *rider) {
      const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider));
      return (float)((p[0] - start_gate_pos[0][0]) * ahead[0] + (p[2] - start_gate_pos[0][2]) * ahead[1]);
    };
    int left[MAX_RIDERS] = {};
    bool put_back = false;
    int through = 0;  // riders past the first checkpoint
    while (sim_tick < race_start_tick + 45 * 128 && !put_back && through < count) {
      race_step();
      if (sim_tick < race_start_tick) continue;
      through = 0;
      for (int i = 0; i < count && !put_back; i++) {
        through += riders[i]->gates_passed >= 1;
        float past = past_the_gates(riders[i]);
        if (past > 1) left[i] = 1;
        if (!left[i] || past >= -1) continue;
        ADD_FAILURE() << "rider " << i << " (" << riders[i]->gates_passed
                      << " checkpoints passed) put back behind the gates " << (sim_tick - race_start_tick) * SIM_DT
                      << " s after the drop";
        put_back = true;
      }
    }
    for (int i = 0; i < count && !put_back; i++) {
      EXPECT_GE(riders[i]->gates_passed, 1) << "rider " << i << " passed no checkpoint in 45 s";
    }
  }
}

// The long runs below are labelled "long": CI runs them in the release
// build only.
class AutopilotRaceTwiceLong : public AutopilotRace {};

TEST_F(AutopilotRaceTwiceLong, TwentyRidersFinishThreeLapsTheSameWayTwice) {
  const int count = 20;
  RaceOutcome first = run(7, count, 3);
  expect_sound_race(first, count, 3);

  RaceOutcome second = run(7, count, 3);
  EXPECT_EQ(first.results, second.results);
  EXPECT_EQ(first.winner_time, second.winner_time);
}

struct FieldCase {
  std::string track;
  int riders;
  int laps;
  uint32_t seed;
};

void PrintTo(const FieldCase &c, std::ostream *out) {
  *out << c.track << ", " << c.riders << " riders, " << c.laps << " laps, seed " << c.seed;
}

// Every shipped track and every track of the tests' own, every field size
// on it with the same run of seeds, taken in order.
std::vector<FieldCase> field_cases(void) {
  const struct { int riders, laps; } fields[] = {{8, 2}, {20, 3}, {40, 3}};
  const uint32_t seeds = 12;
  std::vector<std::string> tracks = shipped_tracks();
  for (const std::string &track : test_tracks()) tracks.push_back(track);
  std::vector<FieldCase> cases;
  for (const std::string &track : tracks) {
    for (const auto &field : fields) {
      for (uint32_t seed = 1; seed <= seeds; seed++) cases.push_back({track, field.riders, field.laps, seed});
    }
  }
  return cases;
}

class AutopilotRaceLong : public AutopilotRace, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(AutopilotRaceLong, EveryRiderFinishes) {
  const FieldCase &c = GetParam();
  choose_track(c.track);
  RaceOutcome race = run(c.seed, c.riders, c.laps);
  // The figures the table is judged by, for the log.
  float laps = (float)(race.laps_ridden > 0 ? race.laps_ridden : 1);
  printf(
      "%s %d riders seed %u: winner pace %.3f and field pace %.3f of the best learned lap, slowest %.3f of the "
      "winner, %d lapped, "
      "%.3f crashes a rider a lap, %.3f of them landing\n",
      c.track.c_str(), c.riders, c.seed,
      race.best_learned_lap > 0 ? race.winner_average_lap / race.best_learned_lap : 0,
      race.best_learned_lap > 0 ? race.field_average_lap / race.best_learned_lap : 0, race.slowest_ratio, race.lapped,
      (float)race.crashes / laps, (float)race.landing_crashes / laps);
  expect_sound_race(race, c.riders, c.laps);
}

INSTANTIATE_TEST_SUITE_P(Fields, AutopilotRaceLong, ::testing::ValuesIn(field_cases()),
                         [](const ::testing::TestParamInfo<FieldCase> &info) {
                           return info.param.track + std::to_string(info.param.riders) + "Riders" +
                                  std::to_string(info.param.laps) + "LapsSeed" + std::to_string(info.param.seed);
                         });

}  // namespace
