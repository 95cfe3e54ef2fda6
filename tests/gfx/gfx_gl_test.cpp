// Textures, shader programs and model drawing under Xvfb on llvmpipe: what
// the driver stores is read back and checked by numbers.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/fs.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "gfx/texture_anim.h"
#include "gfx/texture_extras.h"
#include "tests/common/gl_window.h"
#include "tests/common/outside_files.h"
#include "tests/common/temp_home.h"

namespace {

// Gives each test its own home folder and a 64 x 64 window with a current GL context. Tests write
// their inputs with file(), load them through the "@" name it returns, then read the result back
// from GL and search the console for the expected warning.
class GfxGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Without a display the test ends here as skipped. TearDown still runs after a skip, as
    // googletest calls it in any case.
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(64, 64));
    // Extensions can only be asked for once a context is current, so this follows the window.
    gl_probe_extensions();
  }
  void TearDown() override {
    // Textures and models go while window_ still exists; as a member it is destroyed only after
    // TearDown.
    textures_reset_for_tests();
    models_reset_for_tests();
    TempHome::TearDown();
  }
  // Writes into the data folder and returns the name in the "@" form that the loaders take.
  std::string file(const std::string &name, const std::string &bytes) {
    write_file(data_dir() + name, bytes);
    return "@" + name;
  }
  // Compares only the start of each line, because the messages go on with names or numbers that a
  // test may not want to spell out.
  bool console_has(const char *prefix) {
    for (auto &line : console_ring) {
      if (strncmp(line, prefix, strlen(prefix)) == 0) return true;
    }
    return false;
  }
  GlWindow window_;
};

// The empty subclasses only sort the tests into suites of their own, so that one area can be run
// by name.
class TexturesGl : public GfxGl {};
class ShadersGl : public GfxGl {};
class ModelsGl : public GfxGl {};

// A binary PPM whose every pixel is the colour, with an edge colour.
std::string ppm(int w, int h, const uint8_t inside[3], const uint8_t edge[3]) {
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // The edge is one pixel wide on all four sides, so a 2 x 2 image is all edge.
      bool on_edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      out.append((const char *)(on_edge ? edge : inside), 3);
    }
  }
  return out;
}

struct LevelSize {
  int width, height;
};

// Lists the sizes of a texture's levels from the largest down. It leaves no texture bound.
std::vector<LevelSize> level_sizes(int texture) {
  std::vector<LevelSize> sizes;
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  for (int level = 0; level < 16; level++) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    // GL reports width 0 for a level that was never given an image, and that marks the end of the
    // chain.
    if (w == 0) break;
    sizes.push_back({w, h});
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return sizes;
}

// The RGBA texels of one level.
std::vector<uint8_t> texels(int texture, int level, int count) {
  // The count must be the level's width times its height: glGetTexImage writes the whole level and
  // knows nothing of the vector's size.
  std::vector<uint8_t> out((size_t)count * 4);
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

const uint8_t kGrey[3] = {90, 90, 90};
const uint8_t kGreen[3] = {0, 255, 0};

TEST_F(TexturesGl, ResamplingAndDetailReductionGiveTheLevelSizes) {
  // 300 x 200 grows to the next powers of two, 512 x 256. Reducing 1024 by two levels halves it
  // twice, to 256; a "!" before the name prevents that, and 256 x 128 stays as it is even with a
  // reduction of 2.
  const struct {
    int width, height, reduce;
    bool full;  // "!" before the name
    int level0_width, level0_height;
    bool non_power_warning;
  } cases[] = {
      {300, 200, 0, false, 512, 256, true},     {1024, 1024, 2, false, 256, 256, false},
      {1024, 1024, 2, true, 1024, 1024, false}, {256, 128, 2, false, 256, 128, false},
      {512, 256, 1, false, 256, 128, false},
  };
  int n = 0;
  for (const auto &c : cases) {
    // Clears the warnings of the case before, which would otherwise count for this one.
    console_clear();
    texture_reduce_levels = c.reduce;
    std::string name = file("t" + std::to_string(n++) + ".ppm", ppm(c.width, c.height, kGrey, kGrey));
    int texture = texture_load(((c.full ? "!" : "") + name).c_str());
    ASSERT_NE(texture, 0) << name;
    std::vector<LevelSize> sizes = level_sizes(texture);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0].width, c.level0_width) << name;
    EXPECT_EQ(sizes[0].height, c.level0_height) << name;
    EXPECT_EQ(sizes.back().width, 1);
    EXPECT_EQ(sizes.back().height, 1);
    EXPECT_EQ(console_has("Warning: Non power of 2 texture"), c.non_power_warning) << name;
    // The "!" is an instruction to the loader and not part of the name that is kept.
    EXPECT_STREQ(texture_name(texture), name.c_str());
  }
  // The setting is global, so it goes back to 0 for the tests that follow.
  texture_reduce_levels = 0;
}

