// What the world renderer works out before it draws: billboard keys, their
// order and grouping, ghost fades, lens flare visibility from the frame's
// pixels, the two-bone limb solver, and the sky faces meeting at their seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fs.h"
#include "core/vec.h"
#include "gfx/image.h"
#include "render/billboards.h"
#include "render/flares.h"
#include "render/rider_pose_draw.h"
#include "render/world_fade.h"
#include "track/track.h"

namespace {

Billboard sprite(float x, float z, int texture, uint8_t a = 255) {
  Billboard b = {};
  b.x = x;
  b.z = z;
  b.width = 4;
  b.height = 0.5f;
  b.texture = texture;
  b.a = a;
  return b;
}

TEST(World, BillboardKeysAreFixedPointDistances) {
  struct Case {
    float s;
    uint32_t key;
  } cases[] = {{0, 16777216},       {1, 16777216 + 1024}, {-1.5f, 16777216 - 1536},
               {0.0005f, 16777216}, {-1e9f, 0},           {1e9f, 4294967295u}};
  for (const Case &c : cases) EXPECT_EQ(billboard_depth_key(c.s), c.key) << c.s;
}

TEST(World, OnlyTexturedVisibleBillboardsInFrontAreListed) {
  // Looking along -z from the origin: back is +z.
  std::vector<Billboard> b(PARTICLE_BILLBOARDS + 4);
  for (Billboard &p : b) p = sprite(0, 0, 0);  // idle particles: no texture
  b[PARTICLE_BILLBOARDS + 0] = sprite(0, -10, 7);
  b[PARTICLE_BILLBOARDS + 1] = sprite(0, -20, 7, 0);  // transparent
  b[PARTICLE_BILLBOARDS + 2] = sprite(0, 5, 7);       // behind the eye
  b[PARTICLE_BILLBOARDS + 3] = sprite(0, -30, 0);     // no texture
  b[3] = sprite(0, -1.5f, 9);                         // a particle sits its breadth (2 ft) nearer: behind
  b[4] = sprite(0, -2.5f, 9);
  const float eye[3] = {0, 0, 0}, back[3] = {0, 0, 1};
  std::vector<int> list(b.size());
  int n = billboards_list(b.data(), (int)b.size(), eye, back, list.data());
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[0], 4);
  EXPECT_EQ(list[1], PARTICLE_BILLBOARDS + 0);
}

TEST(World, RadixSortOrdersFarthestFirstAndKeepsTies) {
  std::vector<Billboard> b(300);
  std::vector<int> list(b.size()), other(b.size());
  uint32_t seed = 12345;
  for (size_t i = 0; i < b.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    // Keys over all four bytes, with ties.
    b[i].sort_key = (seed >> 3) & 0xFFFF00FFu;
    list[i] = (int)i;
  }
  billboards_radix_sort(list.data(), other.data(), (int)b.size(), b.data());
  std::vector<int> expected(b.size());
  for (size_t i = 0; i < b.size(); i++) expected[i] = (int)i;
  std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) { return b[x].sort_key < b[y].sort_key; });
  EXPECT_EQ(list, expected);
}

