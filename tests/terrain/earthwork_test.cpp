// Dirt sliding on the height field: where it comes to rest, that none is
// lost, and that the walk always ends on the field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "terrain/earthwork.h"
#include "terrain/terrain.h"
#include "tests/common/test_terrain.h"

namespace {

// Each test shapes its own sloped field, slides dirt from a vertex and then checks both where the
// dirt lies and how much the field's summed height grew. The second check catches dirt lost or
// doubled on the way.
class EarthworkTest : public ::testing::Test {
 protected:
  // Call once, before anything else in a test: the other helpers dereference t_, and TearDown
  // frees only the field it points to last.
  void make(float slope_x, float slope_z) {
    t_ = test_terrain_make(6, 1, [=](float x, float z) { return slope_x * x + slope_z * z; });
  }
  void TearDown() override { test_terrain_free(t_); }
  int n() { return t_->vertices_per_side; }
  float &h(int x, int z) { return t_->heights[z * n() + x]; }
  // Summed in double, so that a small amount of dirt isn't rounded away among the many float
  // heights.
  double total() {
    double sum = 0;
    for (int i = 0; i < n() * n(); i++) sum += t_->heights[i];
    return sum;
  }
  Terrain *t_ = nullptr;
};

TEST_F(EarthworkTest, OnFlatGroundTheDirtStaysOnItsFirstVertex) {
  make(0, 0);
  struct Case {
    float dx, dz;
    int skip, x, z;
  } cases[] = {
      {1, 1, 0, 10, 10},
      {1, 1, 1, 10, 11},  // equal heights: the row neighbour
      {-1, -1, 1, 10, 9},
      {1, -1, 1, 10, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dz << " skip " << c.skip);
    // Clears the last case's dirt, or the total would grow by 0.4 with each case.
    for (int i = 0; i < n() * n(); i++) t_->heights[i] = 0;
    float direction[3] = {c.dx, 0, c.dz};
    terrain_slide(t_, 10, 10, direction, 0.4f, c.skip);
    EXPECT_FLOAT_EQ(h(c.x, c.z), 0.4f);
    EXPECT_NEAR(total(), 0.4, 1e-6);
  }
  EXPECT_EQ(t_->modified, 1);
  EXPECT_FLOAT_EQ(t_->max_height, 0.4f);
}

TEST_F(EarthworkTest, MoreDirtThanTheSlopeHoldsRunsOnAsARamp) {
  make(0, 0);
  float direction[3] = {1, 0, 1};
  terrain_slide(t_, 10, 10, direction, 1.2f, 0);
  // Half a cell a vertex: 0.5 at the first, then what is left on the next.
  EXPECT_FLOAT_EQ(h(10, 10), 0.5f);
  EXPECT_FLOAT_EQ(h(10, 11), 0.5f);
  EXPECT_NEAR(h(10, 12), 0.2f, 1e-6);
  EXPECT_NEAR(total(), 1.2, 1e-5);
}

TEST_F(EarthworkTest, ASteepRiseAheadHoldsTheDirtWhereItIs) {
  // The start stands at 2 * 10 + 2 * 10 = 40 and both vertices ahead at 42, so 2 of dirt only
  // brings it level with them.
  make(2, 2);
  float direction[3] = {1, 0, 1};
  terrain_slide(t_, 10, 10, direction, 2, 0);
  EXPECT_FLOAT_EQ(h(10, 10), 40 + 2);
}

TEST_F(EarthworkTest, ADownhillWalkEndsAtTheFieldEdgeWithNothingLost) {
  make(-2, -2);
  double before = total();
  float direction[3] = {1, 0, 1};
  terrain_slide(t_, 10, 10, direction, 1, 0);
  EXPECT_NEAR(total() - before, 1, 1e-3);
  // The total alone would pass wherever the dirt stopped; this pins all of it to the far corner,
  // the field's lowest vertex.
  EXPECT_FLOAT_EQ(h(n() - 1, n() - 1), -4 * (float)(n() - 1) + 1);
}

TEST_F(EarthworkTest, BrokenAmountsAndPlacesOffTheFieldChangeNothing) {
  make(-2, 0);
  float direction[3] = {1, 0, 0};
  double before = total();
  terrain_slide(t_, 10, 10, direction, std::numeric_limits<float>::quiet_NaN(), 0);
  terrain_slide(t_, 10, 10, direction, std::numeric_limits<float>::infinity(), 1);
  terrain_slide(t_, -1, 10, direction, 1, 0);
  // Rows run from 0 to n() - 1, so this is the first one off the field.
  terrain_slide(t_, 10, n(), direction, 1, 0);
  EXPECT_EQ(total(), before);
  // Checked before the huge pile below, which is a valid amount and may change the heights.
  EXPECT_EQ(t_->modified, 0);
  // A pile far too big for the field still comes to rest.
  terrain_slide(t_, 10, 10, direction, 1e30f, 0);
  EXPECT_TRUE(std::isfinite(total()));
}

TEST_F(EarthworkTest, LockedTerrainKeepsItsHeights) {
  make(0, 0);
  t_->locked = 1;
  float direction[3] = {1, 0, 1};
  terrain_slide(t_, 10, 10, direction, 3, 1);
  terrain_set_vertex_height(t_, 5, 5, 7);
  // The field starts at 0 throughout, so dirt from the slide or the height of 7 would show in the
  // sum.
  EXPECT_EQ(total(), 0);
  EXPECT_EQ(t_->modified, 0);
}

}  // namespace