TEST_F(TexturesGl, AChainUploadsEveryLevelFromItsOwnData) {
  // A 4 x 1 RGBA chain: 4x1, 2x1, 1x1, each level marked by its own red.
  const uint8_t chain[7 * 4] = {10, 0,   0,  255, 10, 0,   0,  255, 10, 0,   0,  255, 10, 0,
                                0,  255, 20, 0,   0,  255, 20, 0,   0,  255, 30, 0,   0,  255};
  unsigned long before = texture_memory_used;
  int texture = texture_upload(chain, 4, 1, 4, 0);
  ASSERT_NE(texture, 0);
  std::vector<LevelSize> sizes = level_sizes(texture);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[1].width, 2);
  EXPECT_EQ(sizes[2].width, 1);
  EXPECT_EQ(texels(texture, 0, 4)[0], 10);
  // Index 4 is the red of the second texel. A level read from the wrong offset would show another
  // level's red here.
  EXPECT_EQ(texels(texture, 1, 2)[4], 20);
  EXPECT_EQ(texels(texture, 2, 1)[0], 30);
  // 4 + 2 + 1 texels of 4 bytes each: the count covers the smaller levels too.
  EXPECT_EQ(texture_memory_used - before, 7u * 4);
  // Without mip levels only level 0 is uploaded.
  int flat = texture_upload(chain, 4, 1, 4, TEXTURE_NO_MIPS);
  EXPECT_EQ(level_sizes(flat).size(), 1u);
  texture_delete(texture);
  texture_delete(flat);
}

