// Which parts of a bike and rider each view draws. In first person the rider
// sees neither the swingarm nor the rear wheel, and with "Hide 1st Person
// Rider" on neither body, head nor rider plate; a crash shows the whole bike
// again. Each part is drawn alone (the record's other models taken away) so
// the triangle count tells whether it was drawn.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "bike/rider_record.h"
#include "gfx/gl_extensions.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "gfx/texture.h"
#include "race/rider_slots.h"
#include "render/bike_draw.h"
#include "render/render_init.h"
#include "tests/app/race_world.h"
#include "tests/common/gl_window.h"

namespace {

const int kSlots[] = {0};

class BikeDrawGl : public RaceWorld {
 protected:
  void SetUp() override {
    RaceWorld::SetUp();
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(window_.open(64, 64));
    gl_probe_extensions();
    render_init();
    start_recorded_race(kSlots, 1);
    rider_ = riders[0];
    ASSERT_NE(rider_, nullptr);
    saved_reflections_ = reflections_enabled;
    reflections_enabled = 0;  // the lit pass alone
  }
  void TearDown() override {
    reflections_enabled = saved_reflections_;
    RaceWorld::TearDown();
    textures_reset_for_tests();
    models_reset_for_tests();
  }
  ModelMesh **slot(int part) {
    ModelMesh **slots[] = {&rider_->frame_model,       &rider_->fork_upper_model,  &rider_->fork_lower_model,
                           &rider_->swingarm_model,    &rider_->front_wheel_model, &rider_->rear_wheel_model,
                           &rider_->body_model,        &rider_->body_fp_model,     &rider_->head_model,
                           &rider_->front_plate_model, &rider_->side_plates_model, &rider_->rider_plate_model};
    return slots[part];
  }
  // Triangles drawn in the view with only the listed parts' models left.
  int drawn_with_only(std::initializer_list<int> parts, int view_mode) {
    ModelMesh *kept[kParts];
    for (int p = 0; p < kParts; p++) kept[p] = *slot(p), *slot(p) = nullptr;
    for (int p : parts) *slot(p) = kept[p];
    const float eye[3] = {0, 3, 10};
    int before = model_triangles_drawn;
    render_draw_bike_and_rider(rider_, view_mode, eye);
    int drawn = model_triangles_drawn - before;
    for (int p = 0; p < kParts; p++) *slot(p) = kept[p];
    return drawn;
  }
  enum {
    FRAME,
    FORK_UPPER,
    FORK_LOWER,
    SWINGARM,
    FRONT_WHEEL,
    REAR_WHEEL,
    BODY,
    BODY_FIRST_PERSON,
    HEAD,
    FRONT_PLATE,
    SIDE_PLATES,
    RIDER_PLATE,
    kParts
  };
  GlWindow window_;
  RiderRecord *rider_ = nullptr;
  int saved_reflections_ = 1;
};

TEST_F(BikeDrawGl, EachViewDrawsOnlyThePartsItShows) {
  const struct {
    int part;
    const char *name;
    bool outside, first_person_hidden, first_person, crashed_hidden;
  } cases[] = {
      {FRAME, "frame", true, true, true, true},
      {FORK_UPPER, "fork upper", true, true, true, true},
      {FORK_LOWER, "fork lower", true, true, true, true},
      {SWINGARM, "swingarm", true, false, false, true},
      {FRONT_WHEEL, "front wheel", true, true, true, true},
      {REAR_WHEEL, "rear wheel", true, false, false, true},
      {BODY, "body", true, false, true, false},
      {BODY_FIRST_PERSON, "first-person body", false, false, true, false},
      {HEAD, "head", true, false, false, false},
      {FRONT_PLATE, "front plate", true, true, true, true},
      {SIDE_PLATES, "side plates", true, true, true, true},
      {RIDER_PLATE, "rider plate", true, false, false, false},
  };
  for (const auto &c : cases) {
    ASSERT_NE(*slot(c.part), nullptr) << c.name << " has no model in the data set";
    rider_->crash_timer = 0;
    EXPECT_EQ(drawn_with_only({c.part}, BIKE_VIEW_OUTSIDE) > 0, c.outside) << c.name;
    EXPECT_EQ(drawn_with_only({c.part}, BIKE_VIEW_FIRST_PERSON_HIDDEN) > 0, c.first_person_hidden) << c.name;
    EXPECT_EQ(drawn_with_only({c.part}, BIKE_VIEW_FIRST_PERSON) > 0, c.first_person) << c.name;
    rider_->crash_timer = 10;
    EXPECT_EQ(drawn_with_only({c.part}, BIKE_VIEW_FIRST_PERSON_HIDDEN) > 0, c.crashed_hidden) << c.name;
  }
  rider_->crash_timer = 0;
  // In first person the first-person body replaces the body, never joins it.
  EXPECT_EQ(drawn_with_only({BODY, BODY_FIRST_PERSON}, BIKE_VIEW_FIRST_PERSON),
            drawn_with_only({BODY_FIRST_PERSON}, BIKE_VIEW_FIRST_PERSON));
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
