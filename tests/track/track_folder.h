// A track folder "t" in the data folder over the flat test track, for the
// cases that load track files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bike/collision_shape.h"
#include "core/console.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/flat_track.h"
#include "tests/common/temp_home.h"
#include "track/track.h"

// Matches a whole console line, so the text must include the newline where the message has one.
inline bool console_has(const std::string &text) {
  for (auto &line : console_ring) {
    if (text == line) return true;
  }
  return false;
}

// Matches any part of a line, for messages whose full wording does not matter.
inline bool console_mentions(const std::string &text) {
  for (auto &line : console_ring) {
    if (strstr(line, text.c_str())) return true;
  }
  return false;
}

inline const char kShape[] = "2\n-1 1 0  1 0.5 5000 500\n1 1 0  1 0.5 5000 500\n";

// Starts each test with an empty console, fresh caches and a flat track in folder "t". Tests add
// files with put and then call load, since track_load reads the folder named by track_dir.
class TrackFolder : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    console_clear();
    terrain_reset_for_tests();
    shape_cache_reset_for_tests();
    write_flat_track(data_dir());
    // Starting gates get their statues from this shape, so it has to exist before a track with
    // gates loads.
    write_file(data_dir() + "startgate.shp", kShape);
    track_dir = "t";
  }
  void TearDown() override {
    track_free();
    track_dir = nullptr;
    textures_reset_for_tests();
    shape_cache_reset_for_tests();
    terrain_reset_for_tests();
    TempHome::TearDown();
  }
  void put(const char *name, const std::string &text) { write_file(data_dir() + "t/" + name, text); }
  int load() { return track_load(); }
  // Loads the track again with one file rewritten.
  int load_with(const char *name, const std::string &text) {
    track_free();
    console_clear();
    put(name, text);
    // A failed load leaves track_dir null, so the name is set again before loading.
    track_dir = "t";
    return track_load();
  }
};