// The ending of the file name picks the wrapping: "-repeat" repeats both ways, "-hrepeat" only
// across, with the other direction clamped to the edge. The border colour is taken from the edge
// pixels, so the first texture gets pure green although 36 of its 64 pixels are grey.
TEST_F(TexturesGl, WrapFilterAndBorderColour) {
  int mostly_green = texture_load(file("edge-repeat.ppm", ppm(8, 8, kGrey, kGreen)).c_str());
  int clamped = texture_load(file("plain-hrepeat.ppm", ppm(8, 8, kGreen, kGrey)).c_str());
  ASSERT_NE(mostly_green, 0);
  ASSERT_NE(clamped, 0);
  GLint s, t, min;
  GLfloat border[4];
  glBindTexture(GL_TEXTURE_2D, (GLuint)mostly_green);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_EQ(s, GL_REPEAT);
  EXPECT_EQ(t, GL_REPEAT);
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_FLOAT_EQ(border[0], 0);
  EXPECT_FLOAT_EQ(border[1], 1);
  EXPECT_FLOAT_EQ(border[2], 0);
  glBindTexture(GL_TEXTURE_2D, (GLuint)clamped);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_EQ(s, GL_REPEAT);
  EXPECT_EQ(t, GL_CLAMP_TO_EDGE);
  // A grey edge bins to 90 * 7 / 255 = 2 sevenths.
  EXPECT_FLOAT_EQ(border[0], 2.0f / 7);
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TexturesGl, CacheCaseLinksAndGenerations) {
  std::string white = "@colors/white.png";
  // The fallback image as a PNG written by the game's own writer.
  std::vector<uint8_t> rgb(4 * 3, 255);
  // Broken links fall back to this image, so it has to be in place before the first of them is
  // loaded.
  ASSERT_EQ(image_write_png_rgb(white.c_str(), rgb.data(), 2, 2), 1);
  std::string grey = file("grey.ppm", ppm(2, 2, kGrey, kGrey));
  int texture = texture_load(grey.c_str());
  ASSERT_NE(texture, 0);
  // A name that differs only in case finds the texture already loaded, with a warning, and makes
  // no second one.
  EXPECT_EQ(texture_load("@GREY.ppm"), texture);
  EXPECT_TRUE(console_has("Warning: case mismatch on '@GREY.ppm'"));

  // A link names another texture; one that names itself, or a loop of two,
  // ends at white and says so.
  file("alias.ppm", "LINK\n  @grey.ppm  \n");
  file("self.ppm", "LINK @self.ppm");
  file("ping.ppm", "LINK @pong.ppm");
  file("pong.ppm", "LINK @ping.ppm");
  EXPECT_EQ(texture_load("@alias.ppm"), texture);
  // Asking a second time must give the same texture again, now that the link has been followed
  // once.
  EXPECT_EQ(texture_load("@alias.ppm"), texture);
  console_clear();
  int white_texture = texture_load("@self.ppm");
  ASSERT_NE(white_texture, 0);
  EXPECT_STREQ(texture_name(white_texture), "@colors/white.png");
  EXPECT_TRUE(console_has("Warning: texture link loop at '@self.ppm'"));
  // Both loops end at the very same white texture, not at copies of it.
  EXPECT_EQ(texture_load("@ping.ppm"), white_texture);
  EXPECT_EQ(texture_load("@self.ppm"), white_texture);
  file("outside.ppm", "LINK ../../etc/passwd");
  // A target outside the search folders gives 0, unlike a loop, which gives white.
  EXPECT_EQ(texture_load("@outside.ppm"), 0);

  // A session that raises the generation and loads only some of them.
  texture_generation = 1;
  int dropped = texture_load(file("dropped.ppm", ppm(4, 4, kGrey, kGrey)).c_str());
  int kept = texture_load(file("kept.ppm", ppm(4, 4, kGrey, kGrey)).c_str());
  texture_generation = 2;
  texture_memory_used = 0;
  // Asking for "@kept.ppm" again brings it into generation 2, while "@dropped.ppm" stays behind in
  // generation 1.
  EXPECT_EQ(texture_load("@kept.ppm"), kept);
  EXPECT_EQ(texture_memory_used, (16u + 4 + 1) * 3);  // its bytes count again
  EXPECT_EQ(texture_load(grey.c_str()), texture);     // start-up textures stay free
  textures_purge();
  EXPECT_EQ(texture_name(dropped), nullptr);
  // Asks the driver as well, since forgetting the name alone would leak the texture object.
  EXPECT_FALSE(glIsTexture((GLuint)dropped));
  EXPECT_STREQ(texture_name(kept), "@kept.ppm");
  EXPECT_STREQ(texture_name(texture), "@grey.ppm");
}

