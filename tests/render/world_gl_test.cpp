// Pictures of rabbithill from the on-bike, chase and free views, checked by
// the numbers read back, and the proof that drawing never changes a race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/session.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "race/demo.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "render/camera.h"
#include "render/camera_state.h"
#include "render/chase_camera.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/render_stats.h"
#include "render/world.h"
#include "tests/app/race_world.h"
#include "tests/common/gl_window.h"
#include "track/track.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
const int kSlots[] = {0, 1, 2};
const float kChaseCenter[3] = {0, 2.52f, 0.52f};

struct Picture {
  std::vector<uint8_t> rgb;  // top row first
  int width, height;
  const uint8_t *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
  // Mean of one channel over a box.
  double mean(int channel, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) sum += at(x, y)[channel];
    }
    return sum / ((double)(x1 - x0) * (y1 - y0));
  }
  // Pixels of the box that differ from colour by more than limit in some channel.
  int differing(const uint8_t *colour, int limit, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) {
        const uint8_t *p = at(x, y);
        n += abs(p[0] - colour[0]) > limit || abs(p[1] - colour[1]) > limit || abs(p[2] - colour[2]) > limit;
      }
    }
    return n;
  }
};

class WorldGl : public RaceWorld {
 protected:
  void SetUp() override {
    RaceWorld::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(kWidth, kHeight));
    gl_probe_extensions();
    render_init();
    camera_reset();
  }
  void TearDown() override {
    RaceWorld::TearDown();
    textures_reset_for_tests();
    models_reset_for_tests();
  }

  void start_race() { start_recorded_race(kSlots, 3); }

  // A scripted race, drawn from the chase camera after every step or not.
  std::string record_race(int steps, bool drawn) {
    start_race();
    for (int i = 0; i < steps; i++) {
      scripted_step(0.9f);
      if (drawn) chase(0);
    }
    demo_close_recording();
    return home_file("demos/default.dvdemo");
  }

  void chase(int slot) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    render_set_projection(kWidth, kHeight, 90);
    ChaseOrbit orbit = {0, 10, 5};
    camera_chase(riders[slot]->bodies[BODY_CHASSIS], kChaseCenter, 1, &orbit);
  }

  Picture read(const char *artefact) {
    glFinish();
    std::vector<uint8_t> bottom_up = window_.read_back();
    Picture p{std::vector<uint8_t>(bottom_up.size()), kWidth, kHeight};
    size_t row = (size_t)kWidth * 3;
    for (int y = 0; y < kHeight; y++) memcpy(&p.rgb[y * row], &bottom_up[(kHeight - 1 - y) * row], row);
    image_write_png_rgb(gl_artefact_path(artefact).c_str(), bottom_up.data(), kWidth, kHeight);
    return p;
  }

  // Sky across the top: bluer than it is red.
  void expect_sky_on_top(const Picture &p) {
    EXPECT_GT(p.mean(2, 0, 0, kWidth, kHeight / 10), p.mean(0, 0, 0, kWidth, kHeight / 10) + 20);
  }

  // Ground below: the grass and dirt are greener than they are blue.
  void expect_ground_below(const Picture &p) {
    EXPECT_GT(p.mean(1, 0, 3 * kHeight / 4, kWidth, kHeight), p.mean(2, 0, 3 * kHeight / 4, kWidth, kHeight) + 15);
  }

  // Sky above, ground below, and something standing out from the backdrop
  // (taken at the picture's edge at the same height) around the centre.
  void expect_world(const Picture &p, int half, int standing_out) {
    expect_sky_on_top(p);
    expect_ground_below(p);
    int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_GT(p.differing(p.at(4, cy), 40, cx - half, cy - half, cx + half, cy + half), standing_out);
  }

  GlWindow window_;
};

TEST_F(WorldGl, ChaseViewShowsTheBikeAndRiderAtTheCentre) {
  start_race();
  for (int i = 0; i < 256; i++) scripted_step(0.9f);
  chase(0);
  EXPECT_GT(model_triangles_drawn, 0);
  EXPECT_GT(billboards_drawn, 0);
  // The bike and rider stand out in the middle.
  expect_world(read("world_chase.png"), 70, 1000);
}

// The same view drawn through the shader programs, as a player who keeps
// "Use Shader Programs" on sees it: the models switch to their programs and
// the world still stands where it did.
TEST_F(WorldGl, ChaseViewThroughTheShaderProgramsShowsTheSameWorld) {
  ASSERT_EQ(shader_build_programs(), 1);
  shaders_active = 1;
  start_race();
  for (int i = 0; i < 256; i++) scripted_step(0.9f);
  int switches = shader_switch_count;
  chase(0);
  EXPECT_GT(shader_switch_count, switches);
  EXPECT_EQ(shader_current_slot, SHADER_FIXED);
  EXPECT_GT(model_triangles_drawn, 0);
  expect_world(read("world_chase_shaders.png"), 70, 1000);
  shaders_active = 0;
}

