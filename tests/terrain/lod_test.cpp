// The level of detail without a display: the error pass (whole and sliced),
// the window origins, the selection and the fans it draws, checked for
// cracks by their shared edges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "../common/test_terrain.h"
#include "gfx/settings.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

namespace {

size_t node_count(int levels) { return (((size_t)1 << (2 * (levels + 1))) - 1) / 3; }

// A terrain with the level-of-detail arrays the loader would give it.
template <typename HeightAt>
Terrain *lod_terrain(int levels, float cell, HeightAt height_at) {
  Terrain *t = test_terrain_make(levels, cell, height_at);
  size_t nodes = node_count(levels);
  t->lod_error = (float *)calloc(nodes, sizeof(float));
  t->lod_error_next = (float *)calloc(nodes, sizeof(float));
  t->lod_active = (uint8_t *)calloc((nodes + 7) / 8, 1);
  t->lod_tolerance = 0.125f;
  t->deform_count = 1;
  t->lod_pass_done = 0;
  int n = t->vertices_per_side;
  t->min_height = t->max_height = t->heights[0];
  for (int i = 0; i < n * n; i++) {
    t->min_height = fminf(t->min_height, t->heights[i]);
    t->max_height = fmaxf(t->max_height, t->heights[i]);
  }
  return t;
}

void lod_free(Terrain *t) {
  free(t->lod_error);
  free(t->lod_error_next);
  free(t->lod_active);
  test_terrain_free(t);
}

Terrain *random_terrain(unsigned seed, int levels = 6) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> bump(0, 6);
  std::vector<float> noise((size_t)(4 << levels) * (4 << levels) + 8);
  for (float &v : noise) v = bump(random);
  int n = (2 << levels) + 1;
  // Rolling hills plus vertex noise, so nodes of every size have errors.
  return lod_terrain(levels, 2.0f, [noise, n](float x, float z) {
    int i = (int)(x / 2), j = (int)(z / 2);
    return 20 * sinf(x * 0.02f) * cosf(z * 0.015f) + noise[(size_t)j * n + i] * ((i / 7 + j / 5) % 3 == 0);
  });
}

TEST(LodErrors, FlatGroundGivesHalfDiagonalsGrownByNeighbours) {
  Terrain *t = lod_terrain(6, 2.0f, [](float, float) { return 5.0f; });
  EXPECT_EQ(terrain_compute_lod_errors(t, INT_MAX), 1);
  EXPECT_EQ(t->lod_pass_done, 1);
  // A finest node's own radius is its half diagonal: 256 x 0.70710678 / 64.
  float r = (float)(256 * 0.7071067811865476 / 64);
  EXPECT_FLOAT_EQ(t->lod_error[terrain_node_index(6, 10, 20)], r * r);
  // One level up the neighbour term wins: (sqrt(r^2) + e)^2 with
  // e = 256 / 64 x 3.1622777 x 0.50048828125.
  float e = (float)(256.0 / 64 * 3.1622777 * 0.50048828125);
  EXPECT_FLOAT_EQ(t->lod_error[terrain_node_index(5, 3, 3)], (r + e) * (r + e));
  // A second call with the heights unchanged has nothing to do.
  EXPECT_EQ(terrain_compute_lod_errors(t, 1), 1);
  lod_free(t);
}

TEST(LodErrors, ADepartureFromTheFlatTrianglesRaisesTheRadius) {
  // One raised vertex at the centre of finest node (6, 9): it lies on both
  // triangles' diagonal, whose plane stays at 0, so D = 1.5 there.
  Terrain *t = lod_terrain(6, 2.0f, [](float x, float z) { return x == 26 && z == 38 ? 1.5f : 0.0f; });
  terrain_compute_lod_errors(t, INT_MAX);
  float r = (float)(256 * 0.7071067811865476 / 64);
  float own = 1.5f / 0.125f + r;
  EXPECT_FLOAT_EQ(t->lod_error[terrain_node_index(6, 6, 9)], own * own);
  EXPECT_FLOAT_EQ(t->lod_error[terrain_node_index(6, 8, 9)], r * r);
  // Every ancestor is at least as large as the node.
  for (int level = 5, x = 3, z = 4; level >= 0; level--, x /= 2, z /= 2)
    EXPECT_GE(t->lod_error[terrain_node_index(level, x, z)], own * own) << "level " << level;
  lod_free(t);
}

TEST(LodErrors, APassSlicedIntoBudgetsEqualsTheWholePass) {
  Terrain *whole = random_terrain(7);
  terrain_compute_lod_errors(whole, INT_MAX);
  size_t bytes = node_count(6) * sizeof(float);
  for (int budget : {1, 9, 37, 1000, 8000}) {
    Terrain *sliced = random_terrain(7);
    int calls = 1;
    while (!terrain_compute_lod_errors(sliced, budget)) calls++;
    EXPECT_GT(calls, 1) << "budget " << budget;
    EXPECT_EQ(memcmp(whole->lod_error, sliced->lod_error, bytes), 0) << "budget " << budget;
    lod_free(sliced);
  }
  lod_free(whole);
}

