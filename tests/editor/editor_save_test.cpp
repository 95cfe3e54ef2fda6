// The save sequence writes every file of the track and says "Saved!" only
// when all of them are in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_files_fixture.h"

namespace {

class EditorSave : public EditorFilesFixture {};

const char *const kSavedFiles[] = {"billboards",    "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                   "shadingx2.ppm", "tilemap",      "statues",    "edinfo"};

TEST_F(EditorSave, EveryFileWrittenSaysSaved) {
  add_gradient(100, 200, 150, 200, {{0, 0}, {50, 0}}, {EDITOR_SEGMENT_LINE, EDITOR_SEGMENT_LINE});
  EXPECT_EQ(editor_save(), 1);
  EXPECT_STREQ(editor_state.status, "Saved!");
  for (const char *name : kSavedFiles) EXPECT_TRUE(std::filesystem::is_regular_file(home_dir() + "t/" + name)) << name;
  EXPECT_EQ(saved("edinfo").rfind("add_gradient 100.000000", 0), 0u);
}

TEST_F(EditorSave, AFileThatCannotBeWrittenIsNamedInsteadOfSaved) {
  // A folder where the statues file goes: the new copy cannot be renamed
  // over it.
  std::filesystem::create_directories(home_dir() + "t/statues");
  write_file(home_dir() + "t/edinfo", "old work\n");
  EXPECT_EQ(editor_save(), 0);
  EXPECT_STREQ(editor_state.status, "Not saved: statues");
  EXPECT_TRUE(console_has("statues"));
  // The files around it are written all the same.
  EXPECT_TRUE(std::filesystem::is_regular_file(home_dir() + "t/billboards"));
  EXPECT_TRUE(std::filesystem::is_regular_file(home_dir() + "t/tilemap"));
  EXPECT_EQ(saved("edinfo"), "");
  EXPECT_FALSE(std::filesystem::exists(home_dir() + "t/statues.tmp"));
}

TEST_F(EditorSave, EveryFailedPartIsListed) {
  // Without heights there is no terrain to save; the edinfo folder is taken.
  float *heights = t->heights;
  t->heights = nullptr;
  std::filesystem::create_directories(home_dir() + "t/edinfo");
  EXPECT_EQ(editor_save(), 0);
  t->heights = heights;
  EXPECT_STREQ(editor_state.status, "Not saved: terrain, edinfo");
}

}  // namespace
