#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/collision_shape.h"
#include "core/console.h"
#include "core/fs.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/outside_files.h"
#include "tests/track/track_folder.h"
#include "track/track.h"

namespace {

struct NameReader {
  const char *file;     // the track file that gives the name
  const char *before;   // its text up to the name
  const char *after;    // and after it
  const char *outside;  // the outside file the names point at
};

}  // namespace

// Every name a track file gives is resolved inside the search folders: one
// that leaves them is refused with a line naming the file, and the file it
// points at is never opened, whatever the reader does with the name.
TEST_F(TrackFolder, NamesFromTrackFilesNeverLeaveTheSearchFolders) {
  const NameReader readers[] = {
      {"tileinfo", "texture ", "\naddtile\n", "secret.png"},
      {"tileinfo", "roost texture=", "\ntexture @t/a.png\naddtile\n", "secret.png"},
      {"statues", "[ 10 0 10 ] 0 ", " null null\n", "secret.zm"},
      {"statues", "[ 10 0 10 ] 0 @startgate.zm ", " null\n", "secret.png"},
      {"statues", "[ 10 0 10 ] 0 null null ", "\n", "secret.shp"},
      {"billboards", "[ 10 0 10 ] 1 1 ", "\n", "secret.png"},
      {"billboards", "[ 10 0 10 ] 1 1 #ff0000#", "\n", "secret.png"},
      {"decals", "[ 10 10 ] 0 4 1 ", "\n", "secret.png"},
      {"lighting", "sky_n ", "\n", "secret.png"},
      {"lighting", "flare_element [ 0 1 ] [ 1 1 1 ] 1 ", "\nflare_point [ 1 2 3 ]\n", "secret.png"},
      {"flaggers", "[ 1 0 1 ] [ 2 0 2 ] 1 2 1 ", " a b c d\n", "secret.png"},
  };
  OutsideFiles outside(root(), {"secret.png", "secret.zm", "secret.shp"});
  for (const NameReader &r : readers) {
    for (const std::string &name : outside.names_for(r.outside)) {
      SCOPED_TRACE(std::string(r.file) + ": " + r.before + name);
      ASSERT_EQ(load_with(r.file, r.before + name + r.after), 1)
          << "a refused name is a missing file, not a broken track";
      EXPECT_FALSE(outside.opened());
      EXPECT_TRUE(console_mentions(std::string(r.file) + ": refusing the file name"));
    }
    // A plain name is looked up in the search folders, not the working
    // folder, where the outside files sit.
    SCOPED_TRACE(std::string(r.file) + ": " + r.before + r.outside);
    ASSERT_EQ(load_with(r.file, std::string(r.before) + r.outside + r.after), 1);
    EXPECT_FALSE(outside.opened());
    put(r.file, strcmp(r.file, "tileinfo") == 0 ? "texture @t/a.png\naddtile\n" : "");
  }
  // The same folders still serve good names: a shape beside the track loads.
  write_file(data_dir() + "t/good.shp", "1\n0 1 0  1 0.5 5000 500\n");
  ASSERT_EQ(load_with("statues", "[ 10 0 10 ] 0 null null t/good.shp\n"), 1);
  ASSERT_EQ(track_statues.count, 1);
  EXPECT_NE(vorl_array_items<Statue>(&track_statues)[0].shape, nullptr) << "a name without \"@\" is a data-folder name";
}

// texturelist names are "@" names already: the climbs that leave the folders
// are refused and open nothing.
TEST_F(TrackFolder, TexturelistNamesStayInside) {
  OutsideFiles outside(root(), {"secret.png"});
  std::remove((data_dir() + "t/tileinfo").c_str());
  for (const std::string &name : outside.names_for("secret.png")) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load_with("texturelist", "1 5 15 " + name + "\n"), 1);
    EXPECT_FALSE(outside.opened());
  }
}

