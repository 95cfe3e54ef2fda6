// The field's edge holds every bike on every shipped track: from the lap
// where it runs nearest the edge, from all round the field at every speed up
// to the quickest bike's top speed, straight at the edge and glancing, and a
// bike stopped against the edge rides away from it again.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/bike_definition.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/vec.h"
#include "terrain/terrain.h"
#include "tests/common/test_terrain.h"
#include "tests/terrain/shipped_tracks.h"
#include "tools/dvdata/track_desc.h"

namespace {

// The fastest a stock bike goes on the flat: its top gear at its top rpm,
// with the stock sprockets, on the rear tyre's rolling radius.
struct FastestBike {
  const char *model;
  float top_speed;  // ft/s
};

FastestBike fastest_bike(void) {
  FastestBike best = {bike_models[0], 0};
  for (const char *model : bike_models) {
    RiderRecord *bike = bike_create(model, 0, "7", nullptr, nullptr, nullptr, nullptr);
    if (!bike) continue;
    const BikeDefinition &d = bike->def;
    float ratio = 0;
    for (float r : d.gear_ratios)
      if (r > 0) ratio = r;
    float radius = bike->rear.ring_radius + bike->rear.tube_radius;
    float top = d.top_rpm / (float)RPM_PER_RADIAN_PER_SECOND / (d.primary_reduction * ratio * bike->final_drive) *
                radius;
    if (ratio > 0 && top > best.top_speed) best = {model, top};
    bike_free(bike);
  }
  return best;
}

// A bike of the quickest class alone on a shipped track, at full throttle,
// its bars held toward a heading.
class FieldEdgeRide : public ShippedTracks {
 protected:
  void TearDown() override {
    if (bike_) bike_free(bike_);
    physics_world_destroy();
    terrain_free(terrain);
    shape_cache_reset_for_tests();
    ShippedTracks::TearDown();
  }

  void load(const TrackDesc &desc) {
    ASSERT_EQ(terrain_load(terrain, (std::string("@") + desc.folder).c_str(), 1), 1);
    physics_world_create();
    sim_tick = race_start_tick = 0;
    extent_ = terrain->extent;
  }

  // A new bike standing at (x, z), facing along the unit heading, settled
  // on its wheels and then, when speed is above 0, already riding that way:
  // every body moving at the speed, the wheels rolling and the engine
  // turning with them.
  void set_off(const char *model, float x, float z, const float heading[2], float speed) {
    if (bike_) bike_free(bike_);
    physics_world_destroy();
    physics_world_create();
    heading_[0] = heading[0], heading_[1] = heading[1];
    bike_ = bike_create(model, 0, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bike_, nullptr);
    bike_stand_on_ground(bike_, x, terrain_height_at(terrain, x, z), z, atan2f(-heading_[0], -heading_[1]));
    bike_set_auto_dab(bike_, 1);
    bike_set_auto_shift(bike_, 1);
    bike_set_stop_wheelies(bike_, 3);
    // Settled on its wheels, braked so that it stays where it was stood.
    bike_set_front_brake(bike_, 1);
    bike_set_rear_brake(bike_, 1);
    for (int s = 0; s < 128; s++) step();
    bike_set_front_brake(bike_, 0);
    bike_set_rear_brake(bike_, 0);
    if (speed > 0) {
      for (dBodyID body : bike_->bodies) dBodySetLinearVel(body, speed * heading_[0], 0, speed * heading_[1]);
      for (float *ring : bike_->rider_velocity_ring) {
        ring[0] = speed * heading_[0];
        ring[1] = 0;
        ring[2] = speed * heading_[1];
      }
      WheelState *wheels[2] = {&bike_->front, &bike_->rear};
      for (WheelState *wheel : wheels) {
        float spin = speed / (wheel->ring_radius + wheel->tube_radius);
        dBodySetAngularVel(wheel->body, spin * heading_[1], 0, -spin * heading_[0]);
      }
      float reduction = bike_->def.primary_reduction * bike_->def.gear_ratios[bike_->gear] * bike_->final_drive;
      bike_->engine_speed = fminf(reduction * (float)dJointGetHingeAngleRate(bike_->joints[JOINT_REAR_AXLE]),
                                  bike_->def.top_rpm / (float)RPM_PER_RADIAN_PER_SECOND);
    }
    bike_set_clutch(bike_, 1);
    bike_set_throttle(bike_, 1);
  }

