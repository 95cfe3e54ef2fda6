// Which model and map files a bike wears for the texture it is given: the
// tag of a tagged texture names its own models, looked for beside the
// stock ones and then in the texture's folder, never the plain ones.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bike/bike.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "gfx/gl_extensions.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "tests/bike/bike_world.h"
#include "tests/common/gl_window.h"
#include "tests/common/temp_home.h"

namespace {

// Every model file in these tests holds this same text, so a loaded model is told apart by its
// name and not by its contents.
const char kModel[] = "ZM1\n8 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

// console_ring_next is the slot after the newest line. Adding CONSOLE_LINES before taking 1 away
// keeps the index from going negative: when next is 0 the newest line is in the last slot.
std::string last_console_line() { return console_ring[(console_ring_next + CONSOLE_LINES - 1) % CONSOLE_LINES]; }

// The tag is what stands between the first and second dash of the texture's file name:
// crf450v2013-red-stripes.png gives red, which goes in before the model's extension. The texture's
// folder does not carry over into the result.
TEST(BikeVariants, TheTagOfATextureNamesTheVariantFile) {
  const struct {
    const char *path, *texture, *expected;
  } cases[] = {
      {"@crf450v2013_frame.zm", "@crf450v2013-red-stripes.png", "@crf450v2013_frame-red.zm"},
      {"@crf450v2013_frame.zm", "@paint/crf450v2013-red-stripes.png", "@crf450v2013_frame-red.zm"},
      {"@crf450v2013_frame.zm", "@crf450v2013-red.png", nullptr},  // one dash: no tag
      {"@crf450v2013_frame.zm", "@crf450v2013.png", nullptr},
      {"@bikes.v2/frame", "@x-red-y.png", nullptr},                   // no dot after the last slash
      {"@crf450v2013_frame.zm", "@pa-int/crf450v2013.png", nullptr},  // dashes only in the folder
  };
  for (const auto &c : cases) {
    char *name = bike_variant_file_name(c.path, c.texture, ".zm");
    if (c.expected) {
      ASSERT_NE(name, nullptr) << c.texture;
      EXPECT_STREQ(name, c.expected);
    } else {
      EXPECT_EQ(name, nullptr) << c.texture;
    }
    // The caller owns the returned name; freeing nullptr in the cases without a tag does nothing.
    free(name);
  }
}

class BikeVariantFiles : public TempHome {
 protected:
  void TearDown() override {
    models_reset_for_tests();
    TempHome::TearDown();
  }
  // The @ in a model or texture name stands for this folder: a file put as frame.zm is loaded as
  // @frame.zm.
  void put(const std::string &name) { write_file(data_dir() + name, kModel); }
};

// The plain frame.zm exists throughout, so a nullptr for the red textures proves that nothing fell
// back to it. The green model exists only in paint, so it is found in the second place searched.
// Where the texture has no folder of its own both places are the same, and the warning names one
// file instead of two.
TEST_F(BikeVariantFiles, TaggedTexturesNeverFallBackToThePlainModel) {
  put("frame.zm");
  put("frame-blue.zm");
  put("paint/frame-green.zm");
  const struct {
    const char *texture;
    int warn;
    const char *loaded;  // nullptr: no model
    const char *line;    // the warning, or nullptr for none
  } cases[] = {
      {nullptr, 1, "@frame.zm", nullptr},
      {"@frame.png", 1, "@frame.zm", nullptr},
      {"@frame-blue-x.png", 1, "@frame-blue.zm", nullptr},
      {"@paint/frame-green-x.png", 1, "@paint/frame-green.zm", nullptr},
      {"@paint/frame-red-x.png", 1, nullptr, "Warning: Can't load @frame-red.zm or @paint/frame-red.zm"},
      {"@frame-red-x.png", 1, nullptr, "Warning: Can't load @frame-red.zm"},
      {"@frame-red-x.png", 0, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    // An unchanged ring position afterwards shows that the load printed nothing, which a look at
    // the last line alone could not tell.
    int before = console_ring_next;
    ModelMesh *m = bike_load_model_variant("@frame.zm", c.texture, c.warn);
    if (c.loaded) {
      ASSERT_NE(m, nullptr) << (c.texture ? c.texture : "no texture");
      EXPECT_STREQ(model_name(m), c.loaded);
    } else {
      EXPECT_EQ(m, nullptr) << c.texture;
    }
    if (c.line) {
      EXPECT_EQ(last_console_line(), c.line);
    } else {
      EXPECT_EQ(console_ring_next, before) << (c.texture ? c.texture : "no texture");
    }
  }
  // The plain model that is missing says so.
  EXPECT_EQ(bike_load_model_variant("@fork.zm", nullptr, 1), nullptr);
  EXPECT_EQ(last_console_line(), "Warning: Can't load @fork.zm");
}

class BikeVariantsGl : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(64, 64));
    // Needs the context of the window opened just above, as GL queries work only with one current.
    gl_probe_extensions();
  }
  void TearDown() override {
    // A global that outlives the test, so it is put back even when the test fails midway.
    shaders_active = 0;
    // Frees the bikes first; the textures and models they refer to are dropped only after that.
    BikeWorld::TearDown();
    textures_reset_for_tests();
    models_reset_for_tests();
  }
  GlWindow window_;
};

// Two by two pixels of three bytes make the 12 bytes after the header. The same bytes also go into
// the files named .png.
std::string grey_ppm(void) { return std::string("P6\n2 2\n255\n") + std::string(12, (char)90); }

TEST_F(BikeVariantsGl, NormalAndSpecularMapsAreLookedUpByTheVariantsStem) {
  make_terrain(0);
  write_file(data_dir() + "crf450v2013.png", grey_ppm());
  write_file(data_dir() + "paint/crf450v2013-red-x.png", grey_ppm());
  // The only frame model in the folder, so a frame that loads at all must have come through the
  // red tag.
  write_file(data_dir() + "crf450v2013_frame-red.zm", kModel);
  // The maps lie beside the stock files and not in paint, where the texture is. Their stem is the
  // texture's name up to its second dash, crf450v2013-red, with _norm or _spec added.
  write_file(data_dir() + "crf450v2013-red_norm.ppm", grey_ppm());
  write_file(data_dir() + "crf450v2013-red_spec.ppm", grey_ppm());
  write_file(data_dir() + "wheels.png", grey_ppm());
  write_file(data_dir() + "wheels_norm.png", grey_ppm());
  // Set before bike_create, as the maps checked below are read straight from the rider it returns.
  shaders_active = 1;
  RiderRecord *rider = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, "@paint/crf450v2013-red-x.png",
                                   "@wheels.png");
  ASSERT_NE(rider, nullptr);
  bikes_.push_back(rider);
  EXPECT_STREQ(bike_get_bike_texture_name(rider), "@paint/crf450v2013-red-x.png");
  EXPECT_NE(rider->frame_model, nullptr);
  EXPECT_STREQ(texture_name(rider->bike_normal_map), "@crf450v2013-red_norm.ppm");
  EXPECT_STREQ(texture_name(rider->bike_specular_map), "@crf450v2013-red_spec.ppm");
  // An untagged texture takes its own name's maps.
  EXPECT_STREQ(texture_name(rider->wheel_normal_map), "@wheels_norm.png");
  // No wheels_spec file was written, and a map that is not found leaves the handle at 0.
  EXPECT_EQ(rider->wheel_specular_map, 0);
}

}  // namespace
