// Every track the generator describes is in the generated data set whole:
// its terrain loads, the track list names it as its description does, it
// has a start gate for each rider of a full field and timing, and it ships
// learned lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"
#include "tests/common/test_terrain.h"
#include "tools/dvdata/track_desc.h"

namespace {

class ShippedTracks : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    terrain_reset_for_tests();
  }
  void TearDown() override {
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  static std::string game_file(const TrackDesc &desc, const char *name) {
    return read_file(std::string(DV_GAME_DIR) + "/" + desc.folder + "/" + name);
  }
};

TEST_F(ShippedTracks, EachIsGeneratedWholeFromItsDescription) {
  ASSERT_FALSE(track_descs().empty());
  for (const TrackDesc *desc : track_descs()) {
    SCOPED_TRACE(desc->folder);
    ASSERT_EQ(terrain_load(terrain, (std::string("@") + desc->folder).c_str(), 1), 1);
    EXPECT_EQ((int)terrain->tile_count, (int)desc->grounds.size());
    terrain_free(terrain);

    std::string names = game_file(*desc, "desc");
    EXPECT_EQ(names.substr(0, names.find('\n')), desc->name) << "the track list's name";
    if (desc->long_name) {
      EXPECT_NE(names.find(std::string("\n") + desc->long_name + "\n"), std::string::npos);
    }

    std::string gates = game_file(*desc, "timing_gates");
    int start_gates = 0;
    for (size_t at = gates.find("startinggate:"); at != std::string::npos && at < gates.find("checkpoints:");
         at = gates.find('[', at + 1)) {
      start_gates += gates[at] == '[';
    }
    EXPECT_EQ(start_gates, desc->start_gates);
    EXPECT_NE(gates.find("normallap:"), std::string::npos);

    int rows = 0, lines = 0;
    std::string expert = game_file(*desc, "lines_expert");
    ASSERT_EQ(sscanf(expert.c_str(), "ct03 %d\n%d", &rows, &lines), 2) << "learned lines shipped";
    EXPECT_GT(rows, 1);
    EXPECT_GT(lines, 0) << "the first row holds lines";
  }
}

}  // namespace
