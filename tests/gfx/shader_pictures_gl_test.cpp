// Each shader program drawn on one quad that fills a 64 x 64 window, with
// the pixel at the centre checked against the colour worked by hand from
// what the program computes; a failed build leaves no program behind.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/shaders.h"
#include "tests/common/gl_window.h"
#include "tests/common/temp_home.h"

namespace {

constexpr int kSide = 64;

struct Rgba {
  uint8_t r, g, b, a;
};

// Where the quad's corners lie across the window, from -1 to 1, and the
// bones of its draw: with one, a bone centred at (bone_x, 0, 0), unturned
// and not moved, takes every corner wholly, which draws the quad bone_x to
// the left. With bones_before a bone is handed over and then the quad's own.
struct Quad {
  float left = -1, right = 1;
  int bones = 0;
  float bone_x = 0;
  bool bones_before = false;
};

// The lights and materials of one drawing; all black unless a case says.
struct Lighting {
  float light[4] = {0, 0, 1, 0};
  float light_diffuse[4] = {0, 0, 0, 1}, light_ambient[4] = {0, 0, 0, 1}, light_specular[4] = {0, 0, 0, 1};
  float scene_ambient[4] = {0, 0, 0, 1};
  float material_diffuse[4] = {1, 1, 1, 1}, material_ambient[4] = {1, 1, 1, 1}, material_specular[4] = {0, 0, 0, 1};
  float shininess = 1;
};

const float kWhite[4] = {1, 1, 1, 1};

// How many bytes of two frames differ, and by how much at most.
std::string bytes_apart(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return "sizes differ";
  int count = 0, most = 0;
  for (size_t i = 0; i < a.size(); i++) {
    int d = abs(a[i] - b[i]);
    count += d > 0;
    most = d > most ? d : most;
  }
  return count ? std::to_string(count) + " bytes, by up to " + std::to_string(most) : "";
}

// A flat normal-map texel and one tilted toward the tangent, (0.6, 0, 0.8).
const Rgba kFlatNormal = {128, 128, 255, 255}, kTiltedNormal = {204, 128, 230, 255};

// The sphere image for the reflection programs: 2 x 2, filtered linearly,
// so a look-up between texel centres is their mean.
const std::vector<Rgba> kSphere = {{0, 0, 0, 255}, {200, 100, 0, 255}, {0, 0, 200, 255}, {100, 200, 100, 255}};

class ShaderPicturesGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(kSide, kSide));
    gl_probe_extensions();
    ASSERT_TRUE(gl_has_vertex_shader && gl_has_fragment_shader);
    ASSERT_NE(gl_active_texture, nullptr);
  }
  void TearDown() override {
    if (!textures_.empty()) glDeleteTextures((GLsizei)textures_.size(), textures_.data());
    shader_use(SHADER_FIXED);
    TempHome::TearDown();
  }
  // A texture of w x h texels on a unit, filtered linearly or nearest.
  void bind(int unit, int w, int h, const std::vector<Rgba> &texels, bool linear = false) {
    GLuint name = 0;
    glGenTextures(1, &name);
    textures_.push_back(name);
    gl_active_texture(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glEnable(GL_TEXTURE_2D);
    gl_active_texture(GL_TEXTURE0_ARB);
  }
  void one_texel(int unit, Rgba texel) { bind(unit, 1, 1, {texel}); }
  // Built programs under the identity "envmat", the sphere image on unit 0
  // and the tilted normal on unit 1.
  void set_up_turned_reflection(void) {
    ASSERT_EQ(shader_build_programs(), 1);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shader_set_env_matrix(identity);
    bind(0, 2, 2, kSphere, true);
    one_texel(1, kTiltedNormal);
  }

  // The quad 2 ft in front of the eye under an orthographic view: facing the
  // viewer (normal +z), texture s across the quad and t along the window's
  // y, tangent +x, the colour given, over the window's width unless the quad
  // says. Returns the centre pixel and keeps the frame as a picture.
  const uint8_t *draw(int slot, const Lighting &l, const float colour[4], const char *picture,
                      const Quad &quad = Quad{}) {
    glViewport(0, 0, kSide, kSide);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 0.5, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, l.light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, l.light_diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, l.light_ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, l.light_specular);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, l.scene_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, l.material_diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, l.material_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, l.material_specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, l.shininess);
    glFogf(GL_FOG_DENSITY, 0);
    glTranslatef(0, 0, -2);
    shader_use(slot);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, centre[3] = {quad.bone_x, 0, 0}, none[3] = {0, 0, 0};
    if (quad.bones_before) shader_set_bones(1, centre, none, identity);
    shader_set_bones(quad.bones, centre, none, identity);
    const float corners[4][2] = {{quad.left, -1}, {quad.right, -1}, {quad.right, 1}, {quad.left, 1}};
    glBegin(GL_QUADS);
    for (const auto &c : corners) {
      glColor4fv(colour);
      glNormal3f(0, 0, 1);
      gl_multi_tex_coord3f(GL_TEXTURE1_ARB, 1, 0, 0);
      gl_multi_tex_coord4f(GL_TEXTURE2_ARB, 1, 0, 0, 0);
      gl_multi_tex_coord4f(GL_TEXTURE3_ARB, 0, 0, 0, 0);
      glTexCoord2f((c[0] - quad.left) / (quad.right - quad.left), (c[1] + 1) / 2);
      glVertex3f(c[0], c[1], 0);
    }
    glEnd();
    shader_use(SHADER_FIXED);
    glFinish();
    frame_ = window_.read_back();
    image_write_png_rgb(gl_artefact_path(picture).c_str(), frame_.data(), kSide, kSide);
    return &frame_[((size_t)(kSide / 2) * kSide + kSide / 2) * 3];
  }
  GlWindow window_;
  std::vector<GLuint> textures_;
  std::vector<uint8_t> frame_;
};

