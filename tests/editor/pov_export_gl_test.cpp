// "track.pov" of statues and billboards with real textures and models: each
// mesh declared once under an identifier of its own, the image type from the
// texture name, and names quoted so no character ends the string early.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/gl_window.h"
#include "tests/common/outside_files.h"
#include "tests/editor/editor_files_fixture.h"
#include "track/track.h"

namespace {

// One triangle. Each vertex row gives a position, a normal and a texture coordinate, and the last
// row gives the three corner indices.
const char kTriangleModel[] =
    "ZM1\n8 1 1 1 1 3 1\n"
    "0 0 0  0 1 0  0 0\n"
    "1 0 0  0 1 0  1 0\n"
    "0 0 1  0 1 0  0 1\n"
    "0 1 2\n";
// What the exporter should write for kTriangleModel. The second texture coordinate is flipped to 1
// - v, so the model's (0, 0) appears as (0, 1) and its (0, 1) as (0, 0).
const char kTriangleMesh[] =
    "mesh2 {\n"
    "\tvertex_vectors {\n\t\t3\n"
    "\t\t<0.000000,0.000000,0.000000>,\n\t\t<1.000000,0.000000,0.000000>,\n"
    "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
    "\tnormal_vectors {\n\t\t3\n"
    "\t\t<0.000000,1.000000,0.000000>,\n\t\t<0.000000,1.000000,0.000000>,\n"
    "\t\t<0.000000,1.000000,0.000000>\n\t}\n"
    "\tuv_vectors {\n\t\t3\n"
    "\t\t<0.000000,1.000000>,\n\t\t<1.000000,1.000000>,\n\t\t<0.000000,0.000000>\n\t}\n"
    "\tface_indices {\n\t\t1\n\t\t<0,1,2>\n\t}\n"
    "}\n";
// A binary PPM of one grey pixel. The test also stores it under .png names, so loading has to go
// by content and not by extension. None of its bytes is zero, so it can be handled as a C string.
const char kPixel[] = "P6\n1 1\n255\n\x80\x80\x80";

class PovExportGl : public EditorFilesFixture {
 protected:
  void SetUp() override {
    EditorFilesFixture::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(64, 64));
    // These bounds reappear in the expected ground as a vertical scale of 8 and an offset of 0.
    t->min_height = 0;
    t->max_height = 8;
    vorl_array_create(&track_statues, sizeof(Statue), 8);
    vorl_array_create(&track_billboards, sizeof(Billboard), 8);
    first_track_billboard = 0;
  }
  void TearDown() override {
    vorl_array_free(&track_statues);
    vorl_array_free(&track_billboards);
    // The statues and billboards refer to loaded models and textures, so their lists go first.
    // window_ is a member and outlives TearDown, so it still exists during both resets.
    models_reset_for_tests();
    textures_reset_for_tests();
    EditorFilesFixture::TearDown();
  }
  // Pushes a filled Statue directly instead of calling track_add_statue, so the test controls the
  // rotation matrix. A null model is allowed and leaves the statue with a texture alone. A failed
  // assertion returns from this helper before the push.
  void statue(const char *model, const char *texture, float x, float y, float z) {
    Statue s{};
    s.model = model ? model_load(model) : nullptr;
    s.texture = texture_load(texture);
    ASSERT_TRUE(!model || s.model) << model;
    ASSERT_NE(s.texture, 0) << texture;
    // Nine different values, so that swapped rows and columns would show in the output.
    const float rotation[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; i++) s.rotation[i] = rotation[i];
    s.x = x, s.y = y, s.z = z;
    vorl_array_push(&track_statues, &s);
  }
  void billboard(const char *texture, float x, float y, float z) {
    Billboard b{};
    b.texture = texture ? texture_load(texture) : 0;
    b.x = x, b.y = y, b.z = z;
    vorl_array_push(&track_billboards, &b);
  }
  GlWindow window_;
};