TEST(World, GroupingJoinsTexturesUnlessAnOverlapForbids) {
  const float right[3] = {1, 0, 0}, eye[3] = {0, 0, 0};
  struct Case {
    const char *name;
    std::vector<Billboard> sprites;
    int lookahead;
    std::vector<int> expected;
  } cases[] = {
      // Texture 1 at 0 and 2: the one between stands well to the side.
      {"joins", {sprite(-20, -40, 1), sprite(30, -30, 2), sprite(-20, -20, 1)}, 8, {0, 2, 1}},
      // The one between stands right in front of the later one.
      {"blocked", {sprite(-20, -40, 1), sprite(-10, -10, 2), sprite(-20, -20, 1)}, 8, {0, 1, 2}},
      // Beyond the look-ahead.
      {"too far", {sprite(-20, -40, 1), sprite(30, -30, 2), sprite(30, -28, 3), sprite(-20, -20, 1)}, 3, {0, 1, 2, 3}},
      // The look-ahead reaches past the list's end.
      {"short list", {sprite(-20, -40, 1), sprite(30, -30, 2)}, 8, {0, 1}},
      {"off", {sprite(-20, -40, 1), sprite(30, -30, 2), sprite(-20, -20, 1)}, 1, {0, 1, 2}},
  };
  for (Case &c : cases) {
    std::vector<int> list(c.sprites.size());
    for (size_t i = 0; i < list.size(); i++) list[i] = (int)i;
    billboards_group(list.data(), (int)list.size(), c.sprites.data(), c.lookahead, right, eye);
    EXPECT_EQ(list, c.expected) << c.name;
  }
}

TEST(World, GhostsFadeBetweenHalfAndFullDistance) {
  struct Case {
    float distance, fade_distance, fade;
  } cases[] = {{5, 40, 0}, {20, 40, 0}, {30, 40, 0.5f}, {40, 40, 1}, {100, 40, 1}, {0, 0, 1}, {10, 0, 1}};
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(render_ghost_fade(c.distance, c.fade_distance), c.fade) << c.distance << " " << c.fade_distance;
  }
}

FlarePixel injected;
void read_injected(int, int, FlarePixel *pixel) { *pixel = injected; }

TEST(World, FlaresNeedAWhiteFarPixelAndFadeAtTheEdges) {
  FlareView view = {};
  for (int i = 0; i < 9; i++) view.rotation[i] = i % 4 == 0 ? 1 : 0;  // looking along -z
  view.half_width = 1;
  view.half_height = 0.75f;
  view.width = 640;
  view.height = 480;
  view.near_plane = 1;
  view.far_plane = 101;
  // Window depth of a point 51 ft away: half the depth range.
  float mid = (101.0f / 100) * (1 - 1.0f / 51);
  struct Case {
    const char *name;
    float position[3];
    int direction;
    unsigned char rgb[3];
    float depth;
    float visibility;
  } cases[] = {
      {"sun ahead over sky", {0, 0, -1}, 1, {255, 255, 255}, 1, 1},
      {"sun not white", {0, 0, -1}, 1, {255, 223, 255}, 1, 0},
      {"sun behind a near statue", {0, 0, -1}, 1, {255, 255, 255}, mid * 0.5f, 0},
      {"sun behind the eye", {0, 0, 1}, 1, {255, 255, 255}, 1, 0},
      {"sun beside the view", {2, 0, -1}, 1, {255, 255, 255}, 1, 0},
      // e = 0.75 / 32: (1 - 0.99) / e.
      {"sun at the edge", {0.99f, 0, -1}, 1, {255, 255, 255}, 1, 0.4266667f},
      {"lamp in front of the surface", {0, 0, -40}, 0, {240, 240, 240}, mid, 1},
      {"lamp behind the surface", {0, 0, -70}, 0, {240, 240, 240}, mid, 0},
  };
  for (const Case &c : cases) {
    LensFlare flare = {};
    for (int i = 0; i < 3; i++) flare.position[i] = c.position[i];
    flare.is_direction = c.direction;
    for (int i = 0; i < 3; i++) injected.rgb[i] = c.rgb[i];
    injected.depth = c.depth;
    EXPECT_NEAR(render_flare_visibility(&flare, &view, read_injected), c.visibility, 1e-4) << c.name;
  }
  EXPECT_NEAR(render_linear_depth(mid, 1, 101), 0.5f, 1e-5);
  EXPECT_EQ(render_linear_depth(0.5f, 10, 10), 0);
}