TEST(LodErrors, AHeightChangeDuringAPassStartsTheNextOne) {
  Terrain *t = random_terrain(3);
  terrain_compute_lod_errors(t, INT_MAX);
  t->deform_count = 2;
  EXPECT_EQ(terrain_compute_lod_errors(t, 8000), 0);
  t->deform_count = 3;  // a rut while the pass runs
  while (!terrain_compute_lod_errors(t, 8000)) {
  }
  EXPECT_EQ(t->lod_pass_done, 2);
  EXPECT_EQ(terrain_compute_lod_errors(t, 8000), 0);
  while (!terrain_compute_lod_errors(t, 8000)) {
  }
  EXPECT_EQ(t->lod_pass_done, 3);
  lod_free(t);
}

struct OriginCase {
  int levels, texture_level, cell, expected;
};

TEST(LodWindows, OriginsCentreOnTheCameraAndStayOnTheField) {
  const OriginCase cases[] = {
      {8, 0, 100, 48},     // ((100 - 1) >> 1) - 1
      {8, 2, 100, 11},     // ((100 - 4) >> 3) - 1
      {8, 0, -50, 0},      // before the field
      {8, 0, 10000, 252},  // past it: 2^8 - 4
      {8, 5, 300, 3},      // ((300 - 32) >> 6) - 1 = 3, at most 8 - 4
      {7, 5, 200, 0},      // 4 textures: the window is the field
      {6, 5, 200, 0},      // 2 textures: the window starts at 0 all the same
      {6, 5, -7, 0},
  };
  for (const OriginCase &c : cases) {
    Terrain t{};
    t.levels = c.levels;
    EXPECT_EQ(terrain_window_origin(&t, c.texture_level, c.cell), c.expected)
        << c.levels << " levels, texture level " << c.texture_level << ", cell " << c.cell;
  }
}

// Everything one frame's walk hands out.
struct Fan {
  int level, x, z, texture_level;
  std::vector<std::pair<int, int>> vertices;  // grid coordinates
  std::vector<float> heights;
};

void collect(Terrain *t, int level, int x, int z, int texture_level, int count, void *context) {
  Fan fan{level, x, z, texture_level, {}, {}};
  for (int i = 0; i < count; i++) {
    const float *p = terrain_fan_buffers.positions[i];
    fan.vertices.push_back({(int)lroundf(p[0] / t->cell_size), (int)lroundf(p[2] / t->cell_size)});
    fan.heights.push_back(p[1]);
  }
  static_cast<std::vector<Fan> *>(context)->push_back(fan);
}

std::vector<Fan> frame(Terrain *t, float x, float y, float z, float vx, float vy, float vz) {
  t->camera_position[0] = x, t->camera_position[1] = y, t->camera_position[2] = z;
  t->view_direction[0] = vx, t->view_direction[1] = vy, t->view_direction[2] = vz;
  terrain_select_frame(t);
  std::vector<Fan> fans;
  terrain_walk_fans(t, collect, &fans);
  return fans;
}

// Every triangle edge inside the field must be shared by exactly two
// triangles with the same end points: a T-junction leaves a long edge and
// two short ones each used once. The triangles must also cover the field.
void expect_no_cracks(const std::vector<Fan> &fans, int n, const char *what) {
  std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> edges;
  long long twice_area = 0;
  for (const Fan &f : fans) {
    for (size_t k = 1; k + 1 < f.vertices.size(); k++) {
      auto a = f.vertices[0], b = f.vertices[k], c = f.vertices[k + 1];
      twice_area += std::llabs((long long)(b.first - a.first) * (c.second - a.second) -
                               (long long)(c.first - a.first) * (b.second - a.second));
      for (auto e : {std::make_pair(a, b), std::make_pair(b, c), std::make_pair(c, a)}) {
        if (e.second < e.first) std::swap(e.first, e.second);
        edges[e]++;
      }
    }
  }
  EXPECT_EQ(twice_area, 2LL * (n - 1) * (n - 1)) << what;
  int bad = 0;
  for (const auto &[e, uses] : edges) {
    auto [a, b] = e;
    bool border = (a.first == b.first && (a.first == 0 || a.first == n - 1)) ||
                  (a.second == b.second && (a.second == 0 || a.second == n - 1));
    if (uses != (border ? 1 : 2)) bad++;
  }
  EXPECT_EQ(bad, 0) << what;
}

// The selection reads the lowest ground texture level the player allows;
// cases that set it put it back, so no case sees another's.
class LodSelection : public ::testing::Test {
 protected:
  void TearDown() override { ground_texture_min_level = saved_min_level_; }
  const int saved_min_level_ = ground_texture_min_level;
};