TEST_F(WorldGl, OnBikeAndFreeViewsDrawStatuesAndBillboards) {
  start_race();
  for (int i = 0; i < 128; i++) scripted_step(0.9f);
  RiderRecord *bike = riders[0];

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_set_projection(kWidth, kHeight, 90);
  camera_on_bike(bike->bodies[BODY_RIDER], 0);
  EXPECT_GT(billboards_drawn, 0);
  int bikes_and_statues = model_triangles_drawn;
  Picture on_bike = read("world_on_bike.png");
  expect_sky_on_top(on_bike);
  // The statues alone, drawn again from the same eye, add triangles.
  render_draw_statues(camera_state.position);
  EXPECT_GT(model_triangles_drawn, bikes_and_statues);

  // From behind and above the gate, looking at the riders.
  const dReal *c = dBodyGetPosition(bike->bodies[BODY_CHASSIS]);
  const dReal *r = dBodyGetRotation(bike->bodies[BODY_CHASSIS]);
  free_camera.position[0] = (float)(c[0] + 40 * r[2]);
  free_camera.position[1] = (float)c[1] + 15;
  free_camera.position[2] = (float)(c[2] + 40 * r[10]);
  float d[3] = {(float)c[0] - free_camera.position[0], (float)c[1] - free_camera.position[1],
                (float)c[2] - free_camera.position[2]};
  free_camera.yaw = atan2f(d[0], d[2]);
  free_camera.pitch = atan2f(d[1], sqrtf(d[0] * d[0] + d[2] * d[2]));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_set_projection(kWidth, kHeight, 90);
  camera_free();
  EXPECT_GT(billboards_drawn, 0);
  EXPECT_GT(model_triangles_drawn, 0);
  expect_world(read("world_free.png"), 80, 200);
}

// A tree seen from close by, looking at its middle: its crown fills the
// centre, and around it the sky and grass show through the clear part of
// its image instead of a black rectangle.
TEST_F(WorldGl, TreeBillboardsStandInTheWorldWithoutABackground) {
  const float kFenceClear = 10;
  start_race();
  const Billboard *tree = nullptr;
  const Billboard *billboards = vorl_array_items<Billboard>(&track_billboards);
  for (int i = first_track_billboard; i < track_billboards.count && !tree; i++) {
    const char *name = texture_name(billboards[i].texture);
    if (name && strstr(name, "/tree-")) tree = &billboards[i];
  }
  ASSERT_NE(tree, nullptr);

  float middle = tree->y + tree->width / 2;
  free_camera.position[0] = tree->x;
  free_camera.position[1] = middle;
  // Seen from the field's side, not through the fence along its edge.
  bool from_low_z = tree->z - tree->width > kFenceClear;
  free_camera.position[2] = from_low_z ? tree->z - tree->width : tree->z + tree->width;
  free_camera.yaw = from_low_z ? 0 : (float)PI;
  free_camera.pitch = 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_set_projection(kWidth, kHeight, 90);
  camera_free();
  EXPECT_GT(billboards_drawn, 0);
  Picture p = read("world_tree.png");

  const uint8_t *crown = p.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(crown[1], crown[0] + 40);
  EXPECT_GT(crown[1], crown[2] + 40);
  const uint8_t black[3] = {0, 0, 0};
  int all = kWidth * kHeight;
  EXPECT_LT(all - p.differing(black, 24, 0, 0, kWidth, kHeight), all / 100);
  expect_sky_on_top(p);
}

TEST_F(WorldGl, TitleViewShowsTheTitleOverBlack) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render_set_projection(kWidth, kHeight, 90);
  render_loading_screen("");
  Picture p = read("title.png");
  // 4:3 is narrower than the 2:1 title: it fills the height, its sides cut.
  // Its evening sky is bluer above, its hill green below.
  EXPECT_GT(p.mean(2, 0, 0, kWidth, kHeight / 8), p.mean(1, 0, 0, kWidth, kHeight / 8) + 20);
  EXPECT_GT(p.mean(1, 0, 7 * kHeight / 8, kWidth, kHeight), p.mean(2, 0, 7 * kHeight / 8, kWidth, kHeight) + 20);

  // Wider than 2:1 it fills the width and still covers the black.
  glClear(GL_COLOR_BUFFER_BIT);
  render_set_projection(kWidth, kHeight / 4, 90);
  render_loading_screen("");
  Picture wide = read("title_wide.png");
  const uint8_t black[3] = {0, 0, 0};
  int band_top = kHeight - kHeight / 4;  // the viewport is the bottom quarter
  EXPECT_EQ(wide.differing(black, 8, 0, band_top, kWidth, kHeight), kWidth * kHeight / 4);
}

TEST_F(WorldGl, ARaceDrawnEveryStepWritesTheSameDemoAsOneNeverDrawn) {
  std::string headless = record_race(128 * 6, false);
  ASSERT_GT(headless.size(), 1000u);
  std::string drawn = record_race(128 * 6, true);
  EXPECT_TRUE(headless == drawn) << "sizes " << headless.size() << " and " << drawn.size();
}

}  // namespace