// Numbers that do not fit a float, in any track file, are refused where they
// are read: the record is dropped and the track loads on the rest.
TEST_F(TrackFolder, NonFiniteNumbersNeverReachTheTrack) {
  struct Case {
    const char *file;
    std::string text;
  };
  const Case cases[] = {
      {"timing_gates", "startinggate:\n[1e39 0 20] 0\n"},
      {"timing_gates", "startinggate:\n[10 0 20] -1e39\n"},
      {"timing_gates", "startinggate:\n[10 0 20] " + std::string(400, '9') + "\n"},
      {"statues", "[ 1e39 0 10 ] 0 null null @startgate.shp\n"},
      {"statues", "[ 10 0 10 ] 1e400 null null @startgate.shp\n"},
      {"billboards", "[ 10 1e39 10 ] 1 1 @t/a.png\n"},
      {"flaggers", "[ 1 0 1 ] [ 2 0 2 ] 1 2 1e39 a b c d e\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(load_with(c.file, c.text), 1);
    EXPECT_EQ(start_gate_count, 0);
    EXPECT_EQ(track_statues.count, 0);
    EXPECT_EQ(track_billboards.count, 2000) << "only the particle billboards";
    EXPECT_EQ(start_flagger.billboard, -1);
    put(c.file, "");
  }
  // Lighting stores the values before the first that is no finite float and
  // keeps its defaults for the rest.
  ASSERT_EQ(load_with("lighting",
                      "sun_color [ 0.5 1e39 0.25 ]\nfog [ 1 1 1 ] 1e39\nnear_plane 1e39\n"
                      "far_plane -1e39\nflare_element [ 0 1e39 ] [ 1 1 1 ] 1 @f.png\nflare_point [ 1 2 3 ]\n"),
            1);
  EXPECT_EQ(track_lighting.sun_color[0], 0.5f);
  EXPECT_EQ(track_lighting.sun_color[1], 1.0f);
  EXPECT_EQ(track_lighting.sun_color[2], 1.0f);
  EXPECT_EQ(fog_density, 0.0f);
  EXPECT_EQ(track_lighting.near_plane, 0.25f);
  EXPECT_EQ(track_lighting.far_plane, 5000.0f);
  ASSERT_EQ(lens_flares.count, 1);
  EXPECT_EQ(vorl_array_items<LensFlare>(&lens_flares)[0].count, 0) << "the element was refused";

  // tileinfo: a bad number is a bad line, warned about, the default kept.
  ASSERT_EQ(load_with("tileinfo",
                      "texture @t/a.png\nfriction 1e39 5\nroll_resist 1 2 -1e39\nerode_radius 1e39\n"
                      "roost size=1e39 count=2\naddtile\n"),
            1);
  EXPECT_EQ(terrain->friction_value[0][0], 1.0f);
  EXPECT_EQ(terrain->roll_resist[0][0].a, 5.0f);
  EXPECT_EQ(terrain->erosion[0][4], 4.0f);
  EXPECT_EQ(terrain->roost_emitters[0][0].size, 0.0f);
  EXPECT_EQ(terrain->roost_emitters[0][0].count, 2.0f);
  EXPECT_TRUE(console_mentions("tileinfo warning: bad friction parameters"));
  EXPECT_TRUE(console_mentions("tileinfo warning: bad erode_radius"));
  EXPECT_TRUE(console_mentions("tileinfo warning: bad size"));
  put("tileinfo", "texture @t/a.png\naddtile\n");
}

// A starting gate far off the field would start its bikes where a float has
// no precision left: it is dropped with a console line and the gates on the
// field stay.
TEST_F(TrackFolder, StartingGatesFarOffTheFieldAreDropped) {
  ASSERT_EQ(load_with("timing_gates", "startinggate:\n[1e30 0 20] 0\n[10 0 -1e30] 0\n[10 0 20] 0\n[-200 0 500] 0\n"),
            1);
  ASSERT_EQ(start_gate_count, 2);
  EXPECT_EQ(start_gate_pos[0][0], 10.0f);
  EXPECT_EQ(start_gate_pos[1][0], -200.0f) << "within one field's width of the terrain";
  EXPECT_TRUE(console_mentions("timing_gates: ignoring the starting gate"));
}

// A terrain.png that is there but cannot be read fails the load; without
// one the field is flat.
TEST_F(TrackFolder, AnUnreadableTerrainImageFailsTheTrack) {
  put("terrain.hf", "6 2.0 -10.0 30.0\n");
  // A whole IHDR chunk, its CRC right, claiming a 16-bit grey image far past
  // the decoder's size limit.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x10\0\0\0\0\x61\x32\x88\xf9",
                        33);
  EXPECT_EQ(load_with("terrain.png", png), 0);
  EXPECT_EQ(track_dir, nullptr);
  EXPECT_TRUE(console_mentions("Error reading heights"));
  std::remove((data_dir() + "t/terrain.png").c_str());
  track_free();
  track_dir = "t";
  EXPECT_EQ(track_load(), 1) << "no terrain.png: a flat field";
}