// Mode 0 compresses nothing, even when the text beside the image asks for it; mode 1 follows the
// text; mode 2 compresses without being asked.
TEST_F(TexturesGl, CompressionFollowsTheTextAndTheMode) {
  std::vector<uint8_t> rgb(16 * 16 * 3, 128);
  const struct {
    const char *name;
    const char *info;
    int mode;
    bool asked;
  } cases[] = {
      {"@c0.png", "[compress]", 0, false},
      {"@c1.png", "[compress]", 1, true},
      {"@c2.png", nullptr, 1, false},
      {"@c3.png", nullptr, 2, true},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(image_write_png_rgb(c.name, rgb.data(), 16, 16), 1);
    // The text file sits beside the image under its full name plus ".info"; the + 1 skips the "@".
    if (c.info) write_file(home_dir() + (c.name + 1) + ".info", c.info);
    texture_compress_mode = c.mode;
    unsigned long before = texture_memory_used;
    int texture = texture_load(c.name);
    ASSERT_NE(texture, 0) << c.name;
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    GLint compressed = 0, internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // The driver may keep a generic compressed format uncompressed, but it
    // still reports the format that was asked for (or the one it chose to
    // compress to); the count then takes the plain sizes.
    bool compression_asked = compressed || internal == GL_COMPRESSED_RGB;
    EXPECT_EQ(compression_asked, c.asked) << c.name << " internal format 0x" << std::hex << internal;
    unsigned long grown = texture_memory_used - before;
    if (compressed) {
      EXPECT_GT(grown, 0u) << c.name;
    } else {
      // A 16 x 16 chain has 341 texels, which makes 1023 bytes at 3 bytes each.
      EXPECT_EQ(grown, (256u + 64 + 16 + 4 + 1) * 3) << c.name;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Puts the global mode back to 1 for later tests.
  texture_compress_mode = 1;
}

// Three 1 x 1 frames, red 10, 20, 30, as Z7 data.
std::string sequence(const char *header, const char *steps) {
  std::string out = std::string("ANIM1\n") + header + "\n" + steps + "\n";
  for (int red : {10, 20, 30}) {
    out += "Z7\n1 1\n";
    // Red 10 is also the newline character, so a reader that skips more than one line end after
    // the size would lose this byte.
    out += (char)red;
    // The length is given because the text starts with a zero byte and would otherwise count as
    // empty.
    out += std::string("\0\0\xff", 3);
  }
  return out;
}

TEST_F(TexturesGl, AnimationsStepLoopStopAndRefuseBadFiles) {
  int once = texture_load(file("once.seq", sequence("3 3 10 0", "0 1 2")).c_str());
  int loop = texture_load(file("loop.seq", sequence("3 3 10 1", "0 1 2")).c_str());
  ASSERT_NE(once, 0);
  ASSERT_NE(loop, 0);
  texture_anim_start(once, 100);
  texture_anim_start(loop, 100);
  const struct {
    int tick, once_red, loop_red;
  } steps[] = {{100, 10, 10}, {110, 20, 20}, {120, 30, 30}, {130, 30, 10}, {140, 30, 20}, {5000, 30, 20}};
  for (const auto &s : steps) {
    texture_anims_update(s.tick);
    EXPECT_EQ(texels(once, 0, 1)[0], s.once_red) << s.tick;
    EXPECT_EQ(texels(loop, 0, 1)[0], s.loop_red) << s.tick;
  }
  texture_anim_stop(loop);
  texture_anims_update(150);
  // Had it gone on, tick 150 would be step 5, frame 2 with red 30; a stopped animation keeps the
  // picture it had.
  EXPECT_EQ(texels(loop, 0, 1)[0], 20);

  console_clear();
  // Refused are a step time of zero or less, a frame number outside 0 to 2 and a step count far
  // beyond what the file holds.
  const struct {
    const char *header, *steps, *message;
  } bad[] = {
      {"3 3 0 1", "0 1 2", "Bad .seq header"},           {"3 3 -5 1", "0 1 2", "Bad .seq header"},
      {"3 3 10 1", "0 1 3", "Bad .seq frame index 3"},   {"3 3 10 1", "0 -1 2", "Bad .seq frame index -1"},
      {"2000000000 3 10 1", "0 1 2", "Bad .seq header"},
  };
  int n = 0;
  for (const auto &b : bad) {
    EXPECT_EQ(texture_load(file("bad" + std::to_string(n++) + ".seq", sequence(b.header, b.steps)).c_str()), 0)
        << b.header << " / " << b.steps;
    EXPECT_TRUE(console_has(b.message)) << b.message;
  }
  // One step but two frames, of which the first is 1 x 1 and the second 2 x 1. The second is never
  // shown, yet the sizes must still agree.
  file("odd.seq", "ANIM1\n1 2 10 1\n0\nZ7\n1 1\n\x01\x01\x01\x01Z7\n2 1\n\x01\x01\x01\x01\x01\x01\x01\x01");
  EXPECT_EQ(texture_load("@odd.seq"), 0);
  EXPECT_TRUE(console_has("Width/height mismatch reading .seq"));
}

TEST_F(ShadersGl, AllSevenProgramsBuildAndSwitchBySlot) {
  ASSERT_TRUE(gl_has_vertex_shader && gl_has_fragment_shader);
  ASSERT_EQ(shader_build_programs(), 1);
  // Building leaves the fixed pipeline selected, which is the starting point for the counts below.
  EXPECT_EQ(shader_current_slot, SHADER_FIXED);
  int switches = shader_switch_count;
  shader_use(SHADER_NORM_LIT);
  shader_use(SHADER_NORM_LIT);
  // Asking for the slot already in use is not counted as a switch.
  EXPECT_EQ(shader_switch_count, switches + 1);
  // A slot number out of range changes nothing: the slot in use stays and no switch is counted.
  for (int refused : {8, -1, 1000}) {
    shader_use(refused);
    EXPECT_EQ(shader_current_slot, SHADER_NORM_LIT) << refused;
  }
  EXPECT_EQ(shader_switch_count, switches + 1);
  const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_set_env_matrix(m);
  // Setting the matrix ends on the fixed pipeline, whatever slot was in use before; here that was
  // SHADER_NORM_LIT.
  EXPECT_EQ(shader_current_slot, SHADER_FIXED);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // Slot 6 has no bone uniforms: the uploads go nowhere, without an error.
  shader_use(SHADER_TERRAIN_NORMALS);
  const float c[3] = {0, 0, 0};
  shader_set_bones(1, c, c, m);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  shader_use(SHADER_FIXED);
}

TEST_F(ShadersGl, TheEnvironmentMatrixWaitsForBuiltPrograms) {
  const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int switches = shader_switch_count;
  shader_set_env_matrix(m);
  // The count is checked as well as the slot, because a switch there and back would leave the slot
  // looking untouched.
  EXPECT_EQ(shader_switch_count, switches);
  EXPECT_EQ(shader_current_slot, SHADER_FIXED);
}

// A quad facing the viewer, lit from (0.6, 0, 0.8): n . light = 0.8.
std::vector<uint8_t> draw_lit_quad(const GlWindow &window, int texture) {
  glViewport(0, 0, window.width(), window.height());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  // With both matrices at identity the corners at -1 and 1 are the corners of the window.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float light[4] = {0.6f, 0, 0.8f, 0}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, scene[4] = {0.1f, 0.1f, 0.1f, 1};
  const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  // The fourth value 0 makes this a direction and not a place. GL transforms it by the modelview
  // matrix in force at this call, so it must come after glLoadIdentity.
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  // With light and material both black here, no highlight adds to the sum that the test works out.
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
  glFogf(GL_FOG_DENSITY, 0);
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  glEnable(GL_TEXTURE_2D);
  shader_use(SHADER_LIT);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0, 0);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, -1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 1);
  glVertex3f(-1, 1, 0);
  glEnd();
  shader_use(SHADER_FIXED);
  glFinish();
  return window.read_back();
}

