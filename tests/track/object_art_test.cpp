// The pictures the objects of every shipped track wear, as generated: each
// one painted (not a flat colour in a frame), at sides the texture manager
// uploads without resampling, and the billboards cut out of clear
// surroundings so that only the figure shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx/texture.h"
#include "tests/common/temp_home.h"

namespace {

// The image names an object list mentions, tint prefixes dropped.
std::set<std::string> images_named_in(const std::string &path) {
  std::ifstream in(path);
  std::set<std::string> names;
  std::string word;
  while (in >> word) {
    if (word.size() > 8 && word[0] == '#' && word[7] == '#') word = word.substr(8);
    bool image = word.size() > 4 && (word.ends_with(".png") || word.ends_with(".ppm"));
    if (word[0] == '@' && image) names.insert(word);
  }
  return names;
}

// Track folders of the generated data set: those with object lists.
std::vector<std::string> shipped_tracks(void) {
  std::vector<std::string> tracks;
  for (const auto &entry : std::filesystem::directory_iterator(DV_GAME_DIR)) {
    if (entry.is_directory() && std::filesystem::exists(entry.path() / "statues")) {
      tracks.push_back(entry.path().filename().string());
    }
  }
  return tracks;
}

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

struct Picture {
  int width = 0, height = 0;
  const uint8_t *rgba = nullptr;  // level 0 of the loaded chain
  const uint8_t *at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// What a flat placeholder fails: many colours inside the frame, none of
// them covering most of the picture.
void expect_painted(const Picture &p, const std::string &name) {
  std::map<uint32_t, int> colours;
  int painted = 0;
  for (int y = 1; y + 1 < p.height; y++) {
    for (int x = 1; x + 1 < p.width; x++) {
      const uint8_t *c = p.at(x, y);
      if (c[3] == 0) continue;
      colours[(uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2]]++;
      painted++;
    }
  }
  int commonest = 0;
  for (const auto &[colour, count] : colours) commonest = std::max(commonest, count);
  EXPECT_GE(colours.size(), 8u) << name << " has hardly any colours";
  EXPECT_LT(commonest, painted / 2) << name << " is mostly one colour";
}

class ObjectArt : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
  }
  void TearDown() override {
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  Picture load(const std::string &name) {
    Picture p;
    uint8_t *pixels = nullptr;
    // "!" keeps every level: the picture as painted, whatever the detail.
    if (image_load(("!" + name).c_str(), &pixels, &p.width, &p.height)) p.rgba = pixels;
    return p;
  }
};

TEST_F(ObjectArt, EveryTrackObjectWearsAPaintedPicture) {
  std::vector<std::string> tracks = shipped_tracks();
  ASSERT_NE(std::find(tracks.begin(), tracks.end(), "rabbithill"), tracks.end());
  for (const std::string &track : tracks) {
    const std::string dir = std::string(DV_GAME_DIR) + "/" + track + "/";
    // Flaggers and billboards stand as camera-facing cut-outs; statue skins
    // cover a model and are opaque.
    const struct {
      const char *list;
      bool cut_out;
    } lists[] = {{"flaggers", true}, {"billboards", true}, {"statues", false}};
    for (const auto &list : lists) {
      std::set<std::string> names = images_named_in(dir + list.list);
      EXPECT_FALSE(names.empty()) << track << "/" << list.list << " names no pictures";
      for (const std::string &name : names) {
        SCOPED_TRACE(track + "/" + list.list + ": " + name);
        Picture p = load(name);
        ASSERT_NE(p.rgba, nullptr) << "does not load";
        EXPECT_TRUE(power_of_two(p.width) && power_of_two(p.height)) << p.width << " x " << p.height;
        expect_painted(p, name);
        if (!list.cut_out) continue;
        for (int corner = 0; corner < 4; corner++) {
          int x = corner & 1 ? p.width - 1 : 0, y = corner & 2 ? p.height - 1 : 0;
          EXPECT_EQ(p.at(x, y)[3], 0) << "corner " << x << "," << y << " is not clear";
        }
      }
    }
  }
}

}  // namespace
