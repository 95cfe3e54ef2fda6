// The generated bikes and rider under Xvfb: every stock model set loads with
// its textures, draws, and fills a plausible share of a chase-camera frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_definition.h"
#include "core/fs.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "tests/common/gl_window.h"
#include "tests/common/temp_home.h"

namespace {

class BikeModelsGl : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(320, 240));
    gl_probe_extensions();
  }
  void TearDown() override {
    textures_reset_for_tests();
    models_reset_for_tests();
    TempHome::TearDown();
  }
  GlWindow window_;
};

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void draw_at(const ModelMesh *model, const float *position, int texture, const float eye[3]) {
  if (!model) return;
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  model_draw(model, eye, position, kIdentity);
  glPopMatrix();
}

// Pixels that differ from the clear colour.
double covered_share(const std::vector<uint8_t> &rgb) {
  size_t covered = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    if (rgb[i] != 51 || rgb[i + 1] != 153 || rgb[i + 2] != 204) covered++;
  }
  return (double)covered / (double)(rgb.size() / 3);
}

struct View {
  float eye[3];
  float pitch, yaw;  // degrees
};
// Behind and above, as the chase camera sees a bike, and from its right.
const View kChase = {{5, 7, 16}, 18, -17};
const View kSide = {{14, 4, 3.5f}, 5, -90};

// The stock bike in its rest pose, the rider in the bind pose on it.
double draw_bike(const BikeDefinition &d, const GlWindow &window, const View &view, const char *artefact) {
  glViewport(0, 0, window.width(), window.height());
  glClearColor(0.2f, 0.6f, 0.8f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.55, 0.55, -0.41, 0.41, 1, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float *eye = view.eye;
  glRotatef(view.pitch, 1, 0, 0);
  glRotatef(view.yaw, 0, 1, 0);
  glTranslatef(-eye[0], -eye[1], -eye[2]);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const float sun[4] = {0.4f, 0.8f, 0.45f, 0}, white[4] = {1, 1, 1, 1}, dim[4] = {0.35f, 0.35f, 0.35f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);

  int bike = texture_load(d.bike_texture), wheels = texture_load(d.wheel_texture);
  int body = texture_load(d.body_texture), head = texture_load(d.head_texture);
  EXPECT_NE(bike, 0) << d.bike_texture;
  draw_at(model_load(d.frame_model), d.chassis_position, bike, eye);
  draw_at(model_load(d.side_plates_model), d.chassis_position, body, eye);
  draw_at(model_load(d.fork_upper_model), d.steering_head, bike, eye);
  draw_at(model_load(d.front_plate_model), d.steering_head, body, eye);
  draw_at(model_load(d.fork_lower_model), d.fork_bottom, bike, eye);
  draw_at(model_load(d.swingarm_model), d.swingarm_position, bike, eye);
  draw_at(model_load(d.front_wheel_model), d.front_wheel.axle, wheels, eye);
  draw_at(model_load(d.rear_wheel_model), d.rear_wheel.axle, wheels, eye);
  // The bind pose sits the rider upright with the arms out: bent forward
  // over the bars it reads as a rider.
  float centres[27], translations[27], rotations[81];
  for (int b = 0; b < 9; b++) {
    for (int k = 0; k < 3; k++) centres[3 * b + k] = translations[3 * b + k] = d.joint_points[b][k];
    memcpy(rotations + 9 * b, kIdentity, sizeof kIdentity);
  }
  glBindTexture(GL_TEXTURE_2D, (GLuint)body);
  glPushMatrix();
  glTranslatef(d.rider_position[0], d.rider_position[1], d.rider_position[2]);
  model_draw_skinned(model_load(d.body_model), eye, d.rider_position, kIdentity, centres, translations, rotations, 9);
  glPopMatrix();
  float head_position[3] = {d.rider_position[0] + d.head_point[0], d.rider_position[1] + d.head_point[1] + 0.35f,
                            d.rider_position[2] + d.head_point[2] + 0.9f};
  draw_at(model_load(d.head_model), head_position, head, eye);
  glFinish();
  std::vector<uint8_t> rgb = window.read_back();
  if (artefact) image_write_png_rgb(gl_artefact_path(artefact).c_str(), rgb.data(), window.width(), window.height());
  return covered_share(rgb);
}

TEST_F(BikeModelsGl, EveryStockBikeLoadsDrawsAndFillsTheChaseView) {
  for (int i = 0; i < BIKE_DEFINITION_COUNT; i++) {
    const BikeDefinition &d = *bike_definitions[i];
    for (const char *name : {d.frame_model, d.side_plates_model, d.fork_upper_model, d.front_plate_model,
                             d.fork_lower_model, d.swingarm_model, d.front_wheel_model, d.rear_wheel_model,
                             d.body_model, d.body_fp_model, d.rider_plate_model, d.head_model}) {
      EXPECT_NE(model_load(name), nullptr) << name;
    }
    double share = draw_bike(d, window_, kChase, i == 0 ? "bike_chase.png" : nullptr);
    EXPECT_GT(share, 0.04) << d.model_name;
    EXPECT_LT(share, 0.5) << d.model_name;
  }
  double side = draw_bike(*bike_definitions[0], window_, kSide, "bike_side.png");
  EXPECT_GT(side, 0.05);
  EXPECT_LT(side, 0.6);
  {}
}

// A distant level stands in for the model: it must be bent by the same
// bones, wear the same materials in the same order (the passes pick meshes
// by their mode), fill the same room (views cull by the model's reach) and
// cost fewer triangles than the level drawn nearer.
TEST_F(BikeModelsGl, DistantLevelsStandInForTheirModels) {
  const BikeDefinition &d = *bike_definitions[0];
  for (const char *name : {d.frame_model, d.fork_upper_model, d.fork_lower_model, d.swingarm_model, d.front_wheel_model,
                           d.rear_wheel_model, d.body_model, d.head_model, "@rabbithill/tyres.zm"}) {
    const ModelMesh *model = model_load(name);
    ASSERT_NE(model, nullptr) << name;
    ASSERT_NE(model->next_lod, nullptr) << name << " has no distant levels";
    const ModelMesh *nearer = model;
    for (const ModelMesh *level = model->next_lod; level; level = level->next_lod) {
      EXPECT_GT(level->lod_distance, nearer->lod_distance) << name;
      EXPECT_GT(level->reach, 0.9f * model->reach) << name << " from " << level->lod_distance;
      int triangles = 0, nearer_triangles = 0;
      const ModelMesh *a = level, *b = nearer;
      for (; a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->bone_count, b->bone_count) << name << " from " << level->lod_distance;
        EXPECT_EQ(a->mode, b->mode) << name << " from " << level->lod_distance;
        EXPECT_EQ(0, memcmp(a->colour, b->colour, sizeof a->colour)) << name << " from " << level->lod_distance;
        triangles += a->triangle_count;
        nearer_triangles += b->triangle_count;
      }
      EXPECT_TRUE(!a && !b) << name << " from " << level->lod_distance << ": another number of meshes";
      EXPECT_LT(triangles, nearer_triangles) << name << " from " << level->lod_distance;
      nearer = level;
    }
  }
}

}  // namespace
