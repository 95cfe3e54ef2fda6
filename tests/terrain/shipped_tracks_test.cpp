// Every track the generator describes is in the generated data set whole:
// its terrain loads, the track list names it as its description does, it
// has a start gate for each rider of a full field and timing, and it ships
// learned lines.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bike/bike.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/vec.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"
#include "tests/common/test_terrain.h"
#include "tools/dvdata/track_desc.h"

namespace {

class ShippedTracks : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    terrain_reset_for_tests();
  }
  void TearDown() override {
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  static std::string game_file(const TrackDesc &desc, const char *name) {
    return read_file(std::string(DV_GAME_DIR) + "/" + desc.folder + "/" + name);
  }
};

TEST_F(ShippedTracks, EachIsGeneratedWholeFromItsDescription) {
  ASSERT_FALSE(track_descs().empty());
  for (const TrackDesc *desc : track_descs()) {
    SCOPED_TRACE(desc->folder);
    ASSERT_EQ(terrain_load(terrain, (std::string("@") + desc->folder).c_str(), 1), 1);
    EXPECT_EQ((int)terrain->tile_count, (int)desc->grounds.size() + 1) << "its own ground types and the run-off";
    terrain_free(terrain);

    std::string names = game_file(*desc, "desc");
    EXPECT_EQ(names.substr(0, names.find('\n')), desc->name) << "the track list's name";
    if (desc->long_name) {
      EXPECT_NE(names.find(std::string("\n") + desc->long_name + "\n"), std::string::npos);
    }

    std::string gates = game_file(*desc, "timing_gates");
    int start_gates = 0;
    for (size_t at = gates.find("startinggate:"); at != std::string::npos && at < gates.find("checkpoints:");
         at = gates.find('[', at + 1)) {
      start_gates += gates[at] == '[';
    }
    EXPECT_EQ(start_gates, desc->start_gates);
    EXPECT_NE(gates.find("normallap:"), std::string::npos);

    int rows = 0, lines = 0;
    std::string expert = game_file(*desc, "lines_expert");
    ASSERT_EQ(sscanf(expert.c_str(), "ct03 %d\n%d", &rows, &lines), 2) << "learned lines shipped";
    EXPECT_GT(rows, 1);
    EXPECT_GT(lines, 0) << "the first row holds lines";
  }
}

// A run at the field's edge: a shipped track, and the speed the bike sets
// off at (ft/s).
struct EdgeRun {
  size_t track;
  float speed;
};

void PrintTo(const EdgeRun &run, std::ostream *out) {
  *out << track_descs()[run.track]->folder << " from " << run.speed << " ft/s";
}

class FieldEdge : public ShippedTracks, public ::testing::WithParamInterface<EdgeRun> {
 protected:
  void TearDown() override {
    if (bike_) bike_free(bike_);
    physics_world_destroy();
    terrain_free(terrain);
    shape_cache_reset_for_tests();
    ShippedTracks::TearDown();
  }

  void step(void) {
    // Bars toward the edge: the run goes straight at it, not round a slope.
    const dReal *r = dBodyGetRotation(bike_->bodies[BODY_CHASSIS]);
    float fx = -(float)r[2], fz = -(float)r[10];
    float off = atan2f(fz * out_[0] - fx * out_[1], fx * out_[0] + fz * out_[1]);
    bike_set_steer(bike_, fmaxf(-1, fminf(1, 2 * off)));
    bike_collide_terrain(bike_);
    dWorldStep(physics_world, SIM_DT);
    dJointGroupEmpty(contact_group);
    bike_physics_step(bike_, 1);
    sim_tick++;
  }

  // Every body of the bike, the rider's too, over the field.
  bool on_the_field(void) const {
    for (dBodyID body : bike_->bodies) {
      const dReal *p = dBodyGetPosition(body);
      if (!(p[0] >= 0 && p[0] <= terrain->extent && p[2] >= 0 && p[2] <= terrain->extent)) return false;
    }
    return true;
  }

  RiderRecord *bike_ = nullptr;
  float out_[2] = {0, 0};  // toward the nearest edge
};