#define EXPECT_PIXEL(p, r, g, b, tolerance, what) \
  do {                                            \
    EXPECT_NEAR((p)[0], r, tolerance) << (what);  \
    EXPECT_NEAR((p)[1], g, tolerance) << (what);  \
    EXPECT_NEAR((p)[2], b, tolerance) << (what);  \
  } while (0)

// The reflection of the eye ray off the quad is +z. Under the identity
// "envmat" that is the sphere point (0.5, 0.75): the mean of the top row;
// the matrix whose columns send z to x makes it (0.75, 0.5), the mean of the
// right column; its transpose (a matrix uploaded the wrong way round) would
// make it (0.25, 0.5), the left column. The vertex colour halves green.
TEST_F(ShaderPicturesGl, TheReflectionProgramLooksUpTheSphereImageAlongTheTurnedReflection) {
  ASSERT_EQ(shader_build_programs(), 1);
  bind(0, 2, 2, kSphere, true);
  const float half_green[4] = {1, 0.5f, 1, 1};
  const struct {
    float envmat[9];
    float r, g, b;
    const char *picture;
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 50, 100 * 0.5f, 150, "shader_env_identity.png"},
      {{0, 0, 1, 0, 1, 0, -1, 0, 0}, 150, 150 * 0.5f, 50, "shader_env_turned.png"},
  };
  for (const auto &c : cases) {
    shader_set_env_matrix(c.envmat);
    const uint8_t *p = draw(SHADER_ENV, Lighting{}, half_green, c.picture);
    EXPECT_PIXEL(p, c.r, c.g, c.b, 3, c.picture);
  }
}

// Lit from (-0.6, 0, 0.8): the flat quad has n . light = 0.8; the normal
// map tilted toward the tangent gives -0.36 + 0.64 = 0.28 (tilted the wrong
// way it would face the light, 1.0). Colour = (light ambient 0.2 + scene
// ambient 0.1 + diffuse 0.8 x ndl) x texel.
TEST_F(ShaderPicturesGl, TheNormalMapTurnsTheLitNormalAlongTheTangentFrame) {
  ASSERT_EQ(shader_build_programs(), 1);
  Lighting l;
  const float light[4] = {-0.6f, 0, 0.8f, 0};
  memcpy(l.light, light, sizeof light);
  for (int i = 0; i < 3; i++) l.light_diffuse[i] = 0.8f, l.light_ambient[i] = 0.2f, l.scene_ambient[i] = 0.1f;
  one_texel(0, {200, 100, 50, 255});
  const struct {
    Rgba normal;
    float ndl;
    const char *picture;
  } cases[] = {
      {kFlatNormal, 0.8f, "shader_norm_lit_flat.png"},
      {kTiltedNormal, 0.28f, "shader_norm_lit_tilted.png"},
  };
  for (const auto &c : cases) {
    one_texel(1, c.normal);
    const uint8_t *p = draw(SHADER_NORM_LIT, l, kWhite, c.picture);
    float factor = 0.2f + 0.1f + 0.8f * c.ndl;
    EXPECT_PIXEL(p, 200 * factor, 100 * factor, 50 * factor, 3, c.picture);
  }
}