TEST_F(ShadersGl, ALitQuadHasTheColourComputedByHand) {
  ASSERT_EQ(shader_build_programs(), 1);
  // Four texels of level 0 and one of level 1, all the same colour, so neither filtering nor the
  // choice of level can change the result.
  const uint8_t colour[2 * 2 * 3 + 3] = {200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50, 200, 100, 50};
  int texture = texture_upload(colour, 2, 2, 3, 0);
  ASSERT_NE(texture, 0);
  std::vector<uint8_t> rgb = draw_lit_quad(window_, texture);
  // The picture is saved before the checks, so it is there to look at when they fail.
  image_write_png_rgb(gl_artefact_path("lit_quad.png").c_str(), rgb.data(), window_.width(), window_.height());
  // (light ambient 0.2 + scene ambient 0.1 + diffuse 0.8 x 0.8) x texel.
  const float factor = 0.2f + 0.1f + 0.8f * 0.8f;
  const uint8_t *centre = &rgb[((size_t)32 * 64 + 32) * 3];
  // The factor is 0.94, so the centre should be near 188, 94 and 47; the margin of 2 allows for
  // rounding in the driver.
  EXPECT_NEAR(centre[0], 200 * factor, 2);
  EXPECT_NEAR(centre[1], 100 * factor, 2);
  EXPECT_NEAR(centre[2], 50 * factor, 2);
}