  void step(void) {
    const dReal *r = dBodyGetRotation(bike_->bodies[BODY_CHASSIS]);
    float fx = -(float)r[2], fz = -(float)r[10];
    float off = atan2f(fz * heading_[0] - fx * heading_[1], fx * heading_[0] + fz * heading_[1]);
    if (!held_steering_)
      bike_set_steer(bike_, fmaxf(-1, fminf(1, 2 * off)));
    else if (fabsf(off) > kHeldSteeringAngle)
      bike_set_steer(bike_, off > 0 ? 1 : -1);
    else
      bike_set_steer(bike_, fmaxf(-kHeldSteeringTrim, fminf(kHeldSteeringTrim, off)));
    bike_collide_terrain(bike_);
    dWorldStep(physics_world, SIM_DT);
    dJointGroupEmpty(contact_group);
    bike_physics_step(bike_, 1);
    sim_tick++;
  }

  // How far inside the field the body of the bike nearest its edge lies
  // (below 0: past it).
  float inside_by(void) const {
    float nearest = 1e30f;
    for (dBodyID body : bike_->bodies) {
      const dReal *p = dBodyGetPosition(body);
      float x = (float)p[0], z = (float)p[2];
      nearest = fminf(nearest, fminf(fminf(x, extent_ - x), fminf(z, extent_ - z)));
    }
    return nearest;
  }

