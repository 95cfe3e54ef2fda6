// Drawing reads the race and never writes it: the same race recorded with
// the HUD and overlays drawn every step and recorded headless gives the same
// demo, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "bike/physics_world.h"
#include "race/demo.h"
#include "race/rider_slots.h"
#include "tests/app/race_world.h"
#include "tests/gfx/gl_picture.h"
#include "track/track.h"
#include "ui/hud.h"

namespace {

const int kSlots[] = {7, 9, 11};

class DrawnRaceGl : public RaceWorld {
 protected:
  std::string record(bool drawn) {
    start_recorded_race(kSlots, 3);
    hud_settings = HudSettings{1, 1, 1, 1, 1, 0.02};
    for (int step = 0; step < 900; step++) {
      if (drawn) {
        gl_.clear(0, 0, 0);
        hud_draw(kSlots[step % 3]);
        hud_draw_overlays(kSlots[step % 3]);
      }
      scripted_step(0.9f);
    }
    demo_close_recording();
    return home_file("demos/default.dvdemo");
  }
  GlPicture gl_;
};

TEST_F(DrawnRaceGl, DrawingEveryStepLeavesTheDemoUnchanged) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(gl_.open());
  GlPicture::load_screen_font();
  hud_load_textures();
  std::string headless = record(false);
  std::string drawn = record(true);
  gl_.read_back();
  gl_.keep("drawn_race");
  gl_.close();
  ASSERT_GT(headless.size(), 1000u);
  EXPECT_TRUE(headless == drawn);
}

}  // namespace
