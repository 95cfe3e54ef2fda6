// The track editor in the real game, played only through injected input: a
// brush stroke, a timing gate dragged, the track saved; then the saved track
// raced on in a second run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "tests/common/temp_home.h"
#include "tests/common/wait_until.h"
#include "tests/common/x_input_driver.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kLeftButton = 1;
// The panel is 64 units a window height; its rows, one unit high, are 1.5
// apart from 1.5 down, so the first mode button, Raise, has its middle one
// unit below the top.
constexpr int kRaiseButtonX = 80, kRaiseButtonY = kHeight * 1 / 64;

// A track's heights as its folder holds them: the range in terrain.hf, the
// samples in terrain.png.
struct SavedHeights {
  int levels = 0;
  float cell = 0, low = 0, high = 0;
  int side = 0;
  std::vector<uint16_t> samples;

  bool read(const std::string &folder) {
    FILE *f = fopen((folder + "terrain.hf").c_str(), "r");
    if (!f) return false;
    int got = fscanf(f, "%d %f %f %f", &levels, &cell, &low, &high);
    fclose(f);
    if (got != 4) return false;
    uint16_t *image = nullptr;
    int w = 0, h = 0;
    if (!image_read_png_gray16((folder + "terrain.png").c_str(), &image, &w, &h)) return false;
    side = w;
    samples.assign(image, image + (size_t)w * (size_t)h);
    free(image);
    return w == h;
  }
  float extent() const { return (float)side * cell - cell; }
  // The vertex nearest the world point.
  float at(float x, float z) const {
    int i = (int)std::lround(x / cell), j = (int)std::lround(z / cell);
    return low + (high - low) * (float)samples[(size_t)j * side + i] / 65535;
  }
  // One step of the samples: what writing the heights may change.
  float step() const { return (high - low) / 65535; }
};

// The gates of a timing_gates file: width, position, direction per line.
struct Gate {
  float width, x, y, z, dx, dy, dz;
};

std::vector<Gate> read_gates(const std::string &path) {
  std::vector<Gate> gates;
  std::string text = read_file(path);
  size_t at = text.find("checkpoints:");
  if (at == std::string::npos) return gates;
  std::istringstream lines(text.substr(at + 12));
  std::string line;
  while (std::getline(lines, line)) {
    Gate g;
    if (sscanf(line.c_str(), " %f [ %f %f %f ] [ %f %f %f ]", &g.width, &g.x, &g.y, &g.z, &g.dx, &g.dy, &g.dz) == 7) {
      gates.push_back(g);
    }
  }
  return gates;
}

class EditorEndToEndGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!driver_.connected()) GTEST_SKIP() << "no display with the X test extension";
    // A small window keeps software drawing quick; the config places it.
    write_file(home_dir() + "config", "video_mode=Windowed\nxres=640\nyres=480\n");
  }

  // The window pixel of a world point in the editor's opening view: centred
  // on the middle of the terrain, the window's height showing half of it.
  static void pixel_of(float extent, float x, float z, int *px, int *py) {
    float pixels_per_unit = 2 * (float)kHeight / extent;
    *px = (int)std::lround((x - extent / 2) * pixels_per_unit) + kWidth / 2;
    *py = (int)std::lround((z - extent / 2) * pixels_per_unit) + kHeight / 2;
  }

  XInputDriver driver_;
};