// Loads small text models and checks what drawing leaves behind: the GL shininess and the count of
// triangles. In the header the first number is the shininess, and the last two are the numbers of
// vertices and triangles.
TEST_F(ModelsGl, DisplayListsShininessAndTheTwoPasses) {
  const char triangle[] =
      "-1 -1 0 0 0 1 0 0\n"
      "1 -1 0 0 0 1 1 0\n"
      "0 1 0 0 0 1 0.5 1\n"
      "0 1 2\n";
  // A shininess of 0 or below is set as 0.125, while 64 passes unchanged. The third mesh gets no
  // display list but must be drawn all the same.
  const struct {
    const char *header;
    float shininess;
    bool has_list;
  } cases[] = {
      {"0 1 1 1 1 3 1\n", 0.125f, true},
      {"64 1 1 1 1 3 1\n", 64, true},
      {"-3 0.5 1 1 1 3 1\n", 0.125f, false},
  };
  const float eye[3] = {0, 0, 5}, origin[3] = {0, 0, 0};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int n = 0;
  for (const auto &c : cases) {
    std::string name = file("m" + std::to_string(n++) + ".zm", std::string("ZM1\n") + c.header + triangle);
    ModelMesh *m = model_load(name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->display_list != 0, c.has_list) << c.header;
    // The counter keeps running from one model to the next, so only its growth is compared.
    int drawn = model_triangles_drawn;
    model_draw(m, eye, origin, identity);
    EXPECT_EQ(model_triangles_drawn, drawn + 1);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, c.shininess) << c.header;
  }
  // The reflection pass draws only env-mapped meshes; the lit pass the rest,
  // also those that follow an env-mapped one.
  std::string mixed = std::string("ZM1\n8 1 1 1 1 3 1\n") + triangle + "-1 1 1 1 1 3 1\n" + triangle +
                      "16 1 1 1 1 3 1\n" + triangle;
  ModelMesh *m = model_load(file("mixed.zm", mixed).c_str());
  ASSERT_NE(m, nullptr);
  int drawn = model_triangles_drawn;
  model_draw(m, eye, origin, identity);
  // The first and third mesh are drawn here, one triangle each; the reflection pass below then
  // adds the middle one.
  EXPECT_EQ(model_triangles_drawn, drawn + 2);
  model_draw_env(m, eye, origin, identity);
  EXPECT_EQ(model_triangles_drawn, drawn + 3);
  // The model has an env-mapped mesh, yet it reports a reflection pass only while the global
  // switch is on.
  reflections_enabled = 1;
  EXPECT_EQ(model_has_reflection_pass(m), 1);
  reflections_enabled = 0;
  EXPECT_EQ(model_has_reflection_pass(m), 0);
  // Leaves the global switch on for later tests.
  reflections_enabled = 1;
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace

// Names that a texture's own files give (a "LINK" target, a ".seq" frame
// file) stay inside the search folders: one that leaves them opens nothing.
TEST_F(TexturesGl, LinkTargetsAndFrameFilesNeverLeaveTheSearchFolders) {
  OutsideFiles outside(root(), {"secret.ppm", "secret.png"});
  int n = 0;
  std::vector<std::string> names = outside.names_for("secret.ppm");
  names.push_back("secret.ppm");  // a plain name is a search-folder name, not one in the working folder
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::string link = "link" + std::to_string(n) + ".ppm";
    // What the load returns does not matter here; the check is whether the outside file was
    // opened.
    texture_load(file(link, "LINK " + name + "\n").c_str());
    EXPECT_FALSE(outside.opened()) << "LINK";
    // The names end in "ppm", so swapping the last three letters leads to the PNG beside it by the
    // same path.
    std::string frame = name.substr(0, name.size() - 3) + "png";
    std::string seq = "frames" + std::to_string(n++) + ".seq";
    // One step and one frame, and the frame is named as a PNG file. Without that frame the whole
    // animation has to fail.
    EXPECT_EQ(texture_load(file(seq, "ANIM1\n1 1 10 0\n0\nPNG\n" + frame + "\n").c_str()), 0);
    EXPECT_FALSE(outside.opened()) << ".seq";
  }
}

