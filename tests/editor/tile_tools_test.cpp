// Painting ground tiles in the editor: the painted type, its alternatives
// and the transition tiles fitted around it.
#include <cstring>
#include <set>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/object_fixture.h"

namespace {

enum { GRASS = 0, DIRT = 1, SAND = 16, DIRT_AGAIN = 17, SIDE = 64 };

int code(int a, int b, int mask) { return a << 16 | b << 8 | mask; }

class TileToolsTest : public ObjectToolsFixture {
 protected:
  void SetUp() override {
    ObjectToolsFixture::SetUp();
    // Grass, dirt, the fourteen grass-dirt transitions (mask m is type
    // m + 1), sand with no transitions, and a second dirt texture.
    t->tile_transition[GRASS] = code(GRASS, GRASS, 0);
    t->tile_transition[DIRT] = code(DIRT, DIRT, 0);
    for (int mask = 1; mask <= 14; mask++) t->tile_transition[mask + 1] = code(GRASS, DIRT, mask);
    t->tile_transition[SAND] = code(SAND, SAND, 0);
    t->tile_transition[DIRT_AGAIN] = code(DIRT, DIRT, 0);
    t->tile_count = 18;
    editor_tile.max = 17;
    editor_radius.value = 1;  // 0.1 ft: the tile under the mouse alone
  }

  uint8_t &tile(int x, int z) { return t->tilemap[z * SIDE + x]; }

  // The pointer over the centre of tile (x, z) and one paint.
  void paint(int x, int z, int ground) {
    editor_tile.value = ground;
    mouse_at((float)(2 * x + 1), (float)(2 * z + 1));
    editor_tile_paint();
  }
};

struct Neighbour {
  int dx, dz, fitted;
};
// The corners touching the painted tile turn to dirt: mask m is type m + 1.
const Neighbour kRing[] = {{-1, -1, 1 + 1}, {0, -1, 3 + 1}, {1, -1, 2 + 1}, {-1, 0, 5 + 1},
                           {1, 0, 10 + 1},  {-1, 1, 4 + 1}, {0, 1, 12 + 1}, {1, 1, 8 + 1}};

TEST_F(TileToolsTest, EveryNeighbourGetsTheFirstTypeShowingItsCorners) {
  // In the middle and at a corner of the map, where the ring runs off it.
  const int places[][2] = {{10, 10}, {0, 0}, {SIDE - 1, SIDE - 1}};
  for (const auto &place : places) {
    SCOPED_TRACE(place[0]);
    memset(t->tilemap, GRASS, SIDE * SIDE);
    paint(place[0], place[1], DIRT);
    EXPECT_TRUE(tile(place[0], place[1]) == DIRT || tile(place[0], place[1]) == DIRT_AGAIN);
    for (const Neighbour &n : kRing) {
      int x = place[0] + n.dx, z = place[1] + n.dz;
      if (x < 0 || z < 0 || x >= SIDE || z >= SIDE) continue;
      EXPECT_EQ(tile(x, z), n.fitted) << n.dx << "," << n.dz;
    }
  }
  EXPECT_EQ(t->modified, 1);
}

TEST_F(TileToolsTest, TypesSharingATransitionCodeAlternate) {
  std::set<int> seen;
  for (int i = 0; i < 40; i++) {
    paint(10, 10, DIRT);
    seen.insert(tile(10, 10));
  }
  EXPECT_EQ(seen, (std::set<int>{DIRT, DIRT_AGAIN}));
  // A ground with no alternative is painted as itself.
  paint(20, 20, SAND);
  EXPECT_EQ(tile(20, 20), SAND);
}

TEST_F(TileToolsTest, NeighboursThatNeedNoChangeOrCannotChangeKeepTheirTile) {
  memset(t->tilemap, GRASS, SIDE * SIDE);
  tile(11, 10) = DIRT_AGAIN;  // already dirt at every corner
  tile(9, 10) = SAND;         // no sand-dirt transition exists
  paint(10, 10, DIRT);
  EXPECT_EQ(tile(11, 10), DIRT_AGAIN);
  EXPECT_EQ(tile(9, 10), SAND);
  EXPECT_EQ(tile(10, 9), 3 + 1);
}

TEST_F(TileToolsTest, RadiusPaintsEveryTileCentreWithinReach) {
  memset(t->tilemap, GRASS, SIDE * SIDE);
  editor_radius.value = 14;  // 2.99 ft: the tile centres 2 and 2.83 ft away too
  paint(10, 10, DIRT);
  for (int z = 8; z <= 12; z++) {
    for (int x = 8; x <= 12; x++) {
      bool inner = x >= 9 && x <= 11 && z >= 9 && z <= 11;
      if (inner) {
        EXPECT_TRUE(tile(x, z) == DIRT || tile(x, z) == DIRT_AGAIN) << x << "," << z;
      } else {
        EXPECT_GT(tile(x, z), DIRT) << x << "," << z;
        EXPECT_LT(tile(x, z), SAND) << x << "," << z;
      }
    }
  }
  EXPECT_EQ(tile(12, 10), 10 + 1);
  EXPECT_EQ(tile(13, 10), GRASS);
}

TEST_F(TileToolsTest, LockedTerrainOrAMissingGroundPaintsNothing) {
  memset(t->tilemap, GRASS, SIDE * SIDE);
  t->locked = 1;
  paint(10, 10, DIRT);
  EXPECT_EQ(tile(10, 10), GRASS);
  editor_tilemap_set_corners(t, 10, 10, DIRT, 15);
  EXPECT_EQ(tile(10, 10), GRASS);
  t->locked = 0;
  paint(10, 10, 18);  // past the ground types
  EXPECT_EQ(tile(10, 10), GRASS);
  EXPECT_EQ(tile(11, 10), GRASS);
  EXPECT_EQ(t->modified, 0);
}

TEST_F(TileToolsTest, SettingCornersOffTheMapReadsTheEdgeTileAndWritesNothing) {
  memset(t->tilemap, GRASS, SIDE * SIDE);
  editor_tilemap_set_corners(t, -1, 5, DIRT, 15);
  editor_tilemap_set_corners(t, SIDE, SIDE, DIRT, 15);
  for (int i = 0; i < SIDE * SIDE; i++) ASSERT_EQ(t->tilemap[i], GRASS);
  editor_tilemap_set_corners(t, 0, 5, DIRT, 15);
  EXPECT_EQ(tile(0, 5), DIRT);
}

}  // namespace
