/*
 * Writes small track folders into a temporary home, loads them through terrain_load and checks the
 * resulting heights, ground types, shading, shadows, decals and console messages. One fixture
 * works on the global terrain and its files; a second derives from it and feeds text straight to
 * the ground type parsers on a Terrain of its own. Messages are looked up in the shared
 * console_ring, which has to be cleared before a check that must not see older lines. Tests that
 * save set track_dir first, read the results back from the home folder, and free a loaded terrain
 * before loading it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fs.h"
#include "core/string_suffix.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "terrain/ground_types.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "tests/common/temp_home.h"
#include "track/track.h"

namespace {

// The smallest level count the loader takes: the bad header test has 5 refused.
const int LEVELS = 6;
// 2 << 6 is 128 cells a side, and the closing row of vertices makes 129. The tilemap has 64 tiles
// a side, so a tile spans two cells each way.
const int N = (2 << LEVELS) + 1;
const int TILES = 1 << LEVELS;

// Matches a whole line, not a part of it. The tileinfo warnings are stored with their newline, so
// the expected text for those must end in \n, while the loader's own messages have none.
bool console_has(const std::string &text) {
  for (auto &line : console_ring) {
    if (text == line) return true;
  }
  return false;
}

// A binary PPM with one byte value in all three channels, so a test can check any texel without
// working out its position.
std::string ppm(int w, int h, uint8_t fill) {
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + std::string((size_t)w * h * 3, (char)fill);
}

// A track folder "t" in the data folder: heights in a ':' section from a
// sample function, uniform shading, a tilemap and three ground types.
struct TrackFiles {
  // Level count, cell size, lowest and highest height. The trailing space parts the last number
  // from the ':' that write_track may put after it.
  std::string header = "6 2.0 -10.0 30.0 ";
  // Unsigned 16-bit samples, low byte first, row by row: 0 stands for the lowest height and 65535
  // for the highest.
  std::string samples;
  std::string shading = ppm(N, N, 40);
  // Every tile is ground type 1, so a zero read back can only come from filling in missing bytes.
  std::string tilemap = std::string((size_t)TILES * TILES, '\1');
  // A type comes into being at its addtile line; the texture line before it only describes the
  // type to come.
  std::string tileinfo = "texture @t/a.png\naddtile\ntexture @t/b.png\naddtile\ntexture @t/c.png\naddtile\n";
  TrackFiles() {
    for (int j = 0; j < N; j++) {
      for (int i = 0; i < N; i++) {
        unsigned s = (unsigned)((i * 977 + j * 331) % 65536);
        samples += (char)(s & 0xFF);
        samples += (char)(s >> 8);
      }
    }
  }
  // Must stay the same formula as in the constructor, since tests compute expected heights from
  // it. For i = 17, j = 5 it gives 16609 + 1655 = 18264, a height of about 1.148.
  static unsigned sample(int i, int j) { return (unsigned)((i * 977 + j * 331) % 65536); }
};

class TerrainFiles : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    console_clear();
    terrain_reset_for_tests();
    track_dir = nullptr;
  }
  // The terrain goes before the texture table is reset, and the temporary folders go last.
  void TearDown() override {
    terrain_free(terrain);
    textures_reset_for_tests();
    track_dir = nullptr;
    TempHome::TearDown();
  }
  // Without the section the header ends before the ':', which sends the loader to terrain.png, or
  // to a flat field if there is none.
  void write_track(const TrackFiles &f, bool with_section = true) {
    std::string dir = data_dir() + "t/";
    write_file(dir + "terrain.hf", f.header + (with_section ? ":" + f.samples : ""));
    write_file(dir + "shadingx2.ppm", f.shading);
    write_file(dir + "tilemap", f.tilemap);
    write_file(dir + "tileinfo", f.tileinfo);
  }
  // Goes through a real file because the parsers read a FileStream; the caller closes it.
  FileStream *stream_of(const std::string &text) {
    write_file(data_dir() + "text", text);
    return fs_open("@text", "rb");
  }
};

TEST_F(TerrainFiles, LoadsHeightsGroundTypesAndRenderState) {
  write_track(TrackFiles());
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_EQ(terrain->vertices_per_side, N);
  // 128 cells of 2.0 each.
  EXPECT_FLOAT_EQ(terrain->extent, 256.0f);
  for (int j : {0, 5, N - 1}) {
    for (int i : {0, 17, N - 1}) {
      float expected = -10.0f + (float)TrackFiles::sample(i, j) * 40.0f / 65535.0f;
      EXPECT_FLOAT_EQ(terrain->heights[j * N + i], expected);
    }
  }
  EXPECT_EQ(terrain->tile_count, 3);
  EXPECT_EQ(terrain->render_method, 1);
  EXPECT_TRUE(console_has("Terrain texture rendering with TexSubImage"));
  EXPECT_EQ(terrain->shading[0], 40);
  EXPECT_EQ(terrain->shadows[0], 0);
  EXPECT_EQ(terrain->far_texture_stamps[0], -1);
  EXPECT_EQ(terrain->camera_cell_x, -1000000);
  EXPECT_EQ(terrain->decals.data, nullptr);
  // A plain ground type is its own transition: its index in both halves and no mask bits, here
  // 65536 + 256.
  EXPECT_EQ(terrain->tile_transition[1], 1 << 16 | 1 << 8);
}

// The cases cover level counts outside the range, cell sizes that are zero, negative or not
// finite, a maximum below the minimum, an infinite maximum, missing fields and text. 1e38 is
// finite by itself, but 128 cells of it overflow a float.
TEST_F(TerrainFiles, BadHeadersAreRefusedAndNothingStays) {
  const char *headers[] = {
      "5 2 0 10 ",   "13 2 0 10 ", "-1 2 0 10 ", "6 0 0 10 ",    "6 -2 0 10 ", "6 nan 0 10 ",
      "6 inf 0 10 ", "6 2 10 0 ",  "6 2 0 inf ", "6 1e38 0 10 ", "6 2 0 ",     "x",
  };
  for (const char *h : headers) {
    // Otherwise the message left by the previous header would satisfy the check for this one.
    console_clear();
    TrackFiles f;
    f.header = h;
    write_track(f);
    EXPECT_EQ(terrain_load(terrain, "@t", 1), 0) << h;
    EXPECT_TRUE(console_has("Bad height field parameters")) << h;
    EXPECT_EQ(terrain->heights, nullptr);
    EXPECT_EQ(terrain->lod_active, nullptr);
  }
}

TEST_F(TerrainFiles, ShortHeightSectionAndTilemapAreZeroFilledWithAWarning) {
  TrackFiles f;
  // Two bytes a sample times N samples is exactly one row, so row N - 2 must still read back
  // whole.
  f.samples.resize(f.samples.size() - 2 * N);  // the last row missing
  f.tilemap.resize(f.tilemap.size() / 2);
  write_track(f);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_FLOAT_EQ(terrain->heights[N * N - 1], -10.0f);
  EXPECT_FLOAT_EQ(terrain->heights[(N - 2) * N + 3], -10.0f + (float)TrackFiles::sample(3, N - 2) * 40.0f / 65535.0f);
  EXPECT_EQ(terrain->tilemap[TILES * TILES - 1], 0);
  EXPECT_EQ(terrain->tilemap[0], 1);
  EXPECT_TRUE(console_has("Warning: the height section of terrain.hf is short; the rest is filled with zeros"));
  EXPECT_TRUE(console_has("Warning: tilemap is short; the rest is filled with zeros"));
}

TEST_F(TerrainFiles, TilemapBytesAreLoweredToTheLastGroundType) {
  TrackFiles f;
  // The cast keeps the byte pattern of 200; with three types it must come out as index 2, so later
  // lookups by tile stay inside the table.
  f.tilemap[5] = (char)200;
  write_track(f);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_EQ(terrain->tilemap[5], 2);
}

TEST_F(TerrainFiles, ATrackWithoutGroundTypesFailsToLoad) {
  TrackFiles f;
  f.tileinfo = "texture @t/a.png\n";  // never added
  write_track(f);
  EXPECT_EQ(terrain_load(terrain, "@t", 1), 0);
  EXPECT_TRUE(console_has("No ground types in '@t'"));
  EXPECT_EQ(terrain->heights, nullptr);
}

// Vertices past the image take its nearest edge sample. Column 128 of row 0 gets 200 from column
// 1, and row 128, column 7 gets 400 from the bottom right corner.
TEST_F(TerrainFiles, HeightsFromThePngRepeatItsLastRowAndColumn) {
  TrackFiles f;
  write_track(f, false);
  std::vector<uint16_t> small = {100, 200, 300, 400};  // 2 x 2
  ASSERT_EQ(image_write_png_gray16("@t/terrain.png", small.data(), 2, 2), 1);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  auto h = [](unsigned s) { return -10.0f + (float)s * 40.0f / 65535.0f; };
  EXPECT_FLOAT_EQ(terrain->heights[0], h(100));
  EXPECT_FLOAT_EQ(terrain->heights[N - 1], h(200));
  EXPECT_FLOAT_EQ(terrain->heights[(N - 1) * N + 7], h(400));
}

TEST_F(TerrainFiles, NoHeightsAnywhereIsAFlatFieldAtTheMinimum) {
  write_track(TrackFiles(), false);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_FLOAT_EQ(terrain->heights[0], -10.0f);
  EXPECT_FLOAT_EQ(terrain->heights[N * N / 2], -10.0f);
}

// shadingx2.ppm holds values used as they are and shading.ppm full intensity ones, which are
// halved: 201 becomes 100. The second is read only when the first is absent; a faulty
// shadingx2.ppm fails the load even with a good shading.ppm beside it.
TEST_F(TerrainFiles, ShadingFilesAndTheirFailures) {
  TrackFiles f;
  write_track(f);
  std::string dir = data_dir() + "t/";
  std::remove((dir + "shadingx2.ppm").c_str());
  EXPECT_EQ(terrain_load(terrain, "@t", 1), 0);
  EXPECT_TRUE(console_has("Can't open '@t/shading.ppm'"));
  write_file(dir + "shading.ppm", ppm(N, N, 201));
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_EQ(terrain->shading[0], 100);  // full intensity halved
  terrain_free(terrain);
  write_file(dir + "shadingx2.ppm", ppm(4, 4, 1));
  EXPECT_EQ(terrain_load(terrain, "@t", 1), 0);
  EXPECT_TRUE(console_has("Bad shading dimensions (4x4)"));
  // A maximum value of 0 makes the header itself invalid, so this is reported as a read error
  // before the size counts.
  write_file(dir + "shadingx2.ppm", "P6\n1 1\n0\nabc");
  EXPECT_EQ(terrain_load(terrain, "@t", 1), 0);
  EXPECT_TRUE(console_has("Error reading shading"));
  EXPECT_EQ(terrain->shading, nullptr);
}

// A light value of 250 is stored as 255 - 250 = 5. The file is optional, but one of the wrong size
// fails the whole load.
TEST_F(TerrainFiles, ShadowsAreTheInverseOfTheLightImage) {
  TrackFiles f;
  write_track(f);
  std::string light = "P5\n" + std::to_string(N) + " " + std::to_string(N) + "\n255\n" +
                      std::string((size_t)N * N, (char)250);
  write_file(data_dir() + "t/shadows.pgm", light);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_EQ(terrain->shadows[77], 5);
  terrain_free(terrain);
  write_file(data_dir() + "t/shadows.pgm", "P5\n2 2\n255\nabcd");
  EXPECT_EQ(terrain_load(terrain, "@t", 1), 0);
  EXPECT_EQ(terrain->shadows, nullptr);
}

TEST_F(TerrainFiles, SaveAndLoadRoundTripWithinOneStep) {
  write_track(TrackFiles());
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  track_dir = "t";
  terrain_deform(terrain, 60.0f, 70.0f, 20.0f, 9.0f);
  // Copied out because terrain_free releases the arrays before the comparison.
  std::vector<float> before(terrain->heights, terrain->heights + N * N);
  std::vector<uint8_t> shading(terrain->shading, terrain->shading + N * N * 3);
  ASSERT_EQ(terrain_save(terrain), 1);
  EXPECT_EQ(terrain->modified, 0);
  float range = terrain->max_height - terrain->min_height;
  bool ok;
  read_file(home_dir() + "t/terrain.png", &ok);
  EXPECT_TRUE(ok);
  read_file(home_dir() + "t/decals", &ok);
  EXPECT_FALSE(ok);  // loaded without one, saved without one
  terrain_free(terrain);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  // Heights are saved as 16-bit samples over the terrain's range, so a value may move by up to one
  // step, range / 65535.
  for (int i = 0; i < N * N; i++) ASSERT_NEAR(terrain->heights[i], before[i], range / 65535.0f) << i;
  EXPECT_EQ(std::vector<uint8_t>(terrain->shading, terrain->shading + N * N * 3), shading);
  std::string full = read_file(home_dir() + "t/shading.ppm");
  // The saved shading.ppm is at full intensity, so a stored 40 is written as 80, and doubled
  // values stop at 255.
  EXPECT_EQ((uint8_t)full[full.size() - 1], std::min(2 * shading.back(), 255));
}

TEST_F(TerrainFiles, ASaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
  TrackFiles f;
  write_track(f, false);
  std::vector<uint16_t> old(N * N, 7);
  ASSERT_EQ(image_write_png_gray16("@t/terrain.png", old.data(), N, N), 1);
  std::string old_png = read_file(home_dir() + "t/terrain.png");
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  track_dir = "t";
  // Neither folder can take the temporary file.
  std::filesystem::create_directories(home_dir() + "t/terrain.png.tmp/x");
  // A directory of that name with something inside can be neither opened for writing nor simply
  // replaced. Both folders are blocked so that the save has nowhere else to go.
  std::filesystem::create_directories(data_dir() + "t/terrain.png.tmp/x");
  EXPECT_EQ(terrain_save(terrain), 0);
  EXPECT_TRUE(console_has("Can't open 'terrain.png'"));
  EXPECT_EQ(read_file(home_dir() + "t/terrain.png"), old_png);
}

TEST_F(TerrainFiles, AFlatFieldSavesAsZerosAndReloadsFlat) {
  write_track(TrackFiles());
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  for (int i = 0; i < N * N; i++) terrain->heights[i] = 4.5f;
  track_dir = "t";
  ASSERT_EQ(terrain_save(terrain), 1);
  uint16_t *samples;
  int w, h;
  ASSERT_EQ(image_read_png_gray16("@t/terrain.png", &samples, &w, &h), 1);
  for (int i = 0; i < w * h; i++) ASSERT_EQ(samples[i], 0);
  // image_read_png_gray16 hands over a malloc'd buffer.
  free(samples);
  terrain_free(terrain);
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  EXPECT_FLOAT_EQ(terrain->heights[123], 4.5f);
  EXPECT_FLOAT_EQ(terrain->max_height, 4.5f);
}

TEST_F(TerrainFiles, DecalsLoadWithTheirImagesAndSaveBack) {
  TrackFiles f;
  write_track(f);
  ASSERT_EQ(
      image_write_png_rgb("@t/mark.png", (const uint8_t *)"\x10\x20\x30\x10\x20\x30\x10\x20\x30\x10\x20\x30", 2, 2), 1);
  // Writing to an '@' path lands in the home folder, so the image is moved to the data folder,
  // where the rest of this track lives.
  write_file(data_dir() + "t/mark.png", read_file(home_dir() + "t/mark.png"));
  std::remove((home_dir() + "t/mark.png").c_str());
  write_file(data_dir() + "t/decals",
             "[ 10 20 ] 0.5 4 2 @t/mark.png\n[30 40] 0 1 1 @t/none.png\n[1 2] 0 1 1 @t/mark.png\n");
  ASSERT_EQ(terrain_load(terrain, "@t", 1), 1);
  ASSERT_EQ(terrain->decals.count, 2);  // the one without an image is dropped
  const Decal &d = vorl_array_items<Decal>(&terrain->decals)[0];
  EXPECT_FLOAT_EQ(d.sin_angle, sinf(0.5f));
  EXPECT_NE(d.pixels, nullptr);
  // The grid holds indices into the decal array, not copies; the decal at (10, 20) falls in the
  // first cell.
  EXPECT_EQ(vorl_array_items<int>(&terrain->decal_grid[0])[0], 0);
  track_dir = "t";
  ASSERT_EQ(terrain_save(terrain), 1);
  std::string saved = read_file(home_dir() + "t/decals");
  // Numbers are written back with six decimals, and the spaces inside the brackets are not kept.
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "[10.000000 20.000000] 0.500000 4.000000 2.000000 @t/mark.png");
}

TEST_F(TerrainFiles, HardwareMethodKeepsLowDetailPiecesInStepWithDeformation) {
  write_track(TrackFiles());
  ASSERT_EQ(terrain_load(terrain, "@t", 2), 1);
  EXPECT_EQ(terrain->render_method, 2);
  EXPECT_TRUE(console_has("Terrain texture rendering with CopyTexSubImage"));
  ASSERT_EQ(terrain->low_detail_count, 1);
  // One piece covers the whole 256 extent, so positions scale by 1 / 256 to reach texture range 0
  // to 1.
  EXPECT_FLOAT_EQ(terrain->low_detail_scale, 1.0f / 256);
  EXPECT_EQ(terrain->low_detail_dirty[0], 0);
  terrain_deform(terrain, 30.0f, 30.0f, 6.0f, 1.0f);
  // One bit a piece: deforming sets it, and uploading the shading clears it.
  EXPECT_EQ(terrain->low_detail_dirty[0] & 1, 1);
  terrain_upload_dirty_shading(terrain, 1);
  EXPECT_EQ(terrain->low_detail_dirty[0] & 1, 0);
  // Method 3 without framebuffer objects falls back to the software method.
  terrain_free(terrain);
  ASSERT_EQ(terrain_load(terrain, "@t", 3), 1);
  EXPECT_EQ(terrain->render_method, 1);
  EXPECT_EQ(terrain->low_detail_textures, nullptr);
}

// Parses into a private Terrain, so the global one stays unloaded and TerrainFiles' TearDown has
// no types to clear from it.
class Tileinfo : public TerrainFiles {
 protected:
  std::unique_ptr<Terrain> t{new Terrain()};
  void parse(const std::string &text) {
    t->render_method = 2;
    FileStream *s = stream_of(text);
    ASSERT_NE(s, nullptr);
    terrain_parse_tileinfo(t.get(), s);
    fs_close(s);
    // Run after the stream has been read to its end, because a transition name can refer to any
    // type in the list.
    terrain_compute_transitions(t.get());
  }
};

TEST_F(Tileinfo, DefaultsOfANewGroundType) {
  parse("addtile\n");
  ASSERT_EQ(t->tile_count, 1);
  EXPECT_FLOAT_EQ(t->friction_value[0][7], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][0], 1.0f);
  EXPECT_FLOAT_EQ(t->friction_speed[0][1], 0.0f);
  EXPECT_FLOAT_EQ(t->roll_resist[0][3].b, 15.0f);
  EXPECT_FLOAT_EQ(t->erosion[0][EROSION_MAX_SLOPE], 0.25f);
  // A type added without a roost line has no emitter, yet the emitter's fields already hold their
  // defaults.
  EXPECT_EQ(t->roost_emitters[0][0].kind, 0);
  EXPECT_EQ(t->roost_emitters[0][0].fade_a, -2);
}

// The arguments are value, then speed. The value -1 is raised to 0 and the speed 0 to 2^-20,
// keeping speeds above zero. The line with one number is dropped and takes no slot, so 80 fills
// the eighth and 90 is refused. Points are sorted by speed, each value moving with its own.
TEST_F(Tileinfo, FrictionPointsAreClampedSortedAndLimitedToEight) {
  parse(
      "friction -1 0\n"
      "friction 0.5 30\n"
      "friction 0.7 10\n"
      "friction 0.9\n"
      "friction 0.6 20\n"
      "friction 1 50\nfriction 1 60\nfriction 1 70\nfriction 1 80\n"
      "friction 1 90\n"
      "roll_resist -3 4 -1\n"
      "addtile\n");
  EXPECT_TRUE(console_has("tileinfo warning: bad friction parameters\n"));
  EXPECT_TRUE(console_has("tileinfo warning: too many friction points\n"));
  const float keys[8] = {9.5367431640625e-7f, 10, 20, 30, 50, 60, 70, 80};
  const float values[8] = {0, 0.7f, 0.6f, 0.5f, 1, 1, 1, 1};
  for (int i = 0; i < 8; i++) {
    EXPECT_FLOAT_EQ(t->friction_speed[0][i], keys[i]) << i;
    EXPECT_FLOAT_EQ(t->friction_value[0][i], values[i]) << i;
  }
  EXPECT_FLOAT_EQ(t->roll_resist[0][0].a, 0.0f);
  EXPECT_FLOAT_EQ(t->roll_resist[0][0].b, 4.0f);
  EXPECT_FLOAT_EQ(t->roll_speed[0][0], 9.5367431640625e-7f);
}

// A bad or unknown token draws a warning and the rest of the line still counts. Colours keep their
// low eight bits: 300 becomes 44 and -1 becomes 255. A nonzero splash makes the emitter kind 2
// instead of 1, and quotes around a token are accepted.
TEST_F(Tileinfo, RoostTokens) {
  parse(
      "roost count=abc splash=0 fade_a=-256 r=300 \"size=0.5\" foo=1 g=-1\n"
      "roost splash=3 slow_angle=0.25 fade_r=256\n"
      "roost\nroost\nroost\n"
      "addtile\n");
  const RoostEmitter &e = t->roost_emitters[0][0];
  EXPECT_EQ(e.kind, 1);
  EXPECT_FLOAT_EQ(e.count, 0.0f);
  EXPECT_TRUE(console_has("tileinfo warning: bad count\n"));
  EXPECT_EQ(e.fade_a, -2);
  EXPECT_EQ(e.r, 44);
  EXPECT_EQ(e.g, 255);
  EXPECT_FLOAT_EQ(e.size, 0.5f);
  EXPECT_FLOAT_EQ(e.dig, 1.0f);
  EXPECT_TRUE(console_has("tileinfo warning: unknown roost parameter 'foo=1'\n"));
  EXPECT_EQ(t->roost_emitters[0][1].kind, 2);
  EXPECT_FLOAT_EQ(t->roost_emitters[0][1].slow_angle, 0.25f);
  EXPECT_EQ(t->roost_emitters[0][1].fade_r, 2);
  EXPECT_TRUE(console_has("tileinfo warning: too many roost types\n"));
}

TEST_F(Tileinfo, ErosionUnknownWordsAndBlankLines) {
  parse("   \n\t erode_radius 7\nerode_depth lots\nbogus 1 2\naddtile\nerode_depth 3\n");
  EXPECT_FLOAT_EQ(t->erosion[0][EROSION_RADIUS], 7.0f);
  // The unreadable value leaves the default of 1, and the 3 given after addtile does not reach
  // back to the finished type.
  EXPECT_FLOAT_EQ(t->erosion[0][EROSION_DEPTH], 1.0f);
  EXPECT_TRUE(console_has("tileinfo warning: bad erode_depth\n"));
  EXPECT_TRUE(console_has("tileinfo warning: Unknown identifier 'bogus'\n"));
  EXPECT_EQ(t->tile_count, 1);  // lines after the last addtile describe nothing
}

// A tilemap entry is one byte, so it can pick out no more than 256 types. Reading stops there,
// which is why the bogus line at the end brings no warning.
TEST_F(Tileinfo, TheTwoHundredFiftySeventhTypeIsNeverRead) {
  std::string text;
  for (int i = 0; i < 257; i++) text += (i == 256 ? "friction 0.1 5\n" : "") + std::string("addtile\n");
  parse(text + "bogus\n");
  EXPECT_EQ(t->tile_count, 256);
  EXPECT_FALSE(console_has("tileinfo warning: Unknown identifier 'bogus'\n"));
}

// A line is a file name, optionally led by friction and two rolling resistance numbers; blank
// lines make no type. Unlike addtile, this format gives a type one emitter without being asked.
TEST_F(Tileinfo, TexturelistNumbersAndNamesAndTransitions) {
  t->render_method = 2;
  FileStream *s = stream_of("0.8 3 9 g/dirt.png\ng/grass.png\n   \ng/dirt-grass-0110");
  terrain_read_texturelist(t.get(), s);
  fs_close(s);
  terrain_compute_transitions(t.get());
  ASSERT_EQ(t->tile_count, 3);
  EXPECT_FLOAT_EQ(t->friction_value[0][5], 0.8f);
  EXPECT_FLOAT_EQ(t->roll_resist[0][2].a, 3.0f);
  EXPECT_FLOAT_EQ(t->friction_value[1][0], 1.0f);
  EXPECT_EQ(t->roost_emitters[1][0].kind, 1);
  EXPECT_EQ(t->roost_emitters[1][1].kind, 0);
  // The last line has no newline and keeps its last character: the mask.
  EXPECT_EQ(t->tile_transition[2], 0 << 16 | 1 << 8 | 6);
  EXPECT_EQ(t->tile_transition[0], 0);
  EXPECT_EQ(t->tile_transition[1], 1 << 16 | 1 << 8);
}

// The code packs the first type's index from bit 16, the second's from bit 8 and the four-digit
// binary mask in the low bits: sand-rock-0001 is 3, 2 and 1, or 197121.
TEST(TransitionNames, Table) {
  const char *names[] = {"dirt.png", "grass.png", "rock.png", "sand"};
  struct Case {
    const char *name;
    // -1 means no transition: no dash, or an unknown first name. An unknown second name counts as
    // -1 shifted by 8, which gives -256. A missing or malformed mask leaves 0, and alt2 pairs a
    // type with itself.
    int code;
  } cases[] = {
      {"dirt-grass-0110.png", 0 << 16 | 1 << 8 | 6},
      {"grass-dirt-1000.png", 1 << 16 | 0 << 8 | 8},
      {"dirt-alt2.png", 0 << 16 | 0 << 8},
      {"dirt-mud-0110.png", -256},
      {"rock.png", -1},
      {"mud-dirt.png", -1},
      {"dirt-grass.png", 0 << 16 | 1 << 8},
      {"dirt-grass-01x0.png", 0 << 16 | 1 << 8},
      {"sand-rock-0001", 3 << 16 | 2 << 8 | 1},
  };
  for (const Case &c : cases) EXPECT_EQ(terrain_parse_transition_name(c.name, names, 4), c.code) << c.name;
}

TEST(StringSuffix, ReplacesOnlyATrailingSuffix) {
  // The result is a new string the caller frees. It is null when the suffix does not match,
  // including for a string shorter than the suffix, such as "g".
  char *s = string_replace_suffix("@t/mark.png", ".png", "_tnorm.png");
  EXPECT_STREQ(s, "@t/mark_tnorm.png");
  free(s);
  EXPECT_EQ(string_replace_suffix("mark.ppm", ".png", "x"), nullptr);
  EXPECT_EQ(string_replace_suffix("g", ".png", "x"), nullptr);
}

}  // namespace