namespace {

// A chain of links far deeper than any track needs ends at white with a
// warning, as a loop does, instead of running out of stack.
TEST_F(TexturesGl, AVeryDeepLinkChainEndsAtWhite) {
  std::vector<uint8_t> rgb(4 * 3, 255);
  ASSERT_EQ(image_write_png_rgb("@colors/white.png", rgb.data(), 2, 2), 1);
  std::string grey = file("grey.ppm", ppm(2, 2, kGrey, kGrey));
  const int kDeep = 5000;
  for (int i = 0; i < kDeep; i++) file("l" + std::to_string(i) + ".ppm", "LINK @l" + std::to_string(i + 1) + ".ppm");
  // The last link leads to a real image, so this chain is no loop: only its length can stop it.
  file("l" + std::to_string(kDeep) + ".ppm", "LINK " + grey);
  file("short0.ppm", "LINK @short1.ppm");
  file("short1.ppm", "LINK " + grey);
  int white = texture_load("@l0.ppm");
  ASSERT_NE(white, 0);
  EXPECT_STREQ(texture_name(white), "@colors/white.png");
  // The prefix ends after "@l" so that the test does not fix at which link the loader gives up.
  EXPECT_TRUE(console_has("Warning: texture link chain too deep at '@l"));
  // A chain of an ordinary length still reaches its image.
  EXPECT_STREQ(texture_name(texture_load("@short0.ppm")), "@grey.ppm");
}

// Every billboard that names a bad texture asks for it again: the file is
// read once, said once, and tried afresh by the next session.
TEST_F(TexturesGl, AFailedTextureIsReadOnceAGeneration) {
  // The first two files promise 4096 x 4096 pixels and hold a few bytes, and the third gives only
  // its size. In the PNG a chunk claims 0x40000000 bytes just before the file ends; the explicit
  // length 45 keeps the zero bytes in the string.
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"tiny-huge.ppm", "P6\n4096 4096\n255\n\x01\x02"},
      {"tiny-huge.z7", "Z7\n4096\n4096\n\x01\x02\x03\x04"},
      {"too-large.z7", "Z7\n8192\n4096\n"},
      {"chunk.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0\xfd\xd4\x9a\x73"
                                "\x40\0\0\0tEXtComment",
                                45)},
      {"empty.png", ""},
  };
  texture_generation = 1;
  for (const Case &c : cases) {
    std::string name = file(c.name, c.bytes);
    console_clear();
    for (int i = 0; i < 50; i++) EXPECT_EQ(texture_load(name.c_str()), 0) << c.name;
    int said = 0;
    // Each matching line adds 1, so the sum shows that fifty requests gave one message.
    for (auto &line : console_ring) said += strncmp(line, "Can't read texture", 18) == 0;
    EXPECT_EQ(said, 1) << c.name;
    // Mended within the session: still the remembered failure.
    file(c.name, ppm(2, 2, kGrey, kGrey));
    // The file is good by now, so a result other than 0 would mean that it was read again in the
    // same generation.
    EXPECT_EQ(texture_load(name.c_str()), 0) << c.name;
  }
  texture_generation = 2;
  // The new generation tries each file afresh. They all hold PPM data by now, also those named
  // ".z7" or ".png", so the content decides how a file is read and not the ending.
  for (const Case &c : cases) EXPECT_NE(texture_load(("@" + std::string(c.name)).c_str()), 0) << c.name;
  textures_purge();
}

}  // namespace

namespace {

// A thousand frames that each name one large image would add up to
// gigabytes: all frames together get one texture's pixels.
TEST_F(TexturesGl, AnimationFramesShareOneTexturesPixels) {
  // One such image takes 2048 x 2048 x 3 bytes, about 12 MB, so 1024 of them would need about 12
  // GB.
  std::vector<uint8_t> rgb((size_t)2048 * 2048 * 3, 0);
  ASSERT_EQ(image_write_png_rgb("@big.png", rgb.data(), 2048, 2048), 1);
  std::vector<uint8_t> small(8 * 8 * 3, 0);
  ASSERT_EQ(image_write_png_rgb("@small.png", small.data(), 8, 8), 1);
  // The limit is on pixels and not on frames: four big frames, together 4096 x 4096 pixels, still
  // load, and so do 1024 small ones with 65536 pixels in all.
  struct Case {
    const char *name;
    const char *frame;
    int frames;
    bool loads;
  } cases[] = {
      {"big.seq", "@big.png", 1024, false},
      {"four.seq", "@big.png", 4, true},
      {"many-small.seq", "@small.png", 1024, true},
  };
  for (const Case &c : cases) {
    // One step that shows frame 0, whatever the number of frames: the frames count against the
    // limit even when no step uses them.
    std::string text = "ANIM1\n1 " + std::to_string(c.frames) + " 10 0\n0\n";
    for (int i = 0; i < c.frames; i++) text += std::string("PNG ") + c.frame + "\n";
    console_clear();
    EXPECT_EQ(texture_load(file(c.name, text).c_str()) != 0, c.loads) << c.name;
    // The refusal names the image that no longer fitted, and the animations that load must not
    // print that line.
    EXPECT_EQ(console_has("Can't read @big.png"), !c.loads) << c.name;
  }
}

}  // namespace
