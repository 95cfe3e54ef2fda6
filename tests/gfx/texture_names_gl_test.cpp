// Names that a texture's own files give (a "LINK" target, a ".seq" frame
// file) stay inside the search folders: one that leaves them opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/gl_extensions.h"
#include "gfx/texture.h"
#include "tests/common/gl_window.h"
#include "tests/common/outside_files.h"
#include "tests/common/temp_home.h"

namespace {

class TextureNamesGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!window_.open(64, 64)) GTEST_SKIP() << "no display";
    gl_probe_extensions();
  }
  void TearDown() override {
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  GlWindow window_;
};

}  // namespace

TEST_F(TextureNamesGl, LinkTargetsAndFrameFilesNeverLeaveTheSearchFolders) {
  OutsideFiles outside(root(), {"secret.ppm", "secret.png"});
  int n = 0;
  std::vector<std::string> names = outside.names_for("secret.ppm");
  names.push_back("secret.ppm");  // a plain name is a search-folder name, not one in the working folder
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::string link = "link" + std::to_string(n) + ".ppm";
    write_file(data_dir() + link, "LINK " + name + "\n");
    texture_load(("@" + link).c_str());
    EXPECT_FALSE(outside.opened()) << "LINK";
    std::string frame = name.substr(0, name.size() - 3) + "png";
    std::string seq = "frames" + std::to_string(n++) + ".seq";
    write_file(data_dir() + seq, "ANIM1\n1 1 10 0\n0\nPNG\n" + frame + "\n");
    EXPECT_EQ(texture_load(("@" + seq).c_str()), 0);
    EXPECT_FALSE(outside.opened()) << ".seq";
  }
}
