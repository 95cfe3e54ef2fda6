#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/vec.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/gfx/gl_picture.h"
#include "tests/race/race_fixture.h"
#include "ui/hud.h"

namespace {

// The view is 1 by 0.75 at distance 1 over 1024 x 768: 512 pixels a view unit.
const float kPixelsPerUnit = 512;

int picture_texture(const char *name) {
  uint8_t *chain;
  int w, h;
  if (!image_read_png_rgba(name, &chain, &w, &h)) return 0;
  image_build_mips(chain, w, h, 4, 0);
  int texture = (int)GlPicture::upload(chain, w, h);
  free(chain);
  return texture;
}

class HudGl : public GateRow {
 protected:
  void SetUp() override {
    GateRow::SetUp();
    SKIP_WITHOUT_DISPLAY();
    use_game_data();
    ASSERT_TRUE(gl_.open());
    GlPicture::load_screen_font();
    hud_textures = HudTextures{picture_texture("@tach.png"), picture_texture("@shifter.png"),
                               picture_texture("@pitboard.png")};
    ASSERT_NE(hud_textures.pit_board, 0);
    hud_settings = HudSettings{};
    sim_tick = 10 * 128;  // past the title
    rider_ = add_rider(0, "7");
    give_stamps(rider_, {100, 200, 300, 400, 500});
    RiderRecord *second = add_rider(1, "12");
    give_stamps(second, {110, 230, 330, 450, 600});
    running_order_count = 2;
    running_order[0] = RunningOrderEntry{0, 5, 500};
    running_order[1] = RunningOrderEntry{1, 5, 600};
  }
  void TearDown() override {
    gl_.close();
    GateRow::TearDown();
  }
  void draw(int slot) {
    gl_.clear(0, 0, 0);
    hud_draw(slot);
    hud_draw_overlays(slot);
    gl_.read_back();
  }
  bool red(int x, int y) {
    const uint8_t *p = gl_.pixel(x, y);
    return p[0] > 140 && p[1] < 60 && p[2] < 60;
  }
  // The window pixel of a point in view units.
  static void to_pixel(float x, float y, int *px, int *py) {
    *px = (int)lroundf((x + 1) * kPixelsPerUnit);
    *py = (int)lroundf((0.75f - y) * kPixelsPerUnit);
  }
  RiderRecord *rider_ = nullptr;
  GlPicture gl_;
};

TEST_F(HudGl, TheNeedleStandsAtTheAngleOfTheEngineSpeed) {
  const float scale = 0.23340251f * 0.75f;
  const float centre_x = 1 - scale, centre_y = -0.75f + scale;
  for (float rpm : {0.f, 4000.f, 8000.f, 12000.f, 16000.f}) {
    rider_->engine_speed = rpm / (float)RPM_PER_RADIAN_PER_SECOND;
    draw(0);
    if (rpm == 12000) gl_.keep("hud_needle_12000");
    float a = (rpm * 0.000046875f - 0.375f) * (float)TWO_PI;
    int x, y;
    to_pixel(centre_x + 0.55f * scale * sinf(a), centre_y + 0.55f * scale * cosf(a), &x, &y);
    EXPECT_TRUE(red(x, y)) << rpm;
    // Straight up is red only at 8000.
    to_pixel(centre_x, centre_y + 0.55f * scale, &x, &y);
    EXPECT_EQ(red(x, y), rpm == 8000) << rpm;
  }
}

TEST_F(HudGl, PitBoardTextStandsWhereTheBoardPutsIt) {
  rider_->gear = 4;
  hud_settings.draw_fps = 1;
  hud_settings.longest_frame_seconds = 0.02;
  console_clear();
  console_message("Checkpoint reached");
  rider_->finished = 1;
  riders[1]->finished = 1;
  draw(0);
  gl_.keep("hud_over_race");
  const float board = 0.6227179f * 0.75f * kPixelsPerUnit;  // pixels a board unit
  // The number "7": from (0.371, 0.680) board units, 0.0703 high.
  int x0 = (int)(0.37109375f * board), y1 = 768 - (int)(0.6796875f * board), h = (int)(0.0703125f * board);
  int dark = 0;
  for (int y = y1 - h + 1; y < y1; y++) {
    for (int x = x0; x < x0 + h; x++) dark += gl_.pixel(x, y)[0] < 150;
  }
  EXPECT_GT(dark, 10);
  // Left of the text the board face shows clean.
  for (int y = y1 - h + 1; y < y1; y++) EXPECT_GT(gl_.pixel(x0 - 20, y)[0], 200) << y;
  // "L6 P1" two lines lower at 1.25 times the size.
  int l_top = 768 - (int)((0.6796875f - 2 * 0.0703125f + 1.25f * 0.0703125f) * board);
  dark = 0;
  for (int y = l_top + 2; y < l_top + (int)(1.25f * h) - 2; y++) {
    for (int x = x0; x < x0 + 4 * h; x++) dark += gl_.pixel(x, y)[0] < 80;
  }
  EXPECT_GT(dark, 40);
  // The gear atlas: cell (1, 1), the fifth gear's numeral, yellow at the
  // instrument's centre.
  int cx, cy, yellow = 0;
  const float scale = 0.23340251f * 0.75f;
  to_pixel(1 - scale, -0.75f + scale, &cx, &cy);
  for (int y = cy - 25; y < cy + 25; y++) {
    for (int x = cx - 25; x < cx + 25; x++) {
      const uint8_t *p = gl_.pixel(x, y);
      yellow += p[0] > 200 && p[1] > 180 && p[2] < 100;
    }
  }
  EXPECT_GT(yellow, 50);
}

TEST_F(HudGl, OverlaysShowResultsThenTheReadouts) {
  rider_->finished = 1;
  riders[1]->finished = 1;
  hud_settings.draw_fps = 1;
  hud_settings.longest_frame_seconds = 0.02;
  draw(1);
  gl_.keep("hud_results");
  // 50 lines of 15.36 pixels; the table starts a quarter line in and down.
  // Its rows: the own (slot 1, second) white, the leader grey 0.75.
  auto brightest_in_rows = [&](int y0, int y1, int x0, int x1) {
    int best = 0;
    for (int y = y0; y < y1; y++) {
      for (int x = x0; x < x1; x++) best = std::max<int>(best, gl_.pixel(x, y)[1]);
    }
    return best;
  };
  const float line = 15.36f;
  int row0 = (int)(2.25f * line), row1 = (int)(3.25f * line);
  EXPECT_LE(brightest_in_rows(row0 + 2, row0 + 13, 0, 300), 200);
  EXPECT_GT(brightest_in_rows(row1 + 2, row1 + 13, 0, 300), 235);
  // The readouts stand right of the table: "FPS - 50" on the first line.
  int table_right = (int)(19.75f * line);
  EXPECT_GT(brightest_in_rows(2, 14, table_right, table_right + 120), 150);
  EXPECT_LT(brightest_in_rows(2, 14, 19 * (int)line + 6, table_right - 2), 80);
}

TEST_F(HudGl, AnEmptySlotDrawsNoInstruments) {
  draw(50);
  int lit = 0;
  for (int y = 384; y < 768; y++) {
    for (int x = 0; x < 1024; x++) lit += gl_.pixel(x, y)[0] > 20;
  }
  EXPECT_EQ(lit, 0);
}

}  // namespace
