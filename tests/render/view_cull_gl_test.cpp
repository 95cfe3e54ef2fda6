// Bikes and riders left out of a frame by the view volume: the picture with
// the volume is the picture without it, pixel for pixel, wherever the bike
// stands against the edges of the view, and a bike wholly out of view sends
// nothing to be drawn.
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
#include "render/camera.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/view_volume.h"
#include "render/world.h"
#include "tests/app/race_world.h"
#include "tests/common/gl_window.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
const int kSlots[] = {0};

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

  // The bike and rider alone from the eye, the camera turned by yaw and
  // pitch; the triangles sent come back.
  std::vector<uint8_t> draw(const float eye[3], float pitch, float yaw, bool culled, int *triangles) {
    float rotation[9], view[16];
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
  // Straight at the chassis, then turned so that the bike crosses each edge
  // of the view (45 degrees to the side, 36.9 above and below at 4:3) and
  // leaves it.
  float dx = (float)p[0] - eye[0], dy = (float)p[1] - eye[1], dz = (float)p[2] - eye[2];
  float yaw = atan2f(dx, dz), pitch = atan2f(dy, sqrtf(dx * dx + dz * dz));
  const float degree = (float)M_PI / 180;
  const struct {
    float pitch, yaw;  // turned from looking at the chassis, degrees
    bool out_of_view;
  } cases[] = {
      {0, 0, false},   {0, 40, false}, {0, 50, false},  {0, -50, false}, {0, 60, false},
      {0, -60, false}, {35, 0, false}, {-35, 0, false}, {45, 0, false},  {-45, 0, false},
      {0, 180, true},  {0, 100, true}, {80, 0, true},   {-85, 0, true},
  };
  for (const auto &c : cases) {
    int all = 0, kept = 0;
    std::vector<uint8_t> whole = draw(eye, pitch + c.pitch * degree, yaw + c.yaw * degree, false, &all);
    std::vector<uint8_t> culled = draw(eye, pitch + c.pitch * degree, yaw + c.yaw * degree, true, &kept);
    EXPECT_EQ(whole, culled) << "turned " << c.pitch << " up, " << c.yaw << " across";
    EXPECT_GT(all, 0);
    if (c.out_of_view) {
      EXPECT_EQ(kept, 0) << "turned " << c.pitch << " up, " << c.yaw << " across";
    } else {
      EXPECT_LE(kept, all);
    }
  }
}

}  // namespace
