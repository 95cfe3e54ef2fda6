// Bikes and riders, and sprites, left out of a frame by the view volume: the
// picture with the volume is the picture without it, pixel for pixel,
// wherever the bike or sprite stands against the edges of the view, and one
// wholly out of view sends nothing to be drawn.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "bike/rider_record.h"
#include "gfx/gl_extensions.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "race/rider_slots.h"
#include "render/bike_draw.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/render_stats.h"
#include "render/view_volume.h"
#include "render/world.h"
#include "tests/app/race_world.h"
#include "tests/common/gl_window.h"
#include "track/track.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
const int kSlots[] = {0};

// The view turned from looking straight at the thing drawn, so that it
// crosses each edge of the view (45 degrees to the side, 36.9 above and below
// at 4:3) and leaves it.
const struct {
  float pitch, yaw;  // degrees
  bool out_of_view;
} kTurns[] = {
    {0, 0, false},   {0, 40, false}, {0, 50, false},  {0, -50, false}, {0, 60, false}, {0, -60, false}, {35, 0, false},
    {-35, 0, false}, {45, 0, false}, {-45, 0, false}, {0, 180, true},  {0, 100, true}, {80, 0, true},   {-85, 0, true},
};
constexpr float kDegree = (float)M_PI / 180;

class ViewCullGl : public RaceWorld {
 protected:
  void SetUp() override {
    RaceWorld::SetUp();
    if (!window_.open(kWidth, kHeight)) GTEST_SKIP() << "no display";
    gl_probe_extensions();
    render_init();
  }
  void TearDown() override {
    RaceWorld::TearDown();
    textures_reset_for_tests();
    models_reset_for_tests();
  }

  // The view from the eye turned by yaw and pitch, its volume set and active
  // when culled.
  void enter(const float eye[3], float pitch, float yaw, bool culled, float rotation[9]) {
    float view[16];
    camera_matrix_from_angles(rotation, pitch, yaw);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    render_set_projection(kWidth, kHeight, 90);
    render_view_matrix(rotation, view);
    glLoadMatrixf(view);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    render_set_track_light();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    view_volume_set_frame(eye, rotation);
    render_view_volume.active = culled;
  }

  // The bike and rider alone from the eye; the triangles sent come back.
  std::vector<uint8_t> draw(const float eye[3], float pitch, float yaw, bool culled, int *triangles) {
    float rotation[9];
    enter(eye, pitch, yaw, culled, rotation);
    model_triangles_drawn = 0;
    render_draw_bike_and_rider(riders[0], BIKE_VIEW_OUTSIDE, eye);
    render_view_volume.active = 0;
    *triangles = model_triangles_drawn;
    glFinish();
    return window_.read_back();
  }

  GlWindow window_;
};

TEST_F(ViewCullGl, CullingNeverChangesAPixelAndDropsWhatCannotShow) {
  start_recorded_race(kSlots, 1);
  for (int i = 0; i < 300; i++) scripted_step(0.9f);
  const dReal *p = dBodyGetPosition(riders[0]->bodies[BODY_CHASSIS]);
  const float eye[3] = {(float)p[0] + 20, (float)p[1] + 4, (float)p[2] - 20};
  float dx = (float)p[0] - eye[0], dy = (float)p[1] - eye[1], dz = (float)p[2] - eye[2];
  float yaw = atan2f(dx, dz), pitch = atan2f(dy, sqrtf(dx * dx + dz * dz));
  for (const auto &c : kTurns) {
    int all = 0, kept = 0;
    std::vector<uint8_t> whole = draw(eye, pitch + c.pitch * kDegree, yaw + c.yaw * kDegree, false, &all);
    std::vector<uint8_t> culled = draw(eye, pitch + c.pitch * kDegree, yaw + c.yaw * kDegree, true, &kept);
    EXPECT_EQ(whole, culled) << "turned " << c.pitch << " up, " << c.yaw << " across";
    EXPECT_GT(all, 0);
    if (c.out_of_view) {
      EXPECT_EQ(kept, 0) << "turned " << c.pitch << " up, " << c.yaw << " across";
    } else {
      EXPECT_LE(kept, all);
    }
  }
}

// A tall sprite and a wide one, translucent, standing apart and overlapping
// on screen.
TEST_F(ViewCullGl, SpritesOutOfViewAreLeftOutAndThePictureKept) {
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::vector<uint8_t> texels(4 * 4 * 4, 255);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  vorl_array_create(&track_billboards, sizeof(Billboard), 2);
  vorl_array_create(&billboard_sort_scratch, sizeof(int), 4);
  const Billboard sprites[] = {{0, 0, 0, 6, 0, 0.5f, 0, (int)texture, 200, 60, 60, 160},
                               {1, 1, 3, 2, 0, 4, 0, (int)texture, 60, 60, 200, 128}};
  for (const Billboard &b : sprites) vorl_array_push(&track_billboards, &b);
  for (int i = 0; i < 4; i++) vorl_array_push(&billboard_sort_scratch, &i);
  const float eye[3] = {12, 3, -12};
  float yaw = atan2f(-eye[0], -eye[2]), pitch = atan2f(-eye[1] + 2, sqrtf(eye[0] * eye[0] + eye[2] * eye[2]));
  auto draw = [&](const auto &turn, bool culled, int *drawn) {
    float rotation[9];
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    enter(eye, pitch + turn.pitch * kDegree, yaw + turn.yaw * kDegree, culled, rotation);
    render_draw_billboards(eye, rotation);
    render_view_volume.active = 0;
    *drawn = billboards_drawn;
    glFinish();
    return window_.read_back();
  };
  for (const auto &c : kTurns) {
    int all = 0, kept = 0;
    std::vector<uint8_t> whole = draw(c, false, &all);
    std::vector<uint8_t> culled = draw(c, true, &kept);
    EXPECT_EQ(whole, culled) << "turned " << c.pitch << " up, " << c.yaw << " across";
    if (c.out_of_view) {
      EXPECT_EQ(kept, 0) << "turned " << c.pitch << " up, " << c.yaw << " across";
    }
    if (c.pitch == 0 && c.yaw == 0) {
      EXPECT_EQ(kept, 2);
    }
  }
  vorl_array_free(&billboard_sort_scratch);
  vorl_array_free(&track_billboards);
  glDeleteTextures(1, &texture);
}

}  // namespace
