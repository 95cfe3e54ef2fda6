// The editor session over a flat terrain as the loaded track "t", for the
// cases on the files the editor writes into the home copy of its folder.
#pragma once

#include <cstring>
#include <string>

#include "core/console.h"
#include "tests/editor/editor_fixture.h"
#include "track/track.h"

class EditorFilesFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    console_clear();
    make_terrain(6, 2, [](float, float) { return 0.0f; });
    track_dir = "t";
  }
  void TearDown() override {
    track_dir = nullptr;
    EditorFixture::TearDown();
  }
  // The file as saved into the home copy of the track folder.
  std::string saved(const char *name) const { return read_file(home_dir() + "t/" + name); }
  static bool console_has(const char *text) {
    for (int i = 0; i < CONSOLE_LINES; i++) {
      if (strstr(console_ring[i], text)) return true;
    }
    return false;
  }
};
