// Tile painting on the terrain side: the corner fitting of the neighbours.
#include <gtest/gtest.h>

#include <cstring>

#include "terrain/terrain.h"
#include "terrain/tile_paint.h"
#include "tests/common/test_terrain.h"

namespace {

enum { GRASS = 0, DIRT = 1, SAND = 16, SIDE = 64 };

class TilePaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = test_terrain_make(6, 1, [](float, float) { return 0.0f; });
    // Grass, dirt, the grass-dirt transitions (mask m is type m + 1), sand.
    t_->tile_transition[DIRT] = DIRT << 16 | DIRT << 8;
    for (int mask = 1; mask <= 14; mask++) t_->tile_transition[mask + 1] = DIRT << 8 | mask;
    t_->tile_transition[SAND] = SAND << 16 | SAND << 8;
    t_->tile_count = 17;
  }
  void TearDown() override { test_terrain_free(t_); }
  uint8_t &tile(int x, int z) { return t_->tilemap[z * SIDE + x]; }
  Terrain *t_ = nullptr;
};

TEST_F(TilePaintTest, PaintFitsTheTouchingCornersOfEveryNeighbour) {
  terrain_tile_paint(t_, 10, 10, DIRT);
  const int fitted[3][3] = {{1 + 1, 3 + 1, 2 + 1}, {5 + 1, DIRT, 10 + 1}, {4 + 1, 12 + 1, 8 + 1}};
  for (int dz = -1; dz <= 1; dz++) {
    for (int dx = -1; dx <= 1; dx++) EXPECT_EQ(tile(10 + dx, 10 + dz), fitted[dz + 1][dx + 1]) << dx << "," << dz;
  }
  // Painting the tile beside it adds its corners to the row above.
  terrain_tile_paint(t_, 11, 10, DIRT);
  EXPECT_EQ(tile(11, 9), 3 + 1);
  EXPECT_EQ(tile(10, 9), 3 + 1);
}

TEST_F(TilePaintTest, PaintingTheTypeATileHasChangesNoNeighbour) {
  tile(10, 10) = DIRT;
  terrain_tile_paint(t_, 10, 10, DIRT);
  for (int i = 0; i < SIDE * SIDE; i++) {
    if (i == 10 * SIDE + 10) continue;
    ASSERT_EQ(t_->tilemap[i], GRASS) << i;
  }
}

TEST_F(TilePaintTest, NeighbourWithNoMatchingTypeKeepsItsTile) {
  tile(9, 10) = SAND;
  terrain_tile_paint(t_, 10, 10, DIRT);
  EXPECT_EQ(tile(9, 10), SAND);
  terrain_tile_fix_corner(t_, 9, 10, DIRT, TILE_CORNER_HIGH_X_LOW_Z);
  EXPECT_EQ(tile(9, 10), SAND);
}

TEST_F(TilePaintTest, TilesOffTheMapAreReadAtTheEdgeAndNeverWritten) {
  terrain_tile_paint(t_, 0, 0, DIRT);
  EXPECT_EQ(tile(0, 0), DIRT);
  EXPECT_EQ(tile(1, 1), 8 + 1);
  terrain_tile_paint(t_, SIDE, 5, DIRT);  // off the map: only its neighbours
  EXPECT_EQ(tile(SIDE - 1, 5), 5 + 1);
  terrain_tile_fix_corner(t_, -3, -3, DIRT, 15);
  terrain_tile_paint(t_, 20, 20, 99);  // no such type
  EXPECT_EQ(tile(20, 20), GRASS);
  EXPECT_EQ(tile(21, 20), GRASS);
}

}  // namespace