TEST_F(LodSelection, RandomHeightsAndCamerasNeverCrack) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-40, 300);
  for (int trial = 0; trial < 12; trial++) {
    Terrain *t = random_terrain(100 + trial, trial % 3 == 0 ? 7 : 6);
    terrain_compute_lod_errors(t, INT_MAX);
    float x = place(random), z = place(random);
    // Looking straight down culls nothing.
    std::vector<Fan> fans = frame(t, x, 60, z, 0, -1, 0);
    std::string what = "trial " + std::to_string(trial);
    expect_no_cracks(fans, t->vertices_per_side, what.c_str());
    int ring = 0;
    for (const Fan &f : fans) ring += (int)f.vertices.size() - 1;
    EXPECT_EQ(t->fan_vertices_drawn, ring) << what;
    lod_free(t);
  }
}

TEST_F(LodSelection, FullDetailFansAreTheHeightQueryTriangles) {
  Terrain *t = random_terrain(5);
  size_t nodes = node_count(6);
  for (size_t i = 0; i < nodes; i++) t->lod_error[i] = 1e30f;
  std::vector<Fan> fans = frame(t, 100, 50, 100, 0, -1, 0);
  ASSERT_EQ(fans.size(), (size_t)64 * 64);
  float cs = t->cell_size;
  int checked = 0;
  for (const Fan &f : fans) {
    ASSERT_EQ(f.level, 6);
    ASSERT_EQ(f.vertices.size(), 10u);
    for (size_t k = 1; k + 1 < f.vertices.size(); k++) {
      // A point inside the triangle, interpolated from its own corners, must
      // be where the height query puts the ground.
      const size_t corner[3] = {0, k, k + 1};
      float weights[3] = {0.5f, 0.3f, 0.2f}, px = 0, pz = 0, py = 0;
      for (int c = 0; c < 3; c++) {
        px += weights[c] * (float)f.vertices[corner[c]].first * cs;
        pz += weights[c] * (float)f.vertices[corner[c]].second * cs;
        py += weights[c] * f.heights[corner[c]];
      }
      EXPECT_NEAR(terrain_height_at(t, px, pz), py, 1e-3f);
      checked++;
    }
  }
  EXPECT_EQ(checked, 64 * 64 * 8);
  expect_no_cracks(fans, t->vertices_per_side, "full detail");
  lod_free(t);
}

TEST_F(LodSelection, SelectedNodesAreTheCloseOnesAndTheFanNearestIsLast) {
  Terrain *t = random_terrain(9);
  terrain_compute_lod_errors(t, INT_MAX);
  ground_texture_min_level = 6;
  std::vector<Fan> fans = frame(t, 130.5f, 40, 77.25f, 0, -1, 0);
  // Distance selection: a finest node right under the camera is drawn, and
  // the far corner of the field is drawn coarse.
  EXPECT_TRUE(terrain_node_selected(t, 6, 32, 19));
  EXPECT_FALSE(terrain_node_selected(t, 6, 63, 0));
  // Farthest first: the last fan drawn is the one under the eye.
  const Fan &last = fans.back();
  int h = (t->vertices_per_side - 1) >> (last.level + 1);
  EXPECT_EQ(last.x, (int)(130.5f / 2) / (2 * h));
  EXPECT_EQ(last.z, (int)(77.25f / 2) / (2 * h));
  // Whole-field textures only.
  for (const Fan &f : fans) EXPECT_EQ(f.texture_level, 6);
  lod_free(t);
}

TEST_F(LodSelection, ValidNearWindowsGiveTheFinestTexturesNearTheCamera) {
  Terrain *t = random_terrain(2);
  terrain_compute_lod_errors(t, INT_MAX);
  ground_texture_min_level = 0;
  for (auto &level : t->near_valid)
    for (auto &row : level)
      for (int &cell : row) cell = 1;
  std::vector<Fan> fans = frame(t, 130, 40, 130, 0, -1, 0);
  // Level-6 nodes under the level-0 window use level 0, and nothing coarser
  // than a level-5 texture is needed once every window is valid.
  EXPECT_EQ(fans.back().texture_level, 0);
  // A level-0 window cell still without its texture falls back to level 1.
  int wx = terrain_window_origin(t, 0, t->camera_cell_x), wz = terrain_window_origin(t, 0, t->camera_cell_z);
  // The camera's cell 65 lies in tile 32, a level-0 texture.
  const int tile = 32;
  ASSERT_TRUE(tile >= wx && tile < wx + 4 && tile >= wz && tile < wz + 4);
  t->near_valid[0][tile - wz][tile - wx] = 0;
  fans = frame(t, 130, 40, 130, 0, -1, 0);
  EXPECT_EQ(fans.back().texture_level, 1);
  lod_free(t);
}

TEST_F(LodSelection, NodesBehindTheEyeAreNotDrawn) {
  Terrain *t = random_terrain(4);
  terrain_compute_lod_errors(t, INT_MAX);
  // Past the field's far x edge, looking further out.
  std::vector<Fan> fans = frame(t, 300, 30, 100, 1, 0, 0);
  EXPECT_TRUE(fans.empty());
  EXPECT_EQ(t->fan_vertices_drawn, 0);
  // Turned round, the whole field is in front again.
  fans = frame(t, 300, 30, 100, -1, 0, 0);
  expect_no_cracks(fans, t->vertices_per_side, "turned round");
  lod_free(t);
}

}  // namespace
