// A session on the sample track with a window: the terrain, the track's
// objects and forty bikes load with their textures and models, and a second
// session re-stamps what it uses and purges the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/session.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "gfx/gl_extensions.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"
#include "tests/common/gl_window.h"
#include "track/track.h"

namespace {

class SessionGl : public RabbithillSession {
 protected:
  void SetUp() override {
    RabbithillSession::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(320, 240));
    gl_probe_extensions();
    shaders_active = shader_build_programs();
  }
  void TearDown() override {
    RabbithillSession::TearDown();
    textures_reset_for_tests();
    models_reset_for_tests();
  }
  int console_lines_with(const char *text) {
    int n = 0;
    for (auto &line : console_ring) n += strstr(line, text) != nullptr;
    return n;
  }
  GlWindow window_;
};

TEST_F(SessionGl, FortyRidersLoadEveryTextureAndModel) {
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < 40; i++) lineup[i] = LINEUP_AUTOPILOT;
  session_start(lineup, 0, 0, 0, 1, 0);
  EXPECT_EQ(console_lines_with("Can't load"), 0);
  EXPECT_EQ(console_lines_with("Can't open"), 0);
  int bikes = 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    const RiderRecord *r = riders[slot];
    if (!r) continue;
    bikes++;
    EXPECT_NE(r->bike_texture, 0) << slot;
    EXPECT_NE(r->wheel_texture, 0) << slot;
    EXPECT_NE(r->body_texture, 0) << slot;
    EXPECT_NE(r->head_texture, 0) << slot;
    EXPECT_NE(r->number_plate_texture, 0) << slot;
    for (const ModelMesh *m : {r->frame_model, r->fork_upper_model, r->fork_lower_model, r->swingarm_model,
                               r->front_wheel_model, r->rear_wheel_model, r->body_model, r->head_model,
                               r->side_plates_model, r->front_plate_model, r->rider_plate_model}) {
      EXPECT_NE(m, nullptr) << slot;
    }
  }
  EXPECT_EQ(bikes, 40);
  EXPECT_GT(texture_memory_used, 0u);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

  // A reload raises the generations: what the new session uses stays.
  track_reload_requested = 1;
  session_start(lineup, 0, 0, 0, 1, 0);
  ASSERT_NE(riders[0], nullptr);
  EXPECT_EQ(riders[0]->frame_model->generation, model_generation);
  EXPECT_NE(texture_name(riders[0]->bike_texture), nullptr);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