// The tilted normal (0.6, 0, 0.8) reflects the eye ray (0, 0, -1) to
// (0.96, 0, 0.28): the sphere point 0.5 + (0.96, 0.28) / 4 = (0.74, 0.57),
// which weighs the right column 0.98 and the top row 0.64 in the 2 x 2
// image.
TEST_F(ShaderPicturesGl, TheNormalMappedReflectionUsesTheTurnedNormal) {
  ASSERT_NO_FATAL_FAILURE(set_up_turned_reflection());
  const uint8_t *p = draw(SHADER_NORM_ENV, Lighting{}, kWhite, "shader_norm_env.png");
  // Bottom row: 0.02 x (0, 0, 0) + 0.98 x (200, 100, 0); top row: 0.02 x
  // (0, 0, 200) + 0.98 x (100, 200, 100); then 0.36 bottom + 0.64 top.
  const float bottom[3] = {196, 98, 0}, top[3] = {98, 196, 102};
  EXPECT_PIXEL(p, 0.36f * bottom[0] + 0.64f * top[0], 0.36f * bottom[1] + 0.64f * top[1],
               0.36f * bottom[2] + 0.64f * top[2], 4, "norm_env");
}

// Only the specular term lights the quad: the specular map's colour x the
// light's specular x rdl^e, with rdl = 0.8 for a flat normal lit from
// (0.6, 0, 0.8) and seen along -z. e = alpha x 128 + 0.125: alpha 4/255
// gives 2.133 and 0.8^2.133 = 0.621; full alpha gives 128.125, past 127.875,
// so the material shininess 4 holds instead: 0.8^4 = 0.4096. The flat
// texel's 128 is not quite half, which tilts the highlight a little toward
// the light: hence the wider tolerance.
TEST_F(ShaderPicturesGl, TheSpecularMapGivesTheHighlightsColourAndExponent) {
  ASSERT_EQ(shader_build_programs(), 1);
  Lighting l;
  const float light[4] = {0.6f, 0, 0.8f, 0};
  memcpy(l.light, light, sizeof light);
  for (int i = 0; i < 3; i++) l.light_specular[i] = 1, l.material_specular[i] = 0.5f;
  l.shininess = 4;
  one_texel(0, {255, 255, 255, 255});
  one_texel(1, kFlatNormal);
  const struct {
    uint8_t alpha;
    float power;
    const char *picture;
  } cases[] = {
      {4, 0.6214f, "shader_spec_map_exponent.png"},
      {255, 0.4096f, "shader_spec_map_shininess.png"},
  };
  for (const auto &c : cases) {
    one_texel(2, {200, 100, 50, c.alpha});
    const uint8_t *p = draw(SHADER_NORM_SPEC_LIT, l, kWhite, c.picture);
    EXPECT_PIXEL(p, 200 * c.power, 100 * c.power, 50 * c.power, 5, c.picture);
  }
}

// A ground tile's normal texel (x, z, y) over a level base whose texel keeps
// the length 200/255 in its y. The tile's s runs along the window's x, so
// the tile is not turned. A tile normal leaning 0.6 one way comes out
// leaning the other (x negated); one lying flat in the plane is lifted no
// more than 126/128 out of it.
TEST_F(ShaderPicturesGl, TheTerrainNormalProgramCompositesTheTileNormalOverTheBase) {
  ASSERT_EQ(shader_build_programs(), 1);
  one_texel(1, {128, 200, 128, 255});
  gl_active_texture(GL_TEXTURE1_ARB);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  gl_active_texture(GL_TEXTURE0_ARB);
  const struct {
    Rgba tile;
    float r;
    const char *picture;
  } cases[] = {
      {{128, 128, 255, 255}, 127.5f, "shader_terrain_normals_level.png"},
      {{204, 128, 230, 255}, 255 * (1 - 0.6f) / 2, "shader_terrain_normals_leaning.png"},
      {{0, 128, 128, 255}, 255 * (1 + 126.0f / 128) / 2, "shader_terrain_normals_flat.png"},
  };
  for (const auto &c : cases) {
    one_texel(0, c.tile);
    const uint8_t *p = draw(SHADER_TERRAIN_NORMALS, Lighting{}, kWhite, c.picture);
    EXPECT_PIXEL(p, c.r, 200, 127.5f, 2, c.picture);
  }
}

