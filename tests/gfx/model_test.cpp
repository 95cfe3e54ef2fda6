// ZM models without a window: reading the file forms, bone weights,
// tangents, the detail variants, skinning on the processor, the reflection
// coordinates, the POV-Ray block and the cache with its generations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/fs.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "tests/common/temp_home.h"

namespace {

class Models : public TempHome {
 protected:
  void TearDown() override {
    models_reset_for_tests();
    TempHome::TearDown();
  }
  std::string file(const std::string &name, const std::string &text) {
    write_file(data_dir() + name, text);
    return "@" + name;
  }
  bool console_has(const char *prefix) {
    for (auto &line : console_ring) {
      if (strncmp(line, prefix, strlen(prefix)) == 0) return true;
    }
    return false;
  }
};

// One triangle: positions, normals up, texture coordinates.
const char kTriangle[] =
    "0 0 0  0 1 0  0 0\n"
    "1 0 0  0 1 0  1 0\n"
    "0 0 1  0 1 0  0 1\n"
    "0 1 2\n";

TEST_F(Models, FileFormsAndWhatEachRefuses) {
  const struct {
    const char *text;
    int meshes;  // 0: no model
    int vertices, triangles, bones;
    float mode;
  } cases[] = {
      {"ZM1\n32 0.5 1 0.5 0.25 3 1\n", 1, 3, 1, 0, 32},
      // Version 2 with no bones reads as version 1.
      {"ZM2\n0 rider\n16 1 1 1 1 3 1\n", 1, 3, 1, 0, 16},
      {"ZM3\n32 1 1 1 1 3 1\n", 0, 0, 0, 0, 0},
      // The headerless form: one white mesh of shininess 32.
      {"3 1\n", 1, 3, 1, 0, 32},
      // Counts are checked before anything is sized.
      {"ZM1\n32 1 1 1 1 -3 1\n", 0, 0, 0, 0, 0},
      {"ZM1\n32 1 1 1 1 3 1000000000\n", 0, 0, 0, 0, 0},
      {"ZM2\n11 rider\n32 1 1 1 1 3 1\n", 0, 0, 0, 0, 0},
  };
  int n = 0;
  for (const auto &c : cases) {
    std::string body = c.text;
    if (c.meshes || strncmp(c.text, "ZM3", 3) == 0) body += kTriangle;
    std::string name = file("form" + std::to_string(n++) + ".zm", body);
    ModelMesh *m = model_read(name.c_str());
    if (!c.meshes) {
      EXPECT_EQ(m, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.text;
    EXPECT_EQ(m->vertex_count, c.vertices);
    EXPECT_EQ(m->triangle_count, c.triangles);
    EXPECT_EQ(m->bone_count, c.bones);
    EXPECT_EQ(m->mode, c.mode);
    EXPECT_EQ(m->display_list, 0u);        // no context: no list
    EXPECT_FLOAT_EQ(m->tex_coords[5], 0);  // v turned to 1 - v
    EXPECT_FLOAT_EQ(m->tex_coords[1], 1);
    EXPECT_EQ(m->next, nullptr);
    model_free(m);
  }
}

TEST_F(Models, ColourAlphaAndTheChainOfMeshes) {
  // Alpha counts only for env-mapped and self-lit meshes; a bad later mesh
  // ends the chain, and a triangle index outside the mesh is one.
  std::string text = std::string("ZM1\n8 0.5 1 0.5 0.25 3 1\n") + kTriangle + "-1 0.5 0.2 0.2 0.2 3 1\n" + kTriangle +
                     "8 1 1 1 1 3 1\n" + "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 3\n" +
                     "4 1 1 1 1 3 1\n" + kTriangle;
  ModelMesh *m = model_read(file("chain.zm", text).c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->colour[3], 1);
  EXPECT_EQ(m->colour[1], 0.5f);
  EXPECT_EQ(m->has_env, 1);  // the OR over the model
  ASSERT_NE(m->next, nullptr);
  EXPECT_EQ(m->next->mode, -1);
  EXPECT_EQ(m->next->colour[3], 0.5f);
  EXPECT_EQ(m->next->next, nullptr);
  model_free(m);
}

TEST_F(Models, BoneWeightsKeepTheFourLargestAndNormalise) {
  const struct {
    const char *weights;
    float expected[4];
    int indexes[4];
    bool warns;
  } cases[] = {
      // The fifth influence replaces the smallest slot.
      {"0.5 0.4 0.3 0.2 0.1", {0.5f / 1.3f, 0.4f / 1.3f, 0.3f / 1.3f, 0.1f / 1.3f}, {0, 1, 2, 4}, true},
      {"0 0 0 0 0", {0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}, false},
      {"0 2 0 0 2", {0.5f, 0.5f, 0, 0}, {1, 4, 0, 0}, false},
  };
  for (const auto &c : cases) {
    console_clear();
    std::string text = "ZM2\n5 skeleton\n0 1 1 1 1 3 1\n";
    for (int v = 0; v < 3; v++) text += "0 0 " + std::to_string(v) + " 0 1 0 0 0 " + c.weights + "\n";
    text += "0 1 2\n";
    ModelMesh *m = model_read(file("bones.zm", text).c_str());
    ASSERT_NE(m, nullptr) << c.weights;
    EXPECT_EQ(m->bone_count, 5);
    for (int s = 0; s < 4; s++) {
      EXPECT_NEAR(m->weights[s], c.expected[s], 1e-6) << c.weights << " slot " << s;
      EXPECT_EQ(m->bone_indexes[s], c.indexes[s]) << c.weights << " slot " << s;
    }
    EXPECT_EQ(console_has("Warning: vertex with more than 4 bone influences in '@bones.zm'"), c.warns);
    // The rest half holds the file's positions.
    EXPECT_EQ(m->positions[3 * 3 + 2], 0);
    EXPECT_EQ(m->positions[3 * 3 + 3 * 2 + 2], 2);
    model_free(m);
  }
}

TEST_F(Models, TangentsFollowTheTextureAndStayUnitWhenItIsDegenerate) {
  const struct {
    const char *text;
    float tangent[3];
  } cases[] = {
      // u grows along +x, but with v turned over the frame would be left
      // handed: the tangent turns round to keep it right-handed.
      {"0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 -1 0 1 0 0 1\n0 1 2\n", {-1, 0, 0}},
      // u grows along -z.
      {"0 0 0 0 1 0 0 0\n0 0 -1 0 1 0 1 0\n-1 0 0 0 1 0 0 -1\n0 1 2\n", {0, 0, -1}},
      // The same texture point everywhere: the longer edge (e2 on a tie).
      {"0 0 0 0 1 0 0.5 0.5\n2 0 0 0 1 0 0.5 0.5\n0 0 3 0 1 0 0.5 0.5\n0 1 2\n", {0, 0, 1}},
      {"0 0 0 0 1 0 0 0\n0 0 0 0 1 0 0 0\n0 0 0 0 1 0 0 0\n0 1 2\n", {1, 0, 0}},
  };
  for (const auto &c : cases) {
    ModelMesh *m = model_read(file("t.zm", std::string("ZM1\n8 1 1 1 1 3 1\n") + c.text).c_str());
    ASSERT_NE(m, nullptr);
    for (int v = 0; v < 3; v++) {
      for (int k = 0; k < 3; k++) EXPECT_NEAR(m->tangents[3 * v + k], c.tangent[k], 1e-5) << c.text;
    }
    model_free(m);
  }
}

TEST_F(Models, DetailVariantsByDistanceBiasAndScale) {
  std::string mesh = std::string("ZM1\n8 1 1 1 1 3 1\n") + kTriangle;
  file("x.zm", mesh);
  file("x_lod2.zm", mesh);
  write_file(data_dir() + "x_lod1.zm.gz", gzip_bytes(mesh));
  file("x_lod3.txt", mesh);   // not a model name
  file("x_lodfar.zm", mesh);  // no number
  file("x_lod5.zm", "not a model");
  ModelMesh *model = model_load("@x.zm");
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->next_lod, nullptr);
  const ModelMesh *near = model->next_lod, *far = near->next_lod;
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(near->lod_distance, 2);
  EXPECT_EQ(far->lod_distance, 4);
  EXPECT_EQ(far->next_lod, nullptr);

  const float camera[3] = {0, 0, 0};
  const struct {
    float bias, scale, distance;
    const ModelMesh *expected;
  } cases[] = {
      {0, 1, 1.9f, model}, {0, 1, 2, near}, {0, 1, 3.9f, near}, {0, 1, 4, far}, {0, 2, 1, near},
      {0, 2, 2, far},      {3, 1, 0, near}, {3, 1, 0.9f, near}, {3, 1, 1, far},
  };
  for (const auto &c : cases) {
    model_lod_bias = c.bias;
    model_lod_scale = c.scale;
    const float position[3] = {0, 0, c.distance};
    EXPECT_EQ(model_choose_variant(model, position, camera), c.expected)
        << "bias " << c.bias << " scale " << c.scale << " at " << c.distance;
  }
  model_lod_bias = 0;
  model_lod_scale = 1;
}

TEST_F(Models, SkinningOnTheProcessorMatchesAHandComputedVertex) {
  // Vertex (1, 2, 3) with half its weight on each of two bones.
  std::string text =
      "ZM2\n2 skeleton\n8 1 1 1 1 3 1\n"
      "1 2 3 0 1 0 0 0 1 1\n"
      "2 2 3 0 1 0 1 0 1 1\n"
      "1 2 4 0 1 0 0 1 1 1\n"
      "0 1 2\n";
  ModelMesh *m = model_read(file("skin.zm", text).c_str());
  ASSERT_NE(m, nullptr);
  // Bone 0 turns a quarter about y (x goes to -z) round (1, 0, 0) and moves
  // to (0, 5, 0); bone 1 only moves by (10, 0, 0) from the origin.
  const float centres[6] = {1, 0, 0, 0, 0, 0};
  const float translations[6] = {0, 5, 0, 10, 0, 0};
  const float rotations[18] = {0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_skin_mesh(m, centres, translations, rotations);
  // Bone 0: rest - centre = (0, 2, 3) -> (3, 2, 0), plus (0, 5, 0) = (3, 7, 0).
  // Bone 1: (1, 2, 3) + (10, 0, 0) = (11, 2, 3). Half of each: (7, 4.5, 1.5).
  EXPECT_NEAR(m->positions[0], 7, 1e-5);
  EXPECT_NEAR(m->positions[1], 4.5, 1e-5);
  EXPECT_NEAR(m->positions[2], 1.5, 1e-5);
  // The normal (0, 1, 0) is the same under both: still unit and up.
  EXPECT_NEAR(m->normals[1], 1, 1e-6);
  // Skinning again starts from the rest half, not from the last pose.
  model_skin_mesh(m, centres, translations, rotations);
  EXPECT_NEAR(m->positions[0], 7, 1e-5);
  model_free(m);
}

// Views cull a model by its reach: a vertex beyond it would vanish at the
// edge of the picture.
TEST_F(Models, ReachIsTheFarthestRestVertexOfEveryMeshAndVariant) {
  // Two meshes, the second reaching farther: (0, 3, 4) is 5 from the origin.
  std::string two = std::string("ZM1\n8 1 1 1 1 3 1\n") + kTriangle +
                    "8 1 1 1 1 3 1\n"
                    "0 3 4  0 1 0  0 0\n"
                    "1 0 0  0 1 0  1 0\n"
                    "0 0 1  0 1 0  0 1\n"
                    "0 1 2\n";
  // And a variant larger than the model itself, which still counts for it.
  std::string small = std::string("ZM1\n8 1 1 1 1 3 1\n") + kTriangle;
  std::string large =
      "ZM1\n8 1 1 1 1 3 1\n"
      "0 0 12  0 1 0  0 0\n"
      "1 0 0  0 1 0  1 0\n"
      "0 0 1  0 1 0  0 1\n"
      "0 1 2\n";
  // The folder is listed once, so every file is written first.
  std::string chain_name = file("two.zm", two);
  file("v.zm", small);
  file("v_lod3.zm", large);

  ModelMesh *chain = model_read(chain_name.c_str());
  ASSERT_NE(chain, nullptr);
  EXPECT_FLOAT_EQ(chain->reach, 5);
  model_free(chain);
  ModelMesh *model = model_load("@v.zm");
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->next_lod, nullptr);
  EXPECT_FLOAT_EQ(model->next_lod->reach, 12);
  EXPECT_FLOAT_EQ(model->reach, 12);
}

TEST_F(Models, ReflectionCoordinatesIncludingStraightUp) {
  std::string text =
      "ZM1\n-1 1 1 1 1 2 0\n"
      "0 0 0 0 1 0 0 0\n"
      "0 0 0 1 0 0 0 0\n";
  ModelMesh *m = model_read(file("env.zm", text).c_str());
  ASSERT_NE(m, nullptr);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Eye straight above: the reflection off the upward normal points up,
  // which has no heading and maps to the centre.
  const float eye[3] = {0, 10, 0}, position[3] = {0, 0, 0};
  model_reflection_coords(m, eye, position, identity);
  EXPECT_FLOAT_EQ(m->tex_coords[0], 0.5f);
  EXPECT_FLOAT_EQ(m->tex_coords[1], 0.5f);
  EXPECT_TRUE(std::isfinite(m->tex_coords[2]) && std::isfinite(m->tex_coords[3]));
  // The side-facing normal reflects (0, -10, 0) unchanged: straight down,
  // also the centre.
  EXPECT_FLOAT_EQ(m->tex_coords[2], 0.5f);
  // Off to the side the offset o = (-10, -10, 0) reflects off +x to (10, -10, 0):
  // angle = acos(-0.7071) / 2pi = 0.375, u = 0.5 + 0.375.
  const float side_eye[3] = {10, 10, 0};
  model_reflection_coords(m, side_eye, position, identity);
  EXPECT_NEAR(m->tex_coords[2], 0.875f, 1e-5);
  EXPECT_NEAR(m->tex_coords[3], 0.5f, 1e-5);
  model_free(m);
}

TEST_F(Models, PovRayMeshBlock) {
  ModelMesh *m = model_read(file("pov.zm", std::string("ZM1\n8 1 1 1 1 3 1\n") + kTriangle).c_str());
  ASSERT_NE(m, nullptr);
  FileStream *out = fs_open("@pov.inc", "wb");
  ASSERT_NE(out, nullptr);
  model_write_pov_mesh2(m, out);
  ASSERT_EQ(fs_close(out), 1);
  EXPECT_EQ(read_file(home_dir() + "pov.inc"),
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
            "}\n");
  model_free(m);
}

TEST_F(Models, CacheGenerationsCaseAndPurge) {
  std::string mesh = std::string("ZM1\n8 1 1 1 1 3 1\n") + kTriangle;
  file("start.zm", mesh);
  file("kept.zm", mesh);
  file("dropped.zm", mesh);
  ModelMesh *start = model_load("@start.zm");
  ASSERT_NE(start, nullptr);
  model_generation = 1;
  ModelMesh *kept = model_load("@kept.zm");
  ASSERT_NE(model_load("@dropped.zm"), nullptr);
  // A model used again always takes the current generation, even one
  // loaded at start-up.
  model_generation = 2;
  EXPECT_EQ(model_load("@KEPT.zm"), kept);
  EXPECT_TRUE(console_has("Warning: case mismatch on '@KEPT.zm'"));
  EXPECT_EQ(kept->generation, 2);
  EXPECT_EQ(start->generation, 0);
  models_purge();
  EXPECT_EQ(model_load("@kept.zm"), kept);
  EXPECT_EQ(kept->generation, 2);
  // The dropped one went: loading it again reads the file anew.
  remove((data_dir() + "dropped.zm").c_str());
  EXPECT_EQ(model_load("@dropped.zm"), nullptr);
  EXPECT_EQ(model_load("@start.zm"), start);
  EXPECT_EQ(model_load("@missing.zm"), nullptr);
}

}  // namespace
