// The earth-mover in a physics world over a flat test field: its bodies,
// its blade's setting and the ground the blade works in each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bike/physics_world.h"
#include "terrain/dozer.h"
#include "terrain/terrain.h"
#include "tests/common/test_terrain.h"

namespace {

enum { GRASS = 0, DIRT = 1 };

class DozerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_world_create();
    // 128 tiles a side of 1 ft cells: the blade (tile size 2 ft) reaches
    // about two cells around its edge.
    t_ = test_terrain_make(7, 1, [](float, float) { return 10.0f; });
    int n = t_->vertices_per_side;
    t_->shading = static_cast<uint8_t *>(calloc((size_t)n * n * 3, 1));
    t_->shadows = static_cast<uint8_t *>(calloc((size_t)n * n, 1));
    t_->tile_transition[DIRT] = DIRT << 16 | DIRT << 8;
    t_->tile_count = 2;
    memset(t_->tilemap, DIRT, (size_t)128 * 128);
    t_->max_height = t_->min_height = 10;
    terrain = t_;
    d_ = dozer_create();
    ASSERT_NE(d_, nullptr);
    dozer_translate(d_, 128, 10, 128);
  }
  void TearDown() override {
    dozer_free(d_);
    physics_world_destroy();
    terrain = nullptr;
    free(t_->shading);
    free(t_->shadows);
    test_terrain_free(t_);
  }
  void step(int steps) {
    for (int i = 0; i < steps; i++) {
      dozer_update_blade(d_);
      dozer_blade_apply(d_);
      dWorldStep(physics_world, SIM_DT);
      dJointGroupEmpty(contact_group);
    }
  }
  std::vector<float> heights() {
    int n = t_->vertices_per_side;
    return std::vector<float>(t_->heights, t_->heights + (size_t)n * n);
  }
  int tiles_of(int type) {
    int count = 0;
    for (int i = 0; i < 128 * 128; i++) count += t_->tilemap[i] == type;
    return count;
  }
  // The blade set to a level at once: the setting drops to a lower target.
  void lower_blade(float level) {
    dozer_set_blade_target(d_, level);
    dozer_update_blade(d_);
    ASSERT_FLOAT_EQ(d_->blade, level);
  }
  Terrain *t_ = nullptr;
  Dozer *d_ = nullptr;
};

TEST_F(DozerTest, CreatedStandingWithItsBladeHalfRaised) {
  const dReal *c = dBodyGetPosition(dozer_chassis_body(d_));
  EXPECT_DOUBLE_EQ(c[0], 128);
  EXPECT_DOUBLE_EQ(c[1], 12);
  EXPECT_DOUBLE_EQ(c[2], 128);
  const dReal *front_left = dBodyGetPosition(d_->wheels[0]);
  const dReal *back_right = dBodyGetPosition(d_->wheels[7]);
  EXPECT_DOUBLE_EQ(front_left[0], 123);
  EXPECT_DOUBLE_EQ(front_left[2], 123);
  EXPECT_DOUBLE_EQ(back_right[0], 133);
  EXPECT_DOUBLE_EQ(back_right[2], 133);
  EXPECT_FLOAT_EQ(d_->blade, 0.5f);
  EXPECT_EQ(d_->mode, DOZER_CUT_PUSH);
  // Half raised, the blade stands clear of the ground.
  step(4);
  EXPECT_EQ(t_->deform_count, 0);
  EXPECT_EQ(tiles_of(GRASS), 0);

  dozer_reset(d_);
  EXPECT_DOUBLE_EQ(dBodyGetPosition(dozer_chassis_body(d_))[1], 2);
}