TEST_F(EditorEndToEndGl, StrokeGateAndSaveMakeATrackThatRaces) {
  std::string data_track = std::string(DV_GAME_DIR) + "/rabbithill/";
  std::string saved_track = home_dir() + "rabbithill/";
  SavedHeights before;
  ASSERT_TRUE(before.read(data_track));
  std::vector<Gate> gates_before = read_gates(data_track + "timing_gates");
  ASSERT_GT(gates_before.size(), 8u);
  float extent = before.extent();

  ASSERT_TRUE(driver_.start_game(root(), {"--editor", "--track", "rabbithill"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  // The race opens under the main menu; Tab then turns the view to the editor.
  // Every input below returns once the game has shown the frames that take
  // it in: a click lands on the panel the game has drawn under the pointer.
  ASSERT_TRUE(driver_.tap_key("Escape"));
  ASSERT_TRUE(driver_.tap_key("Tab"));

  // Smooth by its key with the pointer on the map, then Raise by its button
  // at the top of the panel; a stroke held on open ground, well clear of the
  // panel and the gates. Raise lifts the ground to its full height at the
  // stroke's first step.
  const float brush_x = 600, brush_z = 640;
  int px, py;
  pixel_of(extent, brush_x, brush_z, &px, &py);
  driver_.move_pointer(px, py);
  ASSERT_TRUE(driver_.tap_key("1"));
  driver_.move_pointer(kRaiseButtonX, kRaiseButtonY);
  driver_.click(kLeftButton);
  pixel_of(extent, brush_x, brush_z, &px, &py);
  driver_.move_pointer(px, py);
  driver_.press_button(kLeftButton);
  driver_.release_button(kLeftButton);

  // Timing Gate mode, and gate 8 dragged 30 units along x in small moves.
  ASSERT_TRUE(driver_.tap_key("9"));
  const Gate &gate = gates_before[8];
  pixel_of(extent, gate.x, gate.z, &px, &py);
  driver_.move_pointer(px, py);
  driver_.press_button(kLeftButton);
  const int moves = 10, pixels_per_move = 6;  // 60 pixels: 30 units at this zoom
  for (int i = 1; i <= moves; i++) driver_.move_pointer(px + i * pixels_per_move, py);
  driver_.release_button(kLeftButton);

  // The save writes the track's files one after another within a step,
  // "edinfo" last.
  ASSERT_TRUE(driver_.tap_key("s"));
  ASSERT_TRUE(wait_until([&] {
    bool written = false;
    read_file(saved_track + "edinfo", &written);
    return written;
  })) << driver_.log();
  driver_.close_window();
  EXPECT_EQ(driver_.wait_for_exit(), 0) << driver_.errors();
  // Every writer of the save found its file.
  EXPECT_EQ(driver_.log().find("Can't open"), std::string::npos) << driver_.log();

  // The stroke raised the ground under the pointer by the full 2^Strength
  // feet of Raise (a Smooth stroke, had the button been missed, moves it far
  // less) and left far ground be.
  SavedHeights after;
  ASSERT_TRUE(after.read(saved_track)) << driver_.log();
  ASSERT_EQ(after.side, before.side);
  float tolerance = 2 * (before.step() + after.step());
  EXPECT_NEAR(after.at(brush_x, brush_z), before.at(brush_x, brush_z) + 8, 0.25f);
  EXPECT_NEAR(after.at(200, 900), before.at(200, 900), tolerance);
  // The dragged gate stands where the pointer left it, on the ground plane;
  // the others are as they were.
  std::vector<Gate> gates_after = read_gates(saved_track + "timing_gates");
  ASSERT_EQ(gates_after.size(), gates_before.size());
  float unit = extent / (2 * (float)kHeight);
  EXPECT_NEAR(gates_after[8].x, gate.x + moves * pixels_per_move * unit, 2 * unit);
  EXPECT_NEAR(gates_after[8].z, gate.z, 2 * unit);
  EXPECT_EQ(gates_after[8].y, 0);
  EXPECT_NEAR(gates_after[7].x, gates_before[7].x, 0.01f);
  EXPECT_NEAR(gates_after[9].z, gates_before[9].z, 0.01f);

  // The saved track is the home's rabbithill now: a race starts on it.
  ASSERT_TRUE(driver_.start_game(root(), {"--track", "rabbithill"}));
  ASSERT_TRUE(driver_.wait_for_window()) << driver_.log();
  // Each frame of the loop runs at least one step.
  ASSERT_TRUE(driver_.wait_for_frames(2)) << driver_.log();
  driver_.close_window();
  EXPECT_EQ(driver_.wait_for_exit(), 0) << driver_.errors();
  std::string log = driver_.log();
  size_t loaded = log.find("] Loading track...");
  ASSERT_NE(loaded, std::string::npos) << log;
  EXPECT_NE(log.find("] Loading bikes...", loaded), std::string::npos) << log;
  EXPECT_EQ(log.find("Error reading heights"), std::string::npos) << log;
  EXPECT_EQ(log.find("Bad height field"), std::string::npos) << log;
  // The race ran: the frame loop stepped the simulation. How far it got
  // depends on how busy the machine is, so any step will do.
  long steps = 0;
  size_t ran = log.find("] Frame loop ran ");
  ASSERT_NE(ran, std::string::npos) << log;
  ASSERT_EQ(sscanf(log.c_str() + ran, "] Frame loop ran %*d frames and %ld steps", &steps), 1);
  EXPECT_GT(steps, 0);
}

}  // namespace