TEST(World, TwoBoneJointKeepsBothLengthsWhereItCan) {
  struct Case {
    const char *name;
    float root[3], target[3], pole[3];
    float a, b;
    float reach;  // expected distance from the root to the limb's far end
  } cases[] = {
      {"bent", {0, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}, 1, 1, 1.5f},
      {"out of reach", {0, 0, 0}, {5, 0, 0}, {0, 1, 0}, 1, 1, 1.9f},
      {"nearer than the difference", {0, 0, 0}, {0.1f, 0, 0}, {0, 1, 0}, 1.5f, 1, 0.5f},
      {"at the root", {1, 1, 1}, {1, 1, 1}, {0, 5, 0}, 1, 1, 0},
      {"pole along the limb", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, 1, 1, 1},
  };
  for (const Case &c : cases) {
    float joint[3], d[3];
    ik_two_bone_joint(joint, c.root, c.a, c.target, c.b, c.pole);
    for (float v : joint) ASSERT_TRUE(std::isfinite(v)) << c.name;
    sub3(d, joint, c.root);
    EXPECT_NEAR(length3(d), c.a, 1e-4) << c.name;
    // The second bone, b long, ends where the limb reaches along the line
    // from the root to the target: at the target when it can, else short of
    // it or past it.
    float line[3], end[3];
    sub3(line, c.target, c.root);
    float distance = length3(line);
    for (int i = 0; i < 3; i++) end[i] = c.root[i] + (distance > 0 ? c.reach * line[i] / distance : 0) - joint[i];
    EXPECT_NEAR(length3(end), c.b, 1e-4) << c.name;
  }
  // Bent toward the pole, both bones at their lengths.
  float joint[3], d[3];
  const float root[3] = {0, 0, 0}, target[3] = {1.5f, 0, 0}, pole[3] = {0.2f, 1, 0};
  ik_two_bone_joint(joint, root, 1, target, 1, pole);
  EXPECT_GT(joint[1], 0);
  sub3(d, joint, target);
  EXPECT_NEAR(length3(d), 1, 1e-5);
  // Out of reach the limb stops at 0.95 of its length along the line.
  const float far[3] = {5, 0, 0};
  ik_two_bone_joint(joint, root, 1, far, 1, pole);
  EXPECT_NEAR(joint[0], 0.95f, 1e-5);
}

// The sky is drawn with the outer texel of each side left out, so at a seam
// one face shows the blend of its last two columns and its neighbour the
// blend of its first two. Where these differ the sun's glow breaks off in a
// hard vertical edge.
TEST(World, SkyFacesAroundTheHorizonMeetWithoutAnEdge) {
  const char *const names[4] = {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm"};
  uint8_t *faces[4] = {};
  int width = 0, height = 0;
  for (int f = 0; f < 4; f++) {
    FileStream *stream = fs_open((std::string(DV_GAME_DIR) + "/" + names[f]).c_str(), "rb");
    ASSERT_NE(stream, nullptr) << names[f];
    int w = 0, h = 0;
    ASSERT_TRUE(image_read_rgb_stream(stream, &faces[f], &w, &h)) << names[f];
    fs_close(stream);
    ASSERT_TRUE(f == 0 || (w == width && h == height)) << names[f];
    width = w, height = h;
  }
  ASSERT_GE(width, 4);
  auto blend = [&](const uint8_t *face, int x, int y, int c) {
    return (face[((size_t)y * width + x) * 3 + c] + face[((size_t)y * width + x + 1) * 3 + c]) / 2.0;
  };
  for (int f = 0; f < 4; f++) {
    const uint8_t *left = faces[f], *right = faces[(f + 1) % 4];
    double worst = 0;
    for (int y = 0; y < height; y++) {
      for (int c = 0; c < 3; c++) worst = fmax(worst, fabs(blend(left, width - 2, y, c) - blend(right, 0, y, c)));
    }
    EXPECT_LE(worst, 2.0) << names[f] << " against " << names[(f + 1) % 4];
  }
  for (uint8_t *face : faces) free(face);
}

}  // namespace