// The quickest class of bike, at full throttle from the point of the lap
// nearest the field's edge straight at the edge, rolling off the line and at
// a corner's speed, rides into the run-off and stays on the field. (From a
// standstill on thornback the bike faces the outside of the last turn's
// berm and crawls up it for longer than the run lasts.)
TEST_P(FieldEdge, StaysOnTheField) {
  const TrackDesc &desc = *track_descs()[GetParam().track];
  ASSERT_EQ(terrain_load(terrain, (std::string("@") + desc.folder).c_str(), 1), 1);
  const int run_off = terrain->tile_count - 1;
  physics_world_create();
  sim_tick = race_start_tick = 0;
  const float extent = terrain->extent;
  TrackPoint from = {};
  float margin = extent;
  for (const TrackPoint &p : track_centre_line(desc)) {
    const float edge[4] = {p.x, extent - p.x, p.z, extent - p.z};
    const float outward[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int k = 0; k < 4; k++) {
      if (edge[k] < margin) {
        margin = edge[k];
        from = p;
        out_[0] = outward[k][0];
        out_[1] = outward[k][1];
      }
    }
  }
  printf("%s: the centre line comes within %.1f ft of the field's edge at (%.1f, %.1f)\n", desc.folder, margin, from.x,
         from.z);
  bike_ = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bike_, nullptr);
  bike_stand_on_ground(bike_, from.x, terrain_height_at(terrain, from.x, from.z), from.z, atan2f(-out_[0], -out_[1]));
  bike_set_auto_dab(bike_, 1);
  bike_set_auto_shift(bike_, 1);
  bike_set_stop_wheelies(bike_, 3);
  for (int s = 0; s < 128; s++) step();  // settled on its wheels
  float v = GetParam().speed;
  if (v > 0) {
    // Already riding: every body moving at the speed, the wheels rolling
    // and the engine turning with them.
    for (dBodyID body : bike_->bodies) dBodySetLinearVel(body, v * out_[0], 0, v * out_[1]);
    for (float *ring : bike_->rider_velocity_ring) {
      ring[0] = v * out_[0];
      ring[1] = 0;
      ring[2] = v * out_[1];
    }
    WheelState *wheels[2] = {&bike_->front, &bike_->rear};
    for (WheelState *wheel : wheels) {
      float spin = v / (wheel->ring_radius + wheel->tube_radius);
      dBodySetAngularVel(wheel->body, spin * out_[1], 0, -spin * out_[0]);
    }
    float reduction = bike_->def.primary_reduction * bike_->def.gear_ratios[bike_->gear] * bike_->final_drive;
    bike_->engine_speed = fminf(reduction * (float)dJointGetHingeAngleRate(bike_->joints[JOINT_REAR_AXLE]),
                                bike_->def.top_rpm / (float)RPM_PER_RADIAN_PER_SECOND);
  }
  bike_set_clutch(bike_, 1);
  bike_set_throttle(bike_, 1);
  bool in_run_off = false;
  float nearest = extent;
  for (int s = 0; s < 20 * 128; s++) {
    step();
    ASSERT_TRUE(on_the_field()) << (float)s / 128 << " s into the run";
    const dReal *c = dBodyGetPosition(bike_->bodies[BODY_CHASSIS]);
    float x = (float)c[0], z = (float)c[2];
    nearest = fminf(nearest, fminf(fminf(x, extent - x), fminf(z, extent - z)));
    in_run_off |= terrain_ground_type_at(terrain, x, z) == run_off;
  }
  printf("%s from %.0f ft/s: came no nearer the edge than %.1f ft\n", desc.folder, v, nearest);
  EXPECT_TRUE(in_run_off) << "never reached the run-off";
}

std::vector<EdgeRun> edge_runs(void) {
  std::vector<EdgeRun> runs;
  for (size_t t = 0; t < track_descs().size(); t++) {
    for (float speed : {15.0f, 25.0f, 45.0f}) runs.push_back({t, speed});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(ShippedTracks, FieldEdge, ::testing::ValuesIn(edge_runs()));

}  // namespace
