// "track.pov": the scene written for an outside ray tracer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/fs.h"
#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_files_fixture.h"

namespace {

class PovExport : public EditorFilesFixture {
 protected:
  void SetUp() override {
    EditorFilesFixture::SetUp();
    // Bounds on both sides of zero tell the height range from the top height: the ground must be
    // scaled by 30 - (-10) = 40 and then lowered by 10.
    t->min_height = -10;
    t->max_height = 30;
  }
};

const char kGround[] =
    "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
    "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <256.000000,40.000000,256.000000>\n"
    "\ttranslate <0,-10.000000,0>\n}\n";

TEST_F(PovExport, ATrackWithoutStatuesHasTheBillboardsUnionAndTheGround) {
  EXPECT_EQ(editor_export_pov(), 1);
  EXPECT_STREQ(editor_state.status, "Pov!");
  EXPECT_EQ(saved("track.pov"), std::string("#declare billboards = union {\n}\n") + kGround);
}

TEST_F(PovExport, AnUnwritableSceneIsReportedOnTheConsoleAndTheStatusLine) {
  // A folder of the same name blocks the path, so the file cannot be opened for writing.
  std::filesystem::create_directories(home_dir() + "t/track.pov");
  EXPECT_EQ(editor_export_pov(), 0);
  EXPECT_STREQ(editor_state.status, "Couldn't write track.pov!");
  EXPECT_TRUE(console_has("track.pov"));
}

TEST_F(PovExport, IdentifiersOfFileNames) {
  struct Case {
    const char *name, *identifier;
  };
  // A folder part shrinks to one underscore, and only the last extension after it is dropped, so
  // "a/b.c/rock.v2.zm" gives "_rock_v2". Other characters that cannot stand in an identifier
  // become underscores. A leading digit gets an underscore before it, and a name with nothing left
  // becomes a single one.
  const Case cases[] = {
      {"@models/tree-big.zm", "_tree_big"}, {"3rock.zm", "_3rock"}, {"plain", "plain"}, {"@bush.png", "bush"},
      {"a/b.c/rock.v2.zm", "_rock_v2"},     {"@folder.d/x", "_x"},  {"9", "_9"},        {".zm", "_"},
  };
  for (const Case &c : cases) {
    FileStream *out = fs_open("@id.txt", "wb");
    ASSERT_NE(out, nullptr);
    editor_pov_write_identifier(out, c.name);
    // Closing comes before reading so that buffered output has reached the file. Opening with "wb"
    // empties it again for the next case.
    ASSERT_EQ(fs_close(out), 1);
    EXPECT_EQ(read_file(home_dir() + "id.txt"), c.identifier) << c.name;
  }
}

}  // namespace
