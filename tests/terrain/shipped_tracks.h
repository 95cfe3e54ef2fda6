// A case on the shipped tracks of the build's generated data set.
#pragma once

#include <string>

#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"
#include "tools/dvdata/track_desc.h"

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