// The terrain program takes its normal from the normal texel (x and z
// decoded, y from them) and its length from the texel's y (191/255 =
// 0.749), lit from (0.6, 0.8, 0): a level texel gives ndl 0.8, one leaning
// 0.6 toward +x gives 1.0. Ambient is the light's 0.2 alone: the scene
// ambient 0.1 is not added. Colour = (0.2 + 0.8 x ndl x length) x texel.
TEST_F(ShaderPicturesGl, TheTerrainProgramLightsByTheNormalTexelAndItsLength) {
  ASSERT_EQ(shader_build_programs(), 1);
  Lighting l;
  const float light[4] = {0.6f, 0.8f, 0, 0};
  memcpy(l.light, light, sizeof light);
  for (int i = 0; i < 3; i++) l.light_diffuse[i] = 0.8f, l.light_ambient[i] = 0.2f, l.scene_ambient[i] = 0.1f;
  one_texel(0, {200, 100, 50, 255});
  one_texel(2, {0, 0, 0, 255});
  const float length = 191.0f / 255;
  const struct {
    Rgba normal;
    float ndl;
    const char *picture;
  } cases[] = {
      {{128, 191, 128, 255}, 0.8f, "shader_terrain_level.png"},
      {{204, 191, 128, 255}, 1.0f, "shader_terrain_leaning.png"},
  };
  for (const auto &c : cases) {
    one_texel(1, c.normal);
    const uint8_t *p = draw(SHADER_TERRAIN, l, kWhite, c.picture);
    float factor = 0.2f + 0.8f * c.ndl * length;
    EXPECT_PIXEL(p, 200 * factor, 100 * factor, 50 * factor, 3, c.picture);
  }
}

// Whichever program fails to compile, the build reports 0 and every shader
// and program object made before it is gone; the next build succeeds.
TEST_F(ShaderPicturesGl, AFailedBuildLeavesNoProgramOfAnySlot) {
  auto get_parameter = (PFNGLGETOBJECTPARAMETERIVARBPROC)gl_entry_point("glGetObjectParameterivARB");
  ASSERT_NE(get_parameter, nullptr);
  auto live_objects = [&] {
    int live = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    for (GLhandleARB handle = 1; handle < 256; handle++) {
      GLint type = 0;
      get_parameter(handle, GL_OBJECT_TYPE_ARB, &type);
      if (glGetError() == GL_NO_ERROR) live++;
    }
    return live;
  };
  for (int slot : {SHADER_LIT, SHADER_NORM_ENV, SHADER_TERRAIN}) {
    shader_fragment_override_for_tests(slot, "#version 120\nvoid main() { gl_FragColor = undeclared; }\n");
    EXPECT_EQ(shader_build_programs(), 0) << slot;
    EXPECT_EQ(live_objects(), 0) << slot;
    EXPECT_EQ(shader_current_slot, SHADER_FIXED);
    shader_fragment_override_for_tests(slot, nullptr);
  }
  ASSERT_EQ(shader_build_programs(), 1);
  // Each slot's vertex stage, fragment stage and program, and the model
  // slots' skinned vertex stage and program.
  EXPECT_EQ(live_objects(), 3 * 7 + 2 * 5);
}

// Every model program skins on the card, in a form with the same samplers,
// reflection matrix and lighting as the one drawn without bones: the right
// half's quad posed by its bone onto the left half is drawn there as the
// left half's own quad is, pixel for pixel; handed bones and then none, the
// same slot draws the quad where it lies.
TEST_F(ShaderPicturesGl, EveryModelProgramSkinsWithBonesAndNotWithout) {
  ASSERT_NO_FATAL_FAILURE(set_up_turned_reflection());
  one_texel(2, {200, 100, 50, 4});
  Lighting l;
  const float light[4] = {0.6f, 0, 0.8f, 0};
  memcpy(l.light, light, sizeof light);
  for (int i = 0; i < 3; i++) {
    l.light_diffuse[i] = 0.6f, l.light_ambient[i] = 0.2f, l.light_specular[i] = 1, l.material_specular[i] = 0.5f;
  }
  l.shininess = 4;
  const Quad left{-1, 0}, right{0, 1}, posed{0, 1, 1, 1}, unposed{0, 1, 0, 0, true};
  for (int slot : {SHADER_LIT, SHADER_ENV, SHADER_NORM_LIT, SHADER_NORM_ENV, SHADER_NORM_SPEC_LIT}) {
    std::string name = "shader_skinned_" + std::to_string(slot);
    const uint8_t *centre_left = draw(slot, l, kWhite, (name + "_left.png").c_str(), left) - 3 * (kSide / 4);
    EXPECT_GT(centre_left[0] + centre_left[1] + centre_left[2], 0) << slot;
    std::vector<uint8_t> expected = frame_;
    draw(slot, l, kWhite, (name + "_posed.png").c_str(), posed);
    EXPECT_EQ(bytes_apart(frame_, expected), "") << slot << " posed";
    draw(slot, l, kWhite, (name + "_right.png").c_str(), right);
    expected = frame_;
    draw(slot, l, kWhite, (name + "_unposed.png").c_str(), unposed);
    EXPECT_EQ(bytes_apart(frame_, expected), "") << slot << " unposed";
  }
}

}  // namespace
