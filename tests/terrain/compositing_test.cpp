// Software compositing without a display: the picture a texture build leaves
// in the scratch image, the decal grid, the stamps and the order in which
// the per-frame update rebuilds textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../common/test_terrain.h"
#include "gfx/image.h"
#include "gfx/settings.h"
#include "gfx/span_blend.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/terrain_textures.h"
#include "terrain/track_lighting.h"

namespace {

constexpr int SIZE = 32;  // composited texture edge

uint8_t *solid_chain(int side, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t *chain = image_chain_alloc(side, side, 4);
  size_t bytes = image_chain_bytes(side, side, 4);
  for (size_t i = 0; i < bytes; i += 4) chain[i] = r, chain[i + 1] = g, chain[i + 2] = b, chain[i + 3] = a;
  return chain;
}

// 64 x 64 tiles of 4 ft in a checkerboard of two ground types, baked light
// 64 everywhere (half of plain light), software method.
struct Compositing : ::testing::Test {
  Terrain *t = nullptr;
  std::vector<uint8_t *> owned;

  void SetUp() override {
    t = test_terrain_make(6, 2.0f, [](float, float) { return 0.0f; });
    int n = t->vertices_per_side, tiles = 1 << t->levels;
    t->shading = (uint8_t *)malloc((size_t)n * n * 3);
    memset(t->shading, 64, (size_t)n * n * 3);
    t->shadows = (uint8_t *)calloc((size_t)n * n, 1);
    for (int z = 0; z < tiles; z++)
      for (int x = 0; x < tiles; x++) t->tilemap[z * tiles + x] = (uint8_t)((x + z) & 1);
    t->tile_count = 2;
    t->tile_pixels[0] = own(solid_chain(8, 200, 100, 40, 255));
    t->tile_pixels[1] = own(solid_chain(8, 10, 250, 90, 255));
    for (int g = 0; g < 2; g++) t->tile_width[g] = t->tile_height[g] = 8;
    t->render_method = 1;
    t->tile_texture_size = SIZE;
    t->far_textures = (int *)calloc(1, sizeof(int));
    t->far_texture_stamps = (int *)calloc(1, sizeof(int));
    t->far_texture_stamps[0] = -1;
    t->frame_stamp = 1;
    t->camera_cell_x = t->camera_cell_z = TERRAIN_NO_CAMERA_CELL;
    ground_texture_min_level = 0;
    has_mmx = 1;
  }
  void TearDown() override {
    if (t->decals.data) {
      vorl_array_free(&t->decals);
      for (GrowableArray &list : t->decal_grid) vorl_array_free(&list);
      for (GrowableArray &list : t->decal_query) vorl_array_free(&list);
    }
    free(t->shading);
    free(t->shadows);
    free(t->far_textures);
    free(t->far_texture_stamps);
    test_terrain_free(t);
    for (uint8_t *p : owned) free(p);
    ground_texture_min_level = saved_min_level_;
    has_mmx = saved_mmx_;
  }
  const int saved_min_level_ = ground_texture_min_level, saved_mmx_ = has_mmx;
  uint8_t *own(uint8_t *p) {
    owned.push_back(p);
    return p;
  }
  const uint8_t *pixel(int x, int y) const { return t->scratch + ((size_t)y * SIZE + x) * 3; }
  void add_decal(float x, float z, float size, float angle, uint8_t *pixels, int side) {
    if (!t->decals.data) {
      vorl_array_create(&t->decals, sizeof(Decal), 16);
      for (GrowableArray &list : t->decal_grid) vorl_array_create(&list, sizeof(int), 16);
      for (GrowableArray &list : t->decal_query) vorl_array_create(&list, sizeof(int), 16);
    }
    Decal d{};
    d.pixels = pixels, d.width = d.height = side;
    d.x = x, d.z = z, d.size = size, d.aspect = 1, d.angle = angle;
    d.sin_angle = sinf(angle), d.cos_angle = cosf(angle);
    vorl_array_push(&t->decals, &d);
    terrain_decal_grid_add(t, t->decals.count - 1);
  }
};

#define EXPECT_RGB(p, r, g, b, what) \
  do {                               \
    EXPECT_EQ((p)[0], r) << (what);  \
    EXPECT_EQ((p)[1], g) << (what);  \
    EXPECT_EQ((p)[2], b) << (what);  \
  } while (0)

TEST_F(Compositing, SolidTilesFillTheirSquaresTimesTwiceTheLight) {
  // Tiles (2, 4) (3, 4) (2, 5) (3, 5): types 0 1 / 1 0, 16 pixels each.
  // Light 64 halves the tile colour by both routines: 200 -> 100, 100 -> 50,
  // 40 -> 20; 10 -> 5, 250 -> 125, 90 -> 45.
  for (int mmx : {1, 0}) {
    has_mmx = mmx;
    terrain_build_texture_soft(t, 0, 2, 4, 2);
    const char *what = mmx ? "span routines" : "plain loops";
    for (int y : {0, 15}) {
      EXPECT_RGB(pixel(0, y), 100, 50, 20, what);
      EXPECT_RGB(pixel(15, y), 100, 50, 20, what);
      EXPECT_RGB(pixel(16, y), 5, 125, 45, what);
      EXPECT_RGB(pixel(31, y + 16), 100, 50, 20, what);
      EXPECT_RGB(pixel(0, y + 16), 5, 125, 45, what);
    }
    EXPECT_EQ(t->decals_drawn, 4);
    t->decals_drawn = 0;
  }
}

TEST_F(Compositing, LightIsSampledBilinearlyAtVertexPositions) {
  // Light 0 on vertex column 4 and 255 on column 5: pixel 8 of the level-0
  // texture at tile (2, 0) samples u = 4.5. Span routine: s = (65535 *
  // 32767) = 32766, (32766 * 51400) >> 7 = 200; plain: (255 * 128 * 256)
  // >> 16 = 127, 200 * 127 * 2 / 256 = 198.
  int n = t->vertices_per_side;
  for (int z = 0; z < n; z++) {
    memset(t->shading + ((size_t)z * n + 4) * 3, 0, 3);
    memset(t->shading + ((size_t)z * n + 5) * 3, 255, 3);
  }
  const struct {
    int mmx;
    uint8_t red;
  } cases[] = {{1, 200}, {0, 198}};
  for (const auto &c : cases) {
    has_mmx = c.mmx;
    terrain_build_texture_soft(t, 0, 2, 0, 1);
    EXPECT_EQ(pixel(8, 0)[0], c.red) << "mmx " << c.mmx;
    EXPECT_EQ(pixel(0, 0)[0], 0) << "mmx " << c.mmx;
  }
}

TEST_F(Compositing, DecalsCoverTheirFootprintWithTheirAlpha) {
  // A 2 ft decal in the middle of tile (5, 5), 8 pixels a foot: pixels
  // 8 .. 23 both ways. Light 128 keeps the colour.
  memset(t->shading, 128, (size_t)t->vertices_per_side * t->vertices_per_side * 3);
  t->tile_pixels[0] = t->tile_pixels[1] = own(solid_chain(8, 100, 100, 100, 255));
  struct Case {
    int mmx;
    uint8_t alpha, red, green;
  };
  // Half alpha over 100: span (65535 * 32896) + (25700 * 32639) = 45694
  // -> 178, then the light 178 -> 179; plain (255 * 128 + 100 * 127) / 255
  // = 177 and green 100 * 127 / 255 = 49.
  const Case cases[] = {{1, 255, 255, 0}, {0, 255, 255, 0}, {1, 128, 179, 49}, {0, 128, 177, 49}};
  for (const Case &c : cases) {
    if (t->decals.data) t->decals.count = 0, terrain_decal_grid_rebuild(t);
    add_decal(22, 22, 2, 0, own(solid_chain(4, 255, 0, 0, c.alpha)), 4);
    has_mmx = c.mmx;
    terrain_build_texture_soft(t, 0, 5, 5, 1);
    std::string what = "mmx " + std::to_string(c.mmx) + " alpha " + std::to_string(c.alpha);
    for (int at : {8, 23}) {
      EXPECT_RGB(pixel(at, at), c.red, c.green, c.green, what);
      EXPECT_RGB(pixel(at, 31 - at), c.red, c.green, c.green, what);
    }
    for (int outside : {7, 24}) EXPECT_RGB(pixel(outside, 16), 100, 100, 100, what);
  }
}

TEST_F(Compositing, ARotatedDecalKeepsItsCentreAndLeavesTheCorners) {
  memset(t->shading, 128, (size_t)t->vertices_per_side * t->vertices_per_side * 3);
  t->tile_pixels[0] = t->tile_pixels[1] = own(solid_chain(8, 100, 100, 100, 255));
  add_decal(22, 22, 2.5f, 0.785398f, own(solid_chain(16, 0, 0, 255, 255)), 16);
  terrain_build_texture_soft(t, 0, 5, 5, 1);
  EXPECT_RGB(pixel(16, 16), 0, 0, 255, "centre");
  // The diamond's tips reach 10 * sqrt 2 / 2 = 14 pixels from the centre
  // along the axes; its corners' squares stay bare.
  EXPECT_RGB(pixel(16, 4), 0, 0, 255, "upper tip");
  EXPECT_RGB(pixel(6, 6), 100, 100, 100, "outside the diamond");
}

TEST_F(Compositing, GridQueriesListEachNearbyDecalOnce) {
  uint8_t *image = own(solid_chain(4, 1, 2, 3, 255));
  add_decal(10, 10, 4, 0, image, 4);   // cell (0, 0)
  add_decal(31, 31, 4, 0, image, 4);   // on the corner of four cells
  add_decal(200, 10, 4, 0, image, 4);  // cell (6, 0)
  const GrowableArray *one = terrain_decal_grid_query(t, 1, 1, 5, 5);
  EXPECT_EQ(one, &t->decal_grid[0]);
  ASSERT_EQ(one->count, 2);
  const GrowableArray *wide = terrain_decal_grid_query(t, 0, 0, 250, 60);
  ASSERT_EQ(wide->count, 3);
  const int *items = vorl_array_items<int>(wide);
  EXPECT_EQ(items[0], 0);
  EXPECT_EQ(items[1], 1);
  EXPECT_EQ(items[2], 2);
  terrain_decal_grid_remove(t, 1);
  EXPECT_EQ(terrain_decal_grid_query(t, 0, 0, 250, 60)->count, 2);
}

// Runs frames until no window cell is missing; returns how many.
int fill_windows(Terrain *t) {
  int frames = 0;
  auto missing = [&] {
    for (auto &level : t->near_valid)
      for (auto &row : level)
        for (int cell : row)
          if (!cell) return true;
    return false;
  };
  while (missing() && frames < 500) terrain_update_textures(t), frames++;
  return frames;
}

TEST_F(Compositing, NewWindowsAreBuiltOnePerFrameCoarsestFirst) {
  t->camera_position[0] = 130, t->camera_position[2] = 70;
  terrain_update_textures(t);
  EXPECT_EQ(t->far_texture_stamps[0], 0);
  // Level 5 on a 64-tile field has two textures a side: only four exist.
  int valid5 = 0, others = 0;
  for (int level = 0; level < TERRAIN_NEAR_LEVELS; level++)
    for (auto &row : t->near_valid[level])
      for (int cell : row) (level == 5 ? valid5 : others) += cell;
  EXPECT_EQ(valid5, 1);
  EXPECT_EQ(others, 0);
  for (int frame = 1; frame < 4; frame++) terrain_update_textures(t);
  EXPECT_EQ(t->near_valid[4][0][0], 0);
  terrain_update_textures(t);
  EXPECT_EQ(t->near_valid[4][0][0], 1);
  // Five levels of 16 and the four of level 5: one per frame.
  EXPECT_LE(fill_windows(t), 500);
  EXPECT_EQ(t->near_valid[5][3][3], 0);
}

TEST_F(Compositing, AMoveByOneTextureKeepsTheCellsThatStayInTheWindow) {
  t->camera_position[0] = 130, t->camera_position[2] = 130;
  terrain_update_textures(t);
  ground_texture_min_level = 5;  // only the coarsest: nothing else to build
  for (int level = 0; level < 5; level++)
    for (int r = 0; r < 4; r++)
      for (int q = 0; q < 4; q++) t->near_valid[level][r][q] = 1, t->near_textures[level][r][q] = 10 * r + q;
  // Level 0 textures are 2 cells wide: a move of 2 cells shifts its window
  // by one column, so column q takes the old q + 1 and the last is new.
  t->camera_position[0] += 4;
  terrain_update_textures(t);
  EXPECT_EQ(t->near_textures[0][1][0], 11);
  EXPECT_EQ(t->near_textures[0][1][3], 10);  // the object that left, reused
  EXPECT_EQ(t->near_valid[0][1][2], 1);
  EXPECT_EQ(t->near_valid[0][1][3], 0);
}

TEST_F(Compositing, StampsKeepTheOldestChangeAndTouchingCounts) {
  t->camera_position[0] = 130, t->camera_position[2] = 130;
  terrain_update_textures(t);
  fill_windows(t);
  int wx = terrain_window_origin(t, 0, t->camera_cell_x), wz = terrain_window_origin(t, 0, t->camera_cell_z);
  // Level-0 window cell (0, 1) spans vertices [2 (wx + 1), 2 (wx + 2)]:
  // a rectangle ending exactly on its left edge stamps it.
  t->frame_stamp = 7;
  terrain_stamp_textures(t, 2 * wx - 3, 2 * wz, 2 * (wx + 1), 2 * wz);
  EXPECT_EQ(t->near_stamps[0][0][1], 7);
  EXPECT_EQ(t->near_stamps[0][0][2], 0);
  EXPECT_EQ(t->far_texture_stamps[0], 7);
  t->frame_stamp = 9;
  terrain_stamp_textures(t, 2 * wx, 2 * wz, 2 * (wx + 2), 2 * wz);
  EXPECT_EQ(t->near_stamps[0][0][1], 7);
  EXPECT_EQ(t->near_stamps[0][0][2], 9);
  // The oldest stamps go first, one texture a frame, finest level first.
  terrain_update_textures(t);
  EXPECT_EQ(t->near_stamps[0][0][0], 0);
  EXPECT_EQ(t->near_stamps[0][0][1], 7);
  terrain_update_textures(t);
  EXPECT_EQ(t->near_stamps[0][0][1], 0);
  EXPECT_EQ(t->near_stamps[0][0][2], 9);
}

TEST_F(Compositing, ARutChangesTheCompositedTextureNearTheRider) {
  track_lighting = TrackLighting{{0.6f, 0.8f, 0}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}, 1, 1000, 0};
  terrain_recompute_shading(t, 0, 0, t->vertices_per_side - 1, t->vertices_per_side - 1);
  t->camera_position[0] = 101, t->camera_position[2] = 99;
  terrain_update_textures(t);
  fill_windows(t);
  auto stale = [&] {
    for (auto &level : t->near_stamps)
      for (auto &row : level)
        for (int stamp : row)
          if (stamp > 0) return true;
    return t->far_texture_stamps[0] > 0;
  };
  for (int frames = 0; stale() && frames < 200; frames++) terrain_update_textures(t);
  ASSERT_FALSE(stale());
  // The level-0 texture under the rider, as it is now.
  int a = 101 / 4, b = 99 / 4;
  terrain_build_texture_soft(t, 0, a, b, 1);
  std::vector<uint8_t> before(t->scratch, t->scratch + SIZE * SIZE * 3);
  t->frame_stamp = 50;
  terrain_deform(t, 101, 99, 5, -2);
  // The rebuilds after the rut start at the finest level, so the texture
  // under the rider comes among the level-0 cells the reshaded square touches.
  int wx = terrain_window_origin(t, 0, t->camera_cell_x), wz = terrain_window_origin(t, 0, t->camera_cell_z);
  int &stamp = t->near_stamps[0][b - wz][a - wx];
  EXPECT_EQ(stamp, 50);
  int frames = 0;
  while (stamp != 0 && frames < 64) terrain_update_textures(t), frames++;
  EXPECT_EQ(stamp, 0);
  std::vector<uint8_t> after(t->scratch, t->scratch + SIZE * SIZE * 3);
  EXPECT_NE(before, after);
}

}  // namespace
