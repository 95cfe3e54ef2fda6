/*
 * Checks that standard_shapes_ok ends up 1 for the shapes in the game data, and 0 when a file in
 * the home folder takes the place of one or no shapes are found.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/standard_shapes.h"
#include "core/fs.h"
#include "net/net.h"
#include "tests/common/temp_home.h"

namespace {

class StandardShapes : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    net_reset_for_tests();
  }
  void TearDown() override {
    net_reset_for_tests();
    TempHome::TearDown();
  }
};

TEST_F(StandardShapes, ShippedShapesMatchTheBuiltInDigest) {
  net_check_standard_shapes();
  EXPECT_EQ(standard_shapes_ok, 1);
}

TEST_F(StandardShapes, AChangedShapeInTheHomeFolderIsNoticed) {
  write_file(home_dir() + "generic_swingarm.shp", "a swingarm of our own\n");
  // Must come after the file is written, so that the check looks at the folders afresh.
  fs_reset_for_tests();
  net_check_standard_shapes();
  EXPECT_EQ(standard_shapes_ok, 0);
}

TEST_F(StandardShapes, WithoutTheDataNothingMatches) {
  setenv("DV_HOME", data_dir().c_str(), 1);
  // Likewise, the changed DV_HOME has to be taken up before the check.
  fs_reset_for_tests();
  net_check_standard_shapes();
  EXPECT_EQ(standard_shapes_ok, 0);
  // Missing files are left out: what is digested is nothing at all.
  EXPECT_TRUE(standard_shapes_match("9c1185a5c5e9fc54612808977ee8f548b2258d31"));
}

}  // namespace
