// rabbithill's terrain drawn under a real context from a fixed camera with
// nothing else in the picture, checked by numbers; the frames are kept as
// test artefacts.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vec.h"
#include "gfx/image.h"
#include "gfx/settings.h"
#include "gfx/span_blend.h"
#include "gfx/texture.h"
#include "platform/vorl_window.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/terrain_textures.h"
#include "terrain/track_lighting.h"
#include "tests/common/gl_window.h"
#include "tests/common/temp_home.h"
#include "tests/common/terrain_gl_objects.h"
#include "tools/dvdata/track_desc.h"

namespace {

constexpr int VIEW = 256;
constexpr float EYE_HEIGHT = 60;  // ft above the start gate, looking down

class TerrainDrawGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SKIP_WITHOUT_DISPLAY();
    use_game_data();
    unsetenv("VORL_LOGFILE");
    setenv("VORL_OPTIONS", "[dinput:off]", 1);
    ASSERT_TRUE(window_.open(VIEW, VIEW));
    terrain_reset_for_tests();
    cpu_has_mmx();
  }
  void TearDown() override {
    terrain_free(terrain);
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  // Loaded for the software method (which keeps the CPU images) with the
  // objects of every method, and the windows around the start built.
  void load_for_every_method() {
    ASSERT_EQ(terrain_load(terrain, "@rabbithill", 1), 1);
    gl_objects_give_textures(terrain);
    gl_objects_give_hardware(terrain);
    terrain->camera_position[0] = rabbithill_desc().start.x, terrain->camera_position[2] = rabbithill_desc().start.z;
    for (int frame = 0; frame < 200; frame++) terrain_update_textures(terrain);
  }
  // From above the start gate, pitched down by pitch degrees while looking
  // along +x (90: straight down, screen up along +x).
  std::vector<uint8_t> draw_from_start(float height, float pitch) {
    float x = rabbithill_desc().start.x, z = rabbithill_desc().start.z;
    float eye[3] = {x, terrain_height_at(terrain, x, z) + height, z};
    float radians = pitch * (float)M_PI / 180;
    for (int i = 0; i < 3; i++) terrain->camera_position[i] = eye[i];
    terrain->view_direction[0] = cosf(radians), terrain->view_direction[1] = -sinf(radians);
    terrain->view_direction[2] = 0;
    terrain->view_plane_count = 0;
    if (view_planes_) {
      // The sides of the frustum below (half extents of 1 at distance 1),
      // screen right along +z: left, right, bottom, top.
      const float *ahead = terrain->view_direction;
      const float right[3] = {0, 0, 1}, back[3] = {-ahead[0], -ahead[1], -ahead[2]};
      float up[3];
      cross3(up, back, right);
      const float *across[4] = {right, right, up, up};
      for (int k = 0; k < 4; k++) {
        for (int i = 0; i < 3; i++) terrain->view_planes[k][i] = (k % 2 ? -1.0f : 1.0f) * across[k][i] + ahead[i];
      }
      terrain->view_plane_count = 4;
    }
    // Every window cell in place, then every stale texture refreshed.
    for (int frame = 0; frame < 200; frame++) terrain_update_textures(terrain);
    glViewport(0, 0, VIEW, VIEW);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 4000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(pitch, 1, 0, 0);
    glRotatef(90, 0, 1, 0);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    terrain_draw(terrain);
    glFinish();
    return window_.read_back();
  }
  void keep(const std::vector<uint8_t> &frame, const char *name) {
    image_write_png_rgb(gl_artefact_path(name).c_str(), frame.data(), VIEW, VIEW);
  }
  // Rebuilds the whole-field texture at index with the given method and
  // reads its level 0 back.
  std::vector<uint8_t> rebuild_far(int index, int method) {
    int was = terrain->render_method;
    terrain->render_method = method;
    if (method != 1 && was == 1) {
      int v = terrain->low_detail_count;
      memset(terrain->low_detail_dirty, 0xFF, ((size_t)v * v + 7) / 8);
      terrain_upload_dirty_shading(terrain, 0);
    }
    terrain->far_texture_stamps[index] = 1;  // the oldest change there is
    terrain_update_textures(terrain);
    EXPECT_EQ(terrain->far_texture_stamps[index], 0);
    int size = terrain->tile_texture_size;
    std::vector<uint8_t> pixels((size_t)size * size * 3);
    glBindTexture(GL_TEXTURE_2D, (GLuint)terrain->far_textures[index]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
  }
  GlWindow window_;
  bool view_planes_ = false;  // the frame's view sides given to the terrain
};

// A texture the framebuffer object cannot draw into: a depth texture is no
// colour attachment.
GLuint unattachable_texture() {
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 64, 64, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// The mean colour of a tile image's middle, where the composited tile
// samples it.
void tile_mean(const Terrain *t, int g, double out[3]) {
  int w = t->tile_width[g], h = t->tile_height[g];
  const uint8_t *p = t->tile_pixels[g];
  double sum[3] = {0, 0, 0};
  int count = 0;
  for (int y = h / 16; y < h - h / 16; y++) {
    for (int x = w / 16; x < w - w / 16; x++, count++) {
      for (int c = 0; c < 3; c++) sum[c] += p[((size_t)y * w + x) * 4 + c];
    }
  }
  for (int c = 0; c < 3; c++) out[c] = sum[c] / count;
}

TEST_F(TerrainDrawGl, RabbithillFromAboveTheStartShowsItsTiles) {
  ASSERT_EQ(terrain_load(terrain, "@rabbithill", 1), 1);
  gl_objects_give_textures(terrain);
  std::vector<uint8_t> frame = draw_from_start(EYE_HEIGHT, 90);
  keep(frame, "terrain_draw_gl.png");
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  EXPECT_GT(terrain->fan_vertices_drawn, 0);

  // Ground everywhere (the clear colour nowhere) and not one flat colour.
  double mean = 0, square = 0;
  int cleared = 0;
  for (int i = 0; i < VIEW * VIEW; i++) {
    const uint8_t *p = &frame[(size_t)i * 3];
    cleared += p[0] == 255 && p[1] == 0 && p[2] == 255;
    double grey = (p[0] + p[1] + p[2]) / 3.0;
    mean += grey, square += grey * grey;
  }
  mean /= VIEW * VIEW;
  EXPECT_EQ(cleared, 0);
  EXPECT_GT(sqrt(square / (VIEW * VIEW) - mean * mean), 4.0);

  // Under the eye: the start gate's tile, lit by its shading (stored at half
  // intensity, multiplied in twice). It must match that ground type better
  // than any other type of the track.
  int here = terrain_ground_type_at(terrain, rabbithill_desc().start.x, rabbithill_desc().start.z);
  int n = terrain->vertices_per_side;
  size_t vertex = (size_t)(rabbithill_desc().start.z / terrain->cell_size) * n +
                  (size_t)(rabbithill_desc().start.x / terrain->cell_size);
  double centre[3] = {0, 0, 0};
  for (int y = VIEW / 2 - 2; y < VIEW / 2 + 2; y++)
    for (int x = VIEW / 2 - 2; x < VIEW / 2 + 2; x++)
      for (int c = 0; c < 3; c++) centre[c] += frame[((size_t)y * VIEW + x) * 3 + c] / 16.0;
  int best = -1;
  double best_distance = 1e9;
  for (int g = 0; g < terrain->tile_count; g++) {
    double tile[3], distance = 0;
    tile_mean(terrain, g, tile);
    for (int c = 0; c < 3; c++) {
      double lit = fmin(255, tile[c] * 2 * terrain->shading[vertex * 3 + c] / 255.0);
      distance += (lit - centre[c]) * (lit - centre[c]);
    }
    if (distance < best_distance) best_distance = distance, best = g;
  }
  EXPECT_EQ(best, here);
  EXPECT_LT(sqrt(best_distance), 30.0);

  // The immediate-mode fans draw the same picture as the vertex arrays.
  draw_immediate = 1;
  std::vector<uint8_t> immediate = draw_from_start(EYE_HEIGHT, 90);
  draw_immediate = 0;
  EXPECT_EQ(frame, immediate);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(TerrainDrawGl, ALowViewAlongTheTrackHasNoCracksInTheGround) {
  ASSERT_EQ(terrain_load(terrain, "@rabbithill", 1), 1);
  gl_objects_give_textures(terrain);
  // Six feet up, looking down the start straight 15 degrees below the
  // horizon: distant ground is drawn coarse, near ground fine, and the clear
  // colour may show only above the horizon.
  std::vector<uint8_t> frame = draw_from_start(6, 15);
  keep(frame, "terrain_draw_low_gl.png");
  int cleared_below = 0;
  for (int y = 0; y < VIEW / 2; y++)
    for (int x = 0; x < VIEW; x++) {
      const uint8_t *p = &frame[((size_t)y * VIEW + x) * 3];
      cleared_below += p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
  EXPECT_EQ(cleared_below, 0);
  // Some distance gets the coarse whole-field textures and levels.
  EXPECT_GT(terrain->fan_vertices_drawn, 100);
}

// Ground outside the view's sides is left out: the same picture pixel for
// pixel, from high above looking down to low down looking level (where the
// view's edges cut the ground nearest the eye), with fewer vertices sent.
TEST_F(TerrainDrawGl, GroundOutsideTheViewIsLeftOutAndThePictureKept) {
  ASSERT_EQ(terrain_load(terrain, "@rabbithill", 1), 1);
  gl_objects_give_textures(terrain);
  const struct { float height, pitch; } views[] = {{60, 90}, {60, 40}, {6, 15}, {3, 0}, {3, -20}};
  for (const auto &v : views) {
    view_planes_ = false;
    std::vector<uint8_t> whole = draw_from_start(v.height, v.pitch);
    int all = terrain->fan_vertices_drawn;
    view_planes_ = true;
    std::vector<uint8_t> culled = draw_from_start(v.height, v.pitch);
    int kept = terrain->fan_vertices_drawn;
    view_planes_ = false;
    EXPECT_EQ(whole, culled) << v.height << " ft up, " << v.pitch << " degrees down";
    EXPECT_LT(kept, all) << v.height << " ft up, " << v.pitch << " degrees down";
    EXPECT_GT(kept, 0) << v.height << " ft up, " << v.pitch << " degrees down";
  }
}

// Mean absolute difference per channel of two pictures, and the share of
// channels more than 64 apart.
void compare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, double *mean, double *far_apart) {
  double sum = 0;
  size_t apart = 0;
  for (size_t i = 0; i < a.size(); i++) {
    int d = abs(a[i] - b[i]);
    sum += d;
    apart += d > 64;
  }
  *mean = sum / (double)a.size();
  *far_apart = (double)apart / (double)a.size();
}

TEST_F(TerrainDrawGl, TheThreeMethodsCompositeTheSamePicture) {
  load_for_every_method();
  // The whole-field texture holding the start: tiles, decals and light.
  std::vector<uint8_t> soft = rebuild_far(0, 1);
  std::vector<uint8_t> copied = rebuild_far(0, 2);
  std::vector<uint8_t> framebuffer = rebuild_far(0, 3);
  keep(soft, "composited_software_gl.png");
  keep(framebuffer, "composited_framebuffer_gl.png");
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // The software method samples the nearest texel of one mip level, the
  // hardware ones filter, and the light is multiplied in 8 bits either way:
  // on average within 8 levels a channel, and hardly any channel far off.
  double mean, far_apart;
  compare(soft, copied, &mean, &far_apart);
  printf("software against copy: mean %.2f, far apart %.4f\n", mean, far_apart);
  EXPECT_LT(mean, 8.0) << "copy";
  EXPECT_LT(far_apart, 0.02) << "copy";
  compare(soft, framebuffer, &mean, &far_apart);
  printf("software against framebuffer: mean %.2f, far apart %.4f\n", mean, far_apart);
  EXPECT_LT(mean, 8.0) << "framebuffer";
  EXPECT_LT(far_apart, 0.02) << "framebuffer";
  compare(copied, framebuffer, &mean, &far_apart);
  printf("copy against framebuffer: mean %.2f\n", mean);
  EXPECT_LT(mean, 1.0) << "copy against framebuffer";
}

TEST_F(TerrainDrawGl, AnIncompleteFramebufferHandsTheBuildsToTheProcessor) {
  load_for_every_method();
  std::vector<uint8_t> soft = rebuild_far(0, 1);
  GLuint broken = unattachable_texture();
  int kept = terrain->far_textures[1];
  terrain->far_textures[1] = (int)broken;
  console_clear();
  terrain->render_method = 3;
  terrain->far_texture_stamps[1] = 1;
  terrain_update_textures(terrain);
  EXPECT_EQ(terrain->render_method, 1);
  int errors = 0;
  for (const char *line : console_ring) errors += strncmp(line, "Framebuffer error ", 18) == 0;
  EXPECT_EQ(errors, 1);
  // The build went on in software, and later builds stay there.
  terrain->far_textures[1] = kept;
  glDeleteTextures(1, &broken);
  while (glGetError() != GL_NO_ERROR) {
  }
  std::vector<uint8_t> again = rebuild_far(0, terrain->render_method);
  EXPECT_EQ(soft, again);
  EXPECT_EQ(terrain->render_method, 1);
}

}  // namespace

namespace {

// Every texture the terrain made, by kind: near colour, normal and specular
// in the windows, the whole-field block and the low-detail pieces.
std::vector<GLuint> terrain_textures_made(const Terrain *t) {
  std::vector<GLuint> made;
  for (int m = 0; m < TERRAIN_NEAR_LEVELS; m++) {
    for (int row = 0; row < TERRAIN_NEAR_WINDOW; row++) {
      for (int col = 0; col < TERRAIN_NEAR_WINDOW; col++) {
        for (int id : {t->near_textures[m][row][col], t->near_normal_textures[m][row][col],
                       t->near_specular_textures[m][row][col]})
          if (id > 0) made.push_back((GLuint)id);
      }
    }
  }
  int side = 1 << (t->levels - 6);
  for (int i = 0; i < side * side * 3; i++) made.push_back((GLuint)t->far_textures[i]);
  for (int i = 0; i < t->low_detail_count * t->low_detail_count; i++) {
    made.push_back((GLuint)t->low_detail_textures[i]);
  }
  return made;
}

// A terrain loaded with its shader textures, whose framebuffer object then
// fails, hands the builds to the processor and turns its shaders off; the
// release still deletes every texture it made, the shader ones too.
TEST_F(TerrainDrawGl, ReleaseAfterTheFramebufferFailedDeletesEveryTexture) {
  int shaders_wanted = terrain_shaders_wanted, fbo = gl_has_fbo, dynamic = track_lighting.dynamic_lighting;
  terrain_shaders_wanted = 1;
  gl_has_fbo = 1;
  track_lighting.dynamic_lighting = 1;
  ASSERT_EQ(terrain_load(terrain, "@rabbithill", 3), 1);
  terrain_shaders_wanted = shaders_wanted;
  gl_has_fbo = fbo;
  track_lighting.dynamic_lighting = dynamic;
  ASSERT_EQ(terrain->render_method, 3);
  ASSERT_EQ(terrain->use_shaders, 1);
  std::vector<GLuint> made = terrain_textures_made(terrain);
  int side = 1 << (terrain->levels - 6);
  ASSERT_EQ(made.size(), (size_t)(TERRAIN_NEAR_LEVELS * TERRAIN_NEAR_WINDOW * TERRAIN_NEAR_WINDOW * 3 +
                                  side * side * 3 + terrain->low_detail_count * terrain->low_detail_count));
  for (GLuint id : made) ASSERT_TRUE(glIsTexture(id)) << id;

  // The next build fails on it.
  GLuint broken = unattachable_texture();
  int kept = terrain->far_textures[0];
  terrain->far_textures[0] = (int)broken;
  terrain_update_textures(terrain);  // the whole-field textures are built first
  terrain->far_textures[0] = kept;
  glDeleteTextures(1, &broken);
  while (glGetError() != GL_NO_ERROR) {
  }
  ASSERT_EQ(terrain->render_method, 1);
  ASSERT_EQ(terrain->use_shaders, 0);

  terrain_free(terrain);
  int left = 0;
  for (GLuint id : made) left += glIsTexture(id) == GL_TRUE;
  EXPECT_EQ(left, 0) << "of " << made.size() << " textures made";
}

}  // namespace
