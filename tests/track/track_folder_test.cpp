/*
 * Checks track loading from text files to the global tables they fill: timing gates, statues,
 * billboards, flaggers, lighting and the track digest. Most tests write a few small files into
 * folder "t", load the track and compare the tables with values worked out by hand. Tests that
 * load repeatedly free the track and name its folder again in between. The Rabbithill tests use
 * the generated sample track instead, and also run the data generator twice to compare the files,
 * headers and digests it produces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "autopilot/lines.h"
#include "bike/collision_shape.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/rmd160.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/flat_track.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_home.h"
#include "tests/track/track_folder.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

// Gate numbers are clamped to the two checkpoints, and entries from 100000 up are a flag plus a
// gate number. So 100003 becomes 100001, keeping its flag, and -5 becomes 0.
TEST_F(TrackFolder, TimingGatesClampEntriesAndWrapStartAngles) {
  put("timing_gates",
      "startinggate:\n[10 0.5 20] 4.0\n[30 0 40] 1.0\n"
      "checkpoints:\n5 [1 0 2] [1 0 0]\n6 [3 0 4] [0 0 1]\n"
      "firstlap:\n100003 -5 1\nnormallap:\n1 100000\n");
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(track_timing_gate_count, 2);
  ASSERT_EQ(gate_sequence_first_lap, 3);
  ASSERT_EQ(gate_sequence_lap, 2);
  EXPECT_EQ(gate_sequence[0], 100001);
  EXPECT_EQ(gate_sequence[1], 0);
  EXPECT_EQ(gate_sequence[2], 1);
  // The normal lap follows the first lap in the same array, so its entries start at index
  // gate_sequence_first_lap, here 3.
  EXPECT_EQ(gate_sequence[3], 1);
  EXPECT_EQ(gate_sequence[4], 100000);
  // Flagged entries do not count as sections: the first lap has the plain entries 0 and 1, the
  // normal lap only 1.
  EXPECT_EQ(first_lap_sections, 2);
  EXPECT_EQ(lap_sections, 1);
  EXPECT_FLOAT_EQ(track_timing_gates[1].width, 6);

  ASSERT_EQ(start_gate_count, 2);
  float a = start_gate_angle[0];
  // Angles above pi are wrapped by a full turn: 4.0 becomes about -2.28.
  EXPECT_NEAR(a, 4.0f - 2 * (float)M_PI, 1e-5f);
  EXPECT_FLOAT_EQ(start_gate_angle[1], 1.0f);
  EXPECT_FLOAT_EQ(start_gate_pos[0][1], 0.5f);
  const Statue *gate = &vorl_array_items<Statue>(&track_statues)[start_gate_statue[0]];
  // The gate's statue stands 3 ft back from the start position along its direction (sin a, cos a),
  // here at about x = 12.27, z = 21.96.
  EXPECT_NEAR(gate->x, 10 - 3 * sinf(a), 1e-4f);
  EXPECT_NEAR(gate->z, 20 - 3 * cosf(a), 1e-4f);
  // The height in the file is added to the ground, which lies at -10 on the flat track.
  EXPECT_NEAR(gate->y, -10 + 0.5f, 1e-4f);
  EXPECT_NE(gate->shape, nullptr);
  // The two gate statues take the first slots, so the track's own statues begin at index 2.
  EXPECT_EQ(first_track_statue, 2);
}

// One timing_gates file and the numbers of timing gates and start gates that should be left after
// loading it.
struct UntimedCase {
  const char *name;
  const char *text;
  int gates;
  int start_gates;
};

class TimingGateFiles : public TrackFolder, public ::testing::WithParamInterface<UntimedCase> {};

// Timing and starting gates are kept independently: a file can lose its timing and keep its gates,
// or the reverse. Without timing, the sequence and the line table both stay null, so code that
// uses them can test for that.
TEST_P(TimingGateFiles, KeepTimingOnlyWhenComplete) {
  put("timing_gates", GetParam().text);
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(track_timing_gate_count, GetParam().gates);
  EXPECT_EQ(start_gate_count, GetParam().start_gates);
  if (GetParam().gates == 0) {
    EXPECT_EQ(gate_sequence, nullptr);
    EXPECT_EQ(line_table, nullptr);
  } else {
    EXPECT_NE(line_table, nullptr);
  }
}

// Timing needs checkpoints, both laps and at least one unflagged entry; 100000 alone is gate 0
// with the flag and leaves nothing to time. The names become part of the test names, where
// GoogleTest does not allow spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingGateFiles,
    ::testing::Values(
        UntimedCase{"AllSwitchFlagged", "checkpoints:\n5 [0 0 0] [1 0 0]\nfirstlap:\n100000\nnormallap:\n0\n", 0, 0},
        UntimedCase{"NoStartingGates", "checkpoints:\n5 [0 0 0] [1 0 0]\nfirstlap:\n0\nnormallap:\n0\n", 1, 0},
        UntimedCase{"NoCheckpoints", "startinggate:\n[1 0 1] 0\nfirstlap:\n0\nnormallap:\n0\n", 0, 1},
        UntimedCase{"NoNormalLap", "checkpoints:\n5 [0 0 0] [1 0 0]\nfirstlap:\n0\n", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds one section of a file: the heading followed by record(0) to record(n - 1). It is a
// template so that each lambda can be passed directly.
template <typename Record>
std::string records(const char *head, int n, Record record) {
  std::string text = head;
  for (int i = 0; i < n; i++) text += record(i);
  return text;
}

// A file holding more than the tables take keeps what fits, says so, and
// still times the track.
TEST_F(TrackFolder, OversizedTimingTablesKeepTheirFirstEntries) {
  auto start_gate = [](int i) { return "[1 0 " + std::to_string(i) + "] 0\n"; };
  auto checkpoint = [](int i) { return "5 [0 0 " + std::to_string(i * 50) + "] [1 0 0]\n"; };
  // Alternates between gates 0 and 1, which both exist in these files, so only the length of the
  // list is at issue.
  auto entry = [](int i) { return std::to_string(i % 2) + " "; };
  // This holds two checkpoints, which is why the cases that use it expect 2 gates.
  const std::string one_gate = "checkpoints:\n5 [0 0 0] [1 0 0]\n5 [0 0 50] [1 0 0]\n";
  // Each case overfills one table and leaves the others within their limits. The messages spell
  // out the limits 160 and 256 as text, so they must change together with the constants.
  const struct {
    std::string text;
    int start_gates, gates, first_lap, lap;
    const char *message;
  } cases[] = {
      {records("startinggate:\n", START_GATES_MAX + 3, start_gate) + one_gate + "firstlap:\n0\nnormallap:\n0\n",
       START_GATES_MAX, 2, 1, 1, "timing_gates: only the first 160 starting gates kept, 3 skipped\n"},
      {records("checkpoints:\n", TIMING_GATES_MAX + 1, checkpoint) + "firstlap:\n0\nnormallap:\n0\n", 0,
       TIMING_GATES_MAX, 1, 1, "timing_gates: only the first 256 checkpoints kept, 1 skipped\n"},
      {one_gate + records("firstlap:\n", GATE_LIST_MAX + 2, entry) + "\nnormallap:\n0\n", 0, 2, GATE_LIST_MAX, 1,
       "timing_gates: only the first 256 first-lap entries kept, 2 skipped\n"},
      {one_gate + "firstlap:\n0\n" + records("normallap:\n", GATE_LIST_MAX + 1, entry), 0, 2, 1, GATE_LIST_MAX,
       "timing_gates: only the first 256 normal-lap entries kept, 1 skipped\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // Clearing the console keeps a message from an earlier case from satisfying this one.
    console_clear();
    put("timing_gates", c.text);
    track_dir = "t";
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(start_gate_count, c.start_gates);
    EXPECT_EQ(track_timing_gate_count, c.gates);
    EXPECT_EQ(gate_sequence_first_lap, c.first_lap);
    EXPECT_EQ(gate_sequence_lap, c.lap);
    EXPECT_NE(line_table, nullptr);
    EXPECT_TRUE(console_has(c.message));
    track_free();
  }
}

// The text already has the writer's exact form, with six decimals and a space after each lap
// entry, so it can be compared byte for byte. The result is written under the home folder while
// the source was read from the data folder.
TEST_F(TrackFolder, TimingGatesWriteBackAsRead) {
  const char *text =
      "startinggate:\n[1.000000 2.000000 3.000000] 0.500000\n"
      "checkpoints:\n5.000000 [1.000000 0.000000 2.000000] [1.000000 0.000000 0.000000]\n"
      "firstlap:\n0 100000 \nnormallap:\n0 \n";
  put("timing_gates", text);
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(track_write_timing_gates(), 1);
  EXPECT_EQ(read_file(home_dir() + "t/timing_gates"), text);
}

// An object array that cannot grow any more drops what does not fit, with
// a console line, instead of ending the game.
TEST_F(TrackFolder, ObjectsBeyondTheArraysAreSkippedWithAMessage) {
  put("billboards", "[1 2 3] 4 0.5 @t/tree.ppm\n[1 0 3] 4 0.5 @t/bush.ppm\n");
  put("statues", "[1 0 1] 0 null null null\n[2 0 2] 0 null null @startgate.shp\n[3 0 3] 0 null null null\n");
  ASSERT_EQ(load(), 1);
  // Arrays without a block never grow: the state of a full address space.
  Statue *statues = vorl_array_items<Statue>(&track_statues);
  // Each statue owns its shape as a separate heap block. They are freed before the array goes,
  // because track_free could not find them afterwards; free accepts the null shapes.
  for (int i = 0; i < track_statues.count; i++) free(statues[i].shape);
  vorl_array_free(&track_billboards);
  vorl_array_free(&billboard_sort_scratch);
  vorl_array_free(&track_statues);
  // The start indices go back to 0 to match the emptied arrays.
  first_track_billboard = first_track_statue = 0;
  EXPECT_EQ(track_add_billboard(0, 0, 0, 1, 1, nullptr), -1);
  EXPECT_EQ(track_add_statue(0, 0, 0, 0, nullptr, nullptr, "@startgate.shp"), -1);
  // Reads both files again into arrays that cannot take anything, so all 2 billboards and all 3
  // statues are reported as skipped.
  track_read_billboards();
  track_read_statues();
  EXPECT_EQ(track_billboards.count, 0);
  EXPECT_EQ(billboard_sort_scratch.count, 0);
  EXPECT_EQ(track_statues.count, 0);
  EXPECT_TRUE(console_has("billboards: no room for the last 2, the first 0 kept\n"));
  EXPECT_TRUE(console_has("statues: no room for the last 3, the first 0 kept\n"));
}

// ff8000 gives 255, 128, 0 with full alpha. The second prefix contains a g, which is not a
// hexadecimal digit, so that billboard stays white.
TEST_F(TrackFolder, BillboardTintPrefix) {
  put("billboards",
      "[1 2 3] 4 0.5 #ff8000#@t/tree.ppm\n"
      "[1 0 3] 4 0.5 #ff80g0#@t/bush.ppm\n");
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(track_billboards.count, first_track_billboard + 2);
  // The first PARTICLE_BILLBOARDS slots come before the track's own billboards.
  EXPECT_EQ(first_track_billboard, PARTICLE_BILLBOARDS);
  // The sort scratch holds two entries per billboard, so the two arrays have to grow together.
  EXPECT_EQ(billboard_sort_scratch.count, 2 * track_billboards.count);
  const Billboard *b = &vorl_array_items<Billboard>(&track_billboards)[first_track_billboard];
  EXPECT_EQ(b[0].r, 255);
  EXPECT_EQ(b[0].g, 128);
  EXPECT_EQ(b[0].b, 0);
  EXPECT_EQ(b[0].a, 255);
  EXPECT_NEAR(b[0].y, -10 + 2, 1e-4f);
  EXPECT_EQ(b[1].r, 255);
  EXPECT_EQ(b[1].g, 255);
  EXPECT_EQ(b[1].b, 255);
}

// A statue whose shape is null or cannot be read is still kept in the array, so later indices do
// not shift.
TEST_F(TrackFolder, StatuesWithNullNamesAndMissingShapes) {
  put("statues",
      "[5 1 5] 0.5 null @t/skin.ppm @t/box.shp\n"
      "[6 0 6] 0.0 @t/box.zm null null\n"
      "[7 0 7] 4.0 null null @t/none.shp\n");
  put("box.shp", kShape);
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(track_statues.count, 3);
  const Statue *s = vorl_array_items<Statue>(&track_statues);
  EXPECT_EQ(s[0].texture, 0);  // no model, so no textures either
  EXPECT_NE(s[0].shape, nullptr);
  EXPECT_EQ(s[1].shape, nullptr);
  EXPECT_EQ(s[2].shape, nullptr);
  EXPECT_TRUE(console_has("Warning: missing shape file @t/none.shp"));
  // An angle of 4.0 is stored as a facing value of 2^4 = 16, while an ordinary angle such as 0.5
  // leaves facing at 0.
  EXPECT_FLOAT_EQ(s[2].facing, powf(2, 4.0f));
  EXPECT_FLOAT_EQ(s[0].facing, 0);
  // Only statues with a shape are in the grid.
  int listed = 0;
  for (auto &row : track_object_grid) {
    for (auto &cell : row) listed += cell.count;
  }
  // Statue 0 is the only one with a shape, and at (5, 5) it fits in a single cell.
  EXPECT_EQ(listed, 1);
}

TEST_F(TrackFolder, LightingPlanesFlaresAndUnknownKeywords) {
  std::string flares;
  // Nine elements are one more than a flare keeps. They stand before the flare_point line that
  // gathers them into one flare.
  for (int i = 0; i < 9; i++) flares += "flare_element [ 0 0 ] [ 1 1 1 ] 1 @t/f.ppm\n";
  put("lighting", "far_plane 0.1\nnear_plane 0.5\n  sun_vector [ 0 2 0 ]\n" + flares +
                      "flare_point [ 1 2 3 ]\nfog [ 0.1 0.2 0.3 ] 0.01\nbogus 1\nambient [ 0 0 0 ]\n");
  ASSERT_EQ(load(), 1);
  EXPECT_FLOAT_EQ(track_lighting.near_plane, 0.5f);
  // The far plane of 0.1 lies in front of the near plane, so it is raised to 0.5.
  EXPECT_FLOAT_EQ(track_lighting.far_plane, 0.5f);
  // The sun vector is scaled to length 1, so 2 becomes 1.
  EXPECT_FLOAT_EQ(track_lighting.sun_vector[1], 1.0f);
  ASSERT_EQ(lens_flares.count, 1);
  const LensFlare *flare = vorl_array_items<LensFlare>(&lens_flares);
  EXPECT_EQ(flare->count, 8);
  EXPECT_EQ(flare->is_direction, 0);
  EXPECT_FLOAT_EQ(flare->position[2], 3);
  EXPECT_FLOAT_EQ(fog_density, 0.01f);
  EXPECT_TRUE(console_has("Error reading lighting: Unknown identifier 'bogus'\n"));
  // Reading stopped at the unknown keyword.
  EXPECT_FLOAT_EQ(track_lighting.ambient[0], 0.5f);
  track_free();

  put("lighting", "near_plane 0\n");
  track_dir = "t";
  ASSERT_EQ(load(), 1);
  // A perspective projection needs a near plane above 0, so 0 is raised to 1/1024.
  EXPECT_FLOAT_EQ(track_lighting.near_plane, 1.0f / 1024);
}

// The first line of the file is the start flagger, with its walk time, the second the finish
// flagger, and the rest stand on the course. With two timing gates the allowed range is -1 to 1,
// so -7 becomes -1 and 9 becomes 1.
TEST_F(TrackFolder, FlaggerGatesAreClampedToTheTimingGates) {
  put("timing_gates", "checkpoints:\n5 [0 0 0] [1 0 0]\n5 [9 0 0] [1 0 0]\nfirstlap:\n0 1\nnormallap:\n0 1\n");
  put("flaggers",
      "[1 0 1] [2 0 2] 3 0.5 2 a b c d e\n"
      "[4 0 4] 3 0.5 f g h i\n"
      "[5 0 5] 3 0.5 -7 0 1 9 m n\n");
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(start_flagger.billboard, PARTICLE_BILLBOARDS);
  EXPECT_FLOAT_EQ(start_flagger.walk_time, 2);
  EXPECT_EQ(finish_flagger.billboard, PARTICLE_BILLBOARDS + 1);
  ASSERT_EQ(track_flaggers.count, 1);
  const Flagger *f = vorl_array_items<Flagger>(&track_flaggers);
  EXPECT_EQ(f->gates[0], -1);
  EXPECT_EQ(f->gates[1], 0);
  EXPECT_EQ(f->gates[2], 1);
  EXPECT_EQ(f->gates[3], 1);
  // The three flaggers take a billboard each, ahead of those from the billboards file.
  EXPECT_EQ(first_track_billboard, PARTICLE_BILLBOARDS + 3);
}

// The digest covers the terrain and timing files, the statues file and each
// statue shape once, in that order, and nothing else.
TEST_F(TrackFolder, DigestCoversTheNamedFilesAndEachShapeOnce) {
  put("timing_gates", "startinggate:\n[1 0 1] 0\n");
  put("statues", "[5 0 5] 0 null null @t/box.shp\n[9 0 9] 0 null null @t/box.shp\n");
  put("box.shp", kShape);
  // The lighting and billboards files exist but are left out of the expected bytes, so a digest
  // that took them in would not match.
  put("lighting", "ambient [ 1 1 1 ]\n");
  put("billboards", "[1 0 1] 1 1 x\n");
  ASSERT_EQ(load(), 1);

  // Rebuilds the digested bytes in order: the heights, a 64 x 64 tile map of zeros and the texture
  // list, followed by the files and shapes.
  std::string bytes = flat_track_heights() + std::string(64 * 64, '\0') + "texture @t/a.png\naddtile\n";
  bytes += read_file(data_dir() + "t/timing_gates") + read_file(data_dir() + "t/statues");
  bytes += kShape;  // the start gate's
  bytes += kShape;  // box.shp, once for both statues
  Rmd160Context context;
  rmd160_init(&context);
  rmd160_update(&context, bytes.data(), (int)bytes.size());
  rmd160_final(&context);
  EXPECT_EQ(memcmp(track_digest, context.digest, 20), 0);
}

// A load that fails halfway clears track_dir and leaves a state that track_free accepts, even
// twice in a row; TearDown then calls it once more.
TEST_F(TrackFolder, AFailedTerrainFailsTheLoadAndFreesCleanly) {
  put("terrain.hf", "garbage");
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(track_dir, nullptr);
  track_free();
  track_free();
}

// The sample track as generated: its timing, start gates and objects, and a
// generator that makes it the same every time.
class Rabbithill : public TempHome {
 protected:
  // Caches are emptied before the load so that terrain or shapes from an earlier test are not
  // taken for this track's.
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    terrain_reset_for_tests();
    shape_cache_reset_for_tests();
    track_dir = "rabbithill";
  }
  void TearDown() override {
    track_free();
    track_dir = nullptr;
    TempHome::TearDown();
  }
};

TEST_F(Rabbithill, LoadsTimedWithTwentyStartGates) {
  ASSERT_EQ(track_load(), 1);
  EXPECT_GE(start_gate_count, 20);
  EXPECT_GT(track_timing_gate_count, 4);
  ASSERT_GT(gate_sequence_first_lap, 0);
  // The lap ends at the lap line, gate 0, a switch point.
  EXPECT_EQ(gate_sequence[gate_sequence_first_lap - 1], 0);
  // Both laps share one array, so the normal lap's last entry is at the sum of the two lengths
  // minus 1.
  EXPECT_EQ(gate_sequence[gate_sequence_first_lap + gate_sequence_lap - 1], 0);
  // Start gates are statues too, so a higher count shows that the track has objects of its own.
  EXPECT_GT(track_statues.count, start_gate_count);
  for (int i = 0; i < start_gate_count; i++) {
    EXPECT_NE(vorl_array_items<Statue>(&track_statues)[start_gate_statue[i]].shape, nullptr) << i;
  }
  EXPECT_GT(track_billboards.count, first_track_billboard);
  EXPECT_GT(track_flaggers.count, 0);
  EXPECT_GE(start_flagger.billboard, 0);
  EXPECT_GT(lens_flares.count, 0);
}

// Every file under a folder, by its path below it.
std::map<std::string, std::string> folder_files(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
    // The key is the path below dir, so files from two different run folders can be matched by
    // name.
    if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).string()] = read_file(entry.path());
  }
  return files;
}

// Points DV_HOME at the given data set and resets the file layer and caches before loading, so
// nothing from the previous run is reused. On failure it returns a sentence instead of digest
// bytes, which the caller notices by its length.
std::string track_digest_in(const std::string &data_dir) {
  setenv("DV_HOME", data_dir.c_str(), 1);
  fs_reset_for_tests();
  terrain_reset_for_tests();
  shape_cache_reset_for_tests();
  textures_reset_for_tests();
  if (track_load() != 1) return "(rabbithill does not load from " + data_dir + ")";
  // The length is given because the digest is raw bytes and may contain zeros. It is copied before
  // track_free runs.
  std::string digest((const char *)track_digest, sizeof track_digest);
  track_free();
  return digest;
}

// A data set is made, not stored: two runs of the generator must agree byte
// for byte, or servers and clients built apart would refuse each other.
TEST_F(Rabbithill, GeneratingTheDataSetTwiceGivesTheSameBytesAndDigests) {
  std::map<std::string, std::string> runs[2];
  std::string headers[2], digests[2];
  for (int i = 0; i < 2; i++) {
    std::string dir = root() + "/run" + std::to_string(i);
    // The header lies beside the run folder, not in it, so folder_files does not pick it up and it
    // is compared separately.
    std::string header = dir + ".h";
    ProgramResult run = run_program(DV_DVDATA, {dir, header});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    runs[i] = folder_files(dir);
    headers[i] = read_file(header);
    digests[i] = track_digest_in(dir);
  }
  // Two empty folders would also agree, so the run must first show a fair number of files and the
  // terrain.
  ASSERT_GT(runs[0].size(), 10u);
  ASSERT_EQ(runs[0].count("rabbithill/terrain.hf"), 1u);
  for (const auto &[name, bytes] : runs[0]) {
    auto other = runs[1].find(name);
    ASSERT_NE(other, runs[1].end()) << name << " is missing from the second run";
    // Compared as a boolean, so that a failure prints the file's name and not its whole contents.
    EXPECT_TRUE(other->second == bytes) << name << " differs between the runs";
  }
  // The loop walks only the first run's files; equal counts rule out extra ones in the second.
  EXPECT_EQ(runs[0].size(), runs[1].size());
  EXPECT_NE(headers[0].find("DV_BASE_ARCHIVE_DIGEST"), std::string::npos);
  EXPECT_EQ(headers[0], headers[1]);
  // Two failed loads could otherwise be mistaken for digests; the size check shows the failure
  // text instead.
  EXPECT_EQ(digests[0].size(), sizeof track_digest) << digests[0];
  EXPECT_EQ(digests[0], digests[1]);
}

}  // namespace