// The matrix is the transpose of the 1 to 9 set in statue(): 1, 4, 7 comes first. The position
// follows in a translate of its own, so the matrix ends in three zeros.
std::string statue_object(const char *identifier, const char *texture_line, const char *translate) {
  return std::string("\tobject {\n\t\t") + identifier + "\n" + texture_line +
         "\t\tmatrix <1.000000,4.000000,7.000000,2.000000,5.000000,8.000000,3.000000,6.000000,9.000000,0,0,0>\n"
         "\t\ttranslate <" +
         translate + ">\n\t}\n";
}

// The caller passes the name with its quotes and escapes already in place.
std::string image_map(const char *type, const char *quoted) {
  return std::string("\t\ttexture { uv_mapping pigment { image_map { ") + type + " " + quoted +
         "} } scale <1,-1,1> }\n";
}

TEST_F(PovExportGl, StatuesDeclareEachMeshOnceAndBillboardsInvokeTheirMacros) {
  // Both names reduce to _tree_big, so the second mesh to be declared must get the suffix _2.
  const char *models[] = {"models/tree-big.zm", "models/tree_big.zm"};
  for (const char *m : models) write_file(data_dir() + m, kTriangleModel);
  write_file(data_dir() + "t/bark.ppm", kPixel);
  write_file(data_dir() + "t/bush.png", kPixel);
  // Plain names are real paths, from the working folder.
  OutsideFiles outside(root(), {"3rock.zm", "a.ppm", ".ppm", "b\\s\"q.png"});
  for (const char *plain : {"3rock.zm"}) write_file(root() + "/outside/" + plain, kTriangleModel);
  for (const char *plain : {"a.ppm", ".ppm", "b\\s\"q.png"}) write_file(root() + "/outside/" + plain, kPixel);

  // The first two statues share a model, so one mesh declaration must serve two objects with
  // different textures.
  statue("@models/tree-big.zm", "@t/bark.ppm", 1, 2, 3);
  statue("@models/tree-big.zm", "a.ppm", 4, 5, 6);
  // Without a model there is no mesh to place, and the expected text has no object for this
  // statue.
  statue(nullptr, "a.ppm", 0, 0, 0);
  // A name that is nothing but ".ppm" does not count as having that extension: the expected image
  // type is png.
  statue("@models/tree_big.zm", ".ppm", 7, 8, 9);
  // The backslash and the quote in the texture name must each come out with a backslash before
  // them.
  statue("3rock.zm", "b\\s\"q.png", 10, 11, 12);
  billboard("@t/bush.png", 1.5f, 2.5f, 3.5f);
  // A billboard without a texture has no macro to name, so it must leave no trace in the union.
  billboard(nullptr, 0, 0, 0);
  ASSERT_EQ(editor_export_pov(), 1);

  // Meshes come first, in the order the statues first use them, then the unions that refer to
  // them, and the ground last. The leading @ is gone from the texture names.
  std::string expected =
      std::string("#declare _tree_big = ") + kTriangleMesh + "#declare _tree_big_2 = " + kTriangleMesh +
      "#declare _3rock = " + kTriangleMesh + "#declare statues = union {\n" +
      statue_object("_tree_big", image_map("ppm", "\"t/bark.ppm\"").c_str(), "1.000000,2.000000,3.000000") +
      statue_object("_tree_big", image_map("ppm", "\"a.ppm\"").c_str(), "4.000000,5.000000,6.000000") +
      statue_object("_tree_big_2", image_map("png", "\".ppm\"").c_str(), "7.000000,8.000000,9.000000") +
      statue_object("_3rock", image_map("png", "\"b\\\\s\\\"q.png\"").c_str(), "10.000000,11.000000,12.000000") +
      "}\n#declare billboards = union {\nobject {\n\t_bush()\n\ttranslate "
      "<1.500000,2.500000,3.500000>\n}\n}\n"
      "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
      "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <256.000000,8.000000,256.000000>\n"
      "\ttranslate <0,0.000000,0>\n}\n";
  EXPECT_EQ(saved("track.pov"), expected);
}

}  // namespace