  float chassis_speed(void) const {
    const dReal *v = dBodyGetLinearVel(bike_->bodies[BODY_CHASSIS]);
    return (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }

  float chassis_edge_distance(void) const {
    const dReal *c = dBodyGetPosition(bike_->bodies[BODY_CHASSIS]);
    float x = (float)c[0], z = (float)c[2];
    return fminf(fminf(x, extent_ - x), fminf(z, extent_ - z));
  }

  // Steering as a player holds the keys: full bars until the bike faces
  // within this many radians of its heading, then only a trim.
  static constexpr float kHeldSteeringAngle = 0.5f, kHeldSteeringTrim = 0.3f;
  bool held_steering_ = false;
  RiderRecord *bike_ = nullptr;
  float heading_[2] = {0, 0};
  float extent_ = 0;
};

// Where a run at the field's edge sets off from the lap, and which way.
enum EdgeStart {
  // The point of the centre line nearest the field's edge, straight at it:
  // the shortest way off the field.
  EDGE_NEAREST,
  // The point whose heading, held straight on, meets the edge soonest,
  // along that heading: a rider who runs wide at a corner near the edge,
  // over its berm.
  EDGE_RUN_WIDE,
};

// A run at the field's edge from the lap: a shipped track, where it sets
// off and the speed the bike sets off at (ft/s).
struct EdgeRun {
  size_t track;
  EdgeStart start;
  float speed;
};

void PrintTo(const EdgeRun &run, std::ostream *out) {
  *out << track_descs()[run.track]->folder << (run.start == EDGE_NEAREST ? " nearest the edge" : " running wide")
       << " from " << run.speed << " ft/s";
}

// The start of a run: a point of the centre line and the unit heading from
// it, with how far that heading runs before it leaves the field.
struct EdgeWay {
  TrackPoint from;
  float out[2];
  float runway;
};

// How far the field reaches from p along the unit heading (dx, dz).
float runway_from(const TrackPoint &p, float dx, float dz, float extent) {
  float run = 1e30f;
  if (dx < 0) run = fminf(run, p.x / -dx);
  if (dx > 0) run = fminf(run, (extent - p.x) / dx);
  if (dz < 0) run = fminf(run, p.z / -dz);
  if (dz > 0) run = fminf(run, (extent - p.z) / dz);
  return run;
}

EdgeWay edge_way(const std::vector<TrackPoint> &line, EdgeStart start, float extent) {
  EdgeWay best = {{0, 0}, {0, 0}, 1e30f};
  size_t n = line.size();
  for (size_t i = 0; i < n; i++) {
    const TrackPoint &p = line[i];
    if (start == EDGE_NEAREST) {
      const float outward[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const float *o : outward) {
        float run = runway_from(p, o[0], o[1], extent);
        if (run < best.runway) best = {p, {o[0], o[1]}, run};
      }
    } else {
      const TrackPoint &a = line[(i + n - 1) % n], &b = line[(i + 1) % n];
      float dx = b.x - a.x, dz = b.z - a.z, l = hypotf(dx, dz);
      if (l <= 0) continue;
      float run = runway_from(p, dx / l, dz / l, extent);
      if (run < best.runway) best = {p, {dx / l, dz / l}, run};
    }
  }
  return best;
}

class FieldEdge : public FieldEdgeRide, public ::testing::WithParamInterface<EdgeRun> {};

// The quickest class of bike, at full throttle from the point of the lap
// nearest the field's edge straight at the edge, rolling off the line, at a
// corner's speed and faster, and from a corner near the edge running wide
// over its berm at racing speed, rides into the run-off and stays on the
// field.
TEST_P(FieldEdge, StaysOnTheField) {
  const TrackDesc &desc = *track_descs()[GetParam().track];
  load(desc);
  const int run_off = terrain->tile_count - 1;
  const EdgeWay way = edge_way(track_centre_line(desc), GetParam().start, extent_);
  printf("%s: from (%.1f, %.1f) the field's edge lies %.1f ft on along (%.2f, %.2f)\n", desc.folder, way.from.x,
         way.from.z, way.runway, way.out[0], way.out[1]);
  set_off("crf450(2013)", way.from.x, way.from.z, way.out, GetParam().speed);
  bool in_run_off = false;
  float nearest = extent_;
  for (int s = 0; s < 20 * 128; s++) {
    step();
    ASSERT_GE(inside_by(), 0) << (float)s / 128 << " s into the run";
    nearest = fminf(nearest, chassis_edge_distance());
    const dReal *c = dBodyGetPosition(bike_->bodies[BODY_CHASSIS]);
    in_run_off |= terrain_ground_type_at(terrain, (float)c[0], (float)c[2]) == run_off;
  }
  printf("%s %s from %.0f ft/s: came no nearer the edge than %.1f ft\n", desc.folder,
         GetParam().start == EDGE_NEAREST ? "nearest the edge" : "running wide", GetParam().speed, nearest);
  EXPECT_TRUE(in_run_off) << "never reached the run-off";
}

std::vector<EdgeRun> edge_runs(void) {
  std::vector<EdgeRun> runs;
  for (size_t t = 0; t < track_descs().size(); t++) {
    for (float speed : {15.0f, 25.0f, 45.0f, 60.0f, 75.0f}) runs.push_back({t, EDGE_NEAREST, speed});
    for (float speed : {45.0f, 60.0f}) runs.push_back({t, EDGE_RUN_WIDE, speed});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(ShippedTracks, FieldEdge, ::testing::ValuesIn(edge_runs()));

// The field's four sides, by their outward direction, and its corners.
enum FieldSide { SIDE_WEST, SIDE_EAST, SIDE_NORTH, SIDE_SOUTH, SIDE_CORNERS, SIDE_COUNT };
const char *const kSideNames[SIDE_COUNT] = {"low x", "high x", "low z", "high z", "corners"};

struct EdgeSweep {
  size_t track;
  FieldSide side;
};

void PrintTo(const EdgeSweep &sweep, std::ostream *out) {
  *out << track_descs()[sweep.track]->folder << " " << kSideNames[sweep.side];
}

// A run of the sweep: where it sets off and which way.
struct SweepStart {
  float x, z;
  float heading[2];
};

// The sweep sets off this far inside the field: far enough to reach any
// speed's full throttle before the run-off, near enough that no lap's
// fences stand between.
const float kSweepInset = 120;
const int kSweepPointsPerSide = 9;
// Off the side's outward direction, degrees: straight at it, at 45 and
// glancing, turned either way from one point to the next.
const float kSweepAngles[] = {0, 45, 75};

std::vector<SweepStart> sweep_starts(FieldSide side, float extent) {
  std::vector<SweepStart> starts;
  if (side == SIDE_CORNERS) {
    const float in = kSweepInset, far = extent - kSweepInset;
    const float corners[4][2] = {{in, in}, {far, in}, {in, far}, {far, far}};
    for (const float *c : corners) {
      float dx = c[0] < extent / 2 ? -1 : 1, dz = c[1] < extent / 2 ? -1 : 1;
      starts.push_back({c[0], c[1], {dx * (float)M_SQRT1_2, dz * (float)M_SQRT1_2}});
    }
    return starts;
  }
  const int axis = side == SIDE_WEST || side == SIDE_EAST ? 0 : 2;
  const float outward = side == SIDE_WEST || side == SIDE_NORTH ? -1 : 1;
  const float across = outward < 0 ? kSweepInset : extent - kSweepInset;
  for (int k = 1; k <= kSweepPointsPerSide; k++) {
    float along = extent * (float)k / (kSweepPointsPerSide + 1);
    for (float angle : kSweepAngles) {
      float a = (float)(angle * PI / 180) * (k % 2 ? 1 : -1);
      float out[2] = {0, 0}, side_way[2] = {0, 0};
      out[axis == 0 ? 0 : 1] = outward;
      side_way[axis == 0 ? 1 : 0] = 1;
      SweepStart s;
      s.x = axis == 0 ? across : along;
      s.z = axis == 0 ? along : across;
      s.heading[0] = cosf(a) * out[0] + sinf(a) * side_way[0];
      s.heading[1] = cosf(a) * out[1] + sinf(a) * side_way[1];
      starts.push_back(s);
    }
  }
  return starts;
}

// Speeds the sweep sets off at, as shares of the quickest bike's top speed.
const float kSweepSpeeds[] = {0, 0.25f, 0.5f, 0.75f, 1};
// Long enough to cross the inset from a standstill and come to rest.
const int kSweepSteps = 10 * 128;

class FieldEdgeSweep : public FieldEdgeRide, public ::testing::WithParamInterface<EdgeSweep> {};

// The quickest bike, at full throttle from all round the field, on every
// speed up to its top speed: no body of the bike or rider ever leaves the
// field.
TEST_P(FieldEdgeSweep, NoBodyLeavesTheField) {
  const TrackDesc &desc = *track_descs()[GetParam().track];
  load(desc);
  const FastestBike fastest = fastest_bike();
  int runs = 0, left = 0;
  float nearest = 1e30f;
  for (const SweepStart &start : sweep_starts(GetParam().side, extent_)) {
    for (float share : kSweepSpeeds) {
      float speed = share * fastest.top_speed;
      set_off(fastest.model, start.x, start.z, start.heading, speed);
      float run_nearest = 1e30f;
      for (int s = 0; s < kSweepSteps; s++) {
        step();
        run_nearest = fminf(run_nearest, inside_by());
      }
      runs++;
      nearest = fminf(nearest, run_nearest);
      if (run_nearest < 0) {
        left++;
        ADD_FAILURE() << "from (" << start.x << ", " << start.z << ") heading (" << start.heading[0] << ", "
                      << start.heading[1] << ") at " << speed << " ft/s a body went " << -run_nearest
                      << " ft past the edge";
      }
    }
  }
  printf("%s %s: %s at up to %.1f ft/s, %d runs, %d left the field, nearest any body came to the edge %.2f ft\n",
         desc.folder, kSideNames[GetParam().side], fastest.model, fastest.top_speed, runs, left, nearest);
}

std::vector<EdgeSweep> edge_sweeps(void) {
  std::vector<EdgeSweep> sweeps;
  for (size_t t = 0; t < track_descs().size(); t++)
    for (int side = 0; side < SIDE_COUNT; side++) sweeps.push_back({t, (FieldSide)side});
  return sweeps;
}

INSTANTIATE_TEST_SUITE_P(ShippedTracks, FieldEdgeSweep, ::testing::ValuesIn(edge_sweeps()));

// A bike stopped against the edge: the side, and the angle (degrees) off
// straight at it that the bike rode in at.
struct EdgeStop {
  size_t track;
  FieldSide side;
  float angle;
};

void PrintTo(const EdgeStop &stop, std::ostream *out) {
  *out << track_descs()[stop.track]->folder << " " << kSideNames[stop.side] << " at " << stop.angle << " degrees";
}

class FieldEdgeStop : public FieldEdgeRide, public ::testing::WithParamInterface<EdgeStop> {};

// Stood with its front tyre this far short of the edge (a bike stands
// with its origin at the tyre's leading edge).
const float kStandOff = 0.5f;
// Against the edge: a body this near it (a wheel's centre lies its radius
// in from its tyre).
const float kAgainstTheEdge = 2;
// At rest: slower than this (ft/s) for a second.
const float kRestSpeed = 0.5f;
const int kRestSteps = 128;
// Ridden away: three bike lengths out, clear of the wall, within the time.
const float kRiddenAway = 20;
const int kRideAwaySteps = 30 * 128;

// A bike stood against the edge, straight at it or at an angle, and at
// rest there; then at full throttle with the bars held toward the middle of
// the field it rides away from the edge.
TEST_P(FieldEdgeStop, RidesAwayFromTheEdge) {
  const EdgeStop &stop = GetParam();
  load(*track_descs()[stop.track]);
  const int across = stop.side == SIDE_WEST || stop.side == SIDE_EAST ? 0 : 1;
  const float outward = stop.side == SIDE_WEST || stop.side == SIDE_NORTH ? -1 : 1;
  const float a = (float)(stop.angle * PI / 180);
  float heading[2], at[2] = {extent_ / 2, extent_ / 2};
  heading[across] = outward * cosf(a);
  heading[1 - across] = sinf(a);
  at[across] = outward < 0 ? kStandOff : extent_ - kStandOff;
  set_off("crf450(2013)", at[0], at[1], heading, 0);
  bike_set_throttle(bike_, 0);
  bike_set_front_brake(bike_, 1);
  bike_set_rear_brake(bike_, 1);
  int still = 0;
  for (int s = 0; s < 10 * 128 && still < kRestSteps; s++) {
    step();
    still = chassis_speed() < kRestSpeed ? still + 1 : 0;
  }
  ASSERT_EQ(still, kRestSteps) << "never came to rest";
  ASSERT_LE(inside_by(), kAgainstTheEdge) << "came to rest clear of the edge";
  bike_set_front_brake(bike_, 0);
  bike_set_rear_brake(bike_, 0);
  bike_set_throttle(bike_, 1);
  held_steering_ = true;
  float away = chassis_edge_distance();
  int s = 0;
  for (; s < kRideAwaySteps && away < kRiddenAway; s++) {
    const dReal *c = dBodyGetPosition(bike_->bodies[BODY_CHASSIS]);
    float dx = extent_ / 2 - (float)c[0], dz = extent_ / 2 - (float)c[2], l = hypotf(dx, dz);
    heading_[0] = dx / l, heading_[1] = dz / l;
    step();
    ASSERT_GE(inside_by(), 0) << (float)s / 128 << " s into riding away";
    away = chassis_edge_distance();
  }
  printf("rode %.1f ft from the edge in %.1f s\n", away, (float)s / 128);
  EXPECT_GE(away, kRiddenAway);
}

std::vector<EdgeStop> edge_stops(void) {
  std::vector<EdgeStop> stops;
  for (size_t t = 0; t < track_descs().size(); t++) {
    int side = 0;
    for (float angle : {0, 10, 20, 30, 45, 60, -20, -45}) stops.push_back({t, (FieldSide)(side++ % 4), angle});
  }
  return stops;
}

INSTANTIATE_TEST_SUITE_P(ShippedTracks, FieldEdgeStop, ::testing::ValuesIn(edge_stops()));

}  // namespace