TEST_F(DozerTest, BladeRisesWithSpeedAndFollowsTheManualRate) {
  lower_blade(-0.5f);
  dozer_set_blade_target(d_, 0.5f);
  dozer_update_blade(d_);
  EXPECT_FLOAT_EQ(d_->blade, -0.5f);  // standing still: no rise
  dBodySetLinearVel(dozer_chassis_body(d_), 0, 0, -70);
  dozer_update_blade(d_);
  EXPECT_NEAR(d_->blade, -0.5f + 70 / 128.0f * 0.5f / 7 / 2, 1e-6);
  dozer_set_blade_rate(d_, 1000);
  dozer_update_blade(d_);
  EXPECT_FLOAT_EQ(d_->blade, 1);
  dozer_set_blade_rate(d_, NAN);
  dozer_set_blade_target(d_, INFINITY);
  EXPECT_FLOAT_EQ(d_->blade_rate, 1000);
  EXPECT_FLOAT_EQ(d_->blade_target, 0.5f);
}

TEST_F(DozerTest, EachModeWorksTheGroundUnderTheBlade) {
  struct Case {
    int mode;
    float blade;
    bool lowered, raised, painted;
  } cases[] = {
      {DOZER_CUT_PUSH, -0.1f, true, true, true},
      {DOZER_CUT_DROP, -0.1f, true, false, true},
      {DOZER_FILL, 0.1f, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    for (int i = 0; i < t_->vertices_per_side * t_->vertices_per_side; i++) t_->heights[i] = 10;
    memset(t_->tilemap, DIRT, (size_t)128 * 128);
    t_->deform_count = 0;
    dozer_set_mode(d_, c.mode);
    d_->blade = c.blade;
    dozer_blade_apply(d_);
    dJointGroupEmpty(contact_group);
    float low = 10, high = 10;
    for (float h : heights()) {
      low = fminf(low, h);
      high = fmaxf(high, h);
    }
    EXPECT_EQ(low < 10, c.lowered);
    EXPECT_EQ(high > 10, c.raised);
    EXPECT_EQ(tiles_of(GRASS) > 0, c.painted);
    EXPECT_EQ(t_->deform_count, 1);
    // Only ahead of the chassis, which faces -z.
    for (int z = 130; z < 257; z++) ASSERT_FLOAT_EQ(t_->heights[z * t_->vertices_per_side + 128], 10) << z;
  }
}

TEST_F(DozerTest, SmoothingFlattensASpikeUnderTheBlade) {
  dozer_set_mode(d_, DOZER_SMOOTH);
  // The blade's centre line: 7 k ft ahead of the chassis at blade 0.5.
  int z = (int)lroundf(128 - 7 / sqrtf(1.25f));
  int n = t_->vertices_per_side;
  t_->heights[z * n + 128] = 31;
  dozer_blade_apply(d_);
  dJointGroupEmpty(contact_group);
  EXPECT_NEAR(t_->heights[z * n + 128], 10 + 21 / 441.0f, 0.1f);
}

TEST_F(DozerTest, LockedTerrainIsNotCutButItsTilesArePainted) {
  t_->locked = 1;
  lower_blade(-0.3f);
  std::vector<float> before = heights();
  step(8);
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(t_->modified, 0);
  EXPECT_GT(tiles_of(GRASS), 0);
}

TEST_F(DozerTest, DrivenOnTheFieldItCutsTheGroundUnderItsBlade) {
  step(64);  // settle on the wheels
  lower_blade(-0.1f);
  const dReal *c = dBodyGetPosition(dozer_chassis_body(d_));
  double start_z = c[2];
  dozer_drive(d_, 4);  // forward, toward -z
  step(256);
  double end_z = dBodyGetPosition(dozer_chassis_body(d_))[2];
  EXPECT_LT(end_z, start_z - 2);
  for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(dBodyGetPosition(dozer_chassis_body(d_))[i]));
  // The cut runs along the way it came, up to where the blade stands now.
  int n = t_->vertices_per_side;
  for (double z = end_z - 6.5; z < start_z - 6.5; z += 1) {
    EXPECT_LT(t_->heights[(int)lround(z) * n + 128], 10) << z;
  }
  EXPECT_LT(t_->min_height, 10);
  EXPECT_GT(t_->deform_count, 0);
  EXPECT_EQ(t_->modified, 1);
  EXPECT_GT(tiles_of(GRASS), 0);
}

TEST(DozerWorldTest, NoPhysicsWorldNoDozer) { EXPECT_EQ(dozer_create(), nullptr); }

}  // namespace
