// The frame's view volume: a model is left undrawn only when no part of its
// sphere can show, whichever way the camera faces.
#include <gtest/gtest.h>

#include <cmath>

#include "render/camera.h"
#include "render/view_volume.h"

namespace {

// A point at depth d along the view and (x, y) across it, in world axes.
void view_point(const float rotation[9], const float eye[3], float x, float y, float d, float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = eye[i] + x * rotation[3 * i] + y * rotation[3 * i + 1] - d * rotation[3 * i + 2];
}

TEST(ViewVolume, SpheresAreCutOnlyWhollyOutsideEachPlane) {
  // A 4:3 frame of 90 degrees across, near 0.5 and far 1000, from a camera
  // turned and tilted so that every world axis matters.
  const float w = 1, h = 0.75f, near_plane = 0.5f, far_plane = 1000;
  const float eye[3] = {100, 20, -50};
  float rotation[9];
  camera_matrix_from_angles(rotation, 0.3f, 2.2f);
  ViewVolume volume;
  view_volume_set(&volume, eye, rotation, w, h, near_plane, far_plane);
  // The distance of a centre beyond each side plane at depth 10: its
  // perpendicular distance is that over the plane normal's length.
  const float side = std::sqrt(1 + w * w), top = std::sqrt(1 + h * h);
  const struct {
    const char *where;
    float x, y, d, radius;
    int seen;
  } cases[] = {
      {"centre of the view", 0, 0, 10, 1, 1},
      {"right edge, a hair inside", 10 * w + 0.99f * side, 0, 10, 1, 1},
      {"right edge, a hair outside", 10 * w + 1.01f * side, 0, 10, 1, 0},
      {"left edge, a hair inside", -10 * w - 0.99f * side, 0, 10, 1, 1},
      {"left edge, a hair outside", -10 * w - 1.01f * side, 0, 10, 1, 0},
      {"top edge, a hair inside", 0, 10 * h + 0.99f * top, 10, 1, 1},
      {"top edge, a hair outside", 0, 10 * h + 1.01f * top, 10, 1, 0},
      {"bottom edge, a hair inside", 0, -10 * h - 0.99f * top, 10, 1, 1},
      {"bottom edge, a hair outside", 0, -10 * h - 1.01f * top, 10, 1, 0},
      {"behind the eye, reaching the near plane", 0, 0, -0.49f, 1, 1},
      {"behind the eye, short of the near plane", 0, 0, -0.51f, 1, 0},
      {"beyond the far plane, reaching it", 0, 0, 1000.9f, 1, 1},
      {"beyond the far plane, short of it", 0, 0, 1001.1f, 1, 0},
      {"round the eye, reaching past the near plane", 0, 0, 0, 1, 1},
      {"round the eye, within the near plane", 0, 0, 0, 0.4f, 0},
      {"off the corner, near both planes but outside", 10 * w + 1.01f * side, 10 * h + 1.01f * top, 10, 1, 0},
  };
  for (const auto &c : cases) {
    float centre[3];
    view_point(rotation, eye, c.x, c.y, c.d, centre);
    EXPECT_EQ(view_volume_sees(&volume, centre, c.radius), c.seen) << c.where;
  }
  // Outside a frame nothing is cut.
  volume.active = 0;
  const float far_behind[3] = {eye[0] + 1000 * rotation[2], eye[1] + 1000 * rotation[5], eye[2] + 1000 * rotation[8]};
  EXPECT_EQ(view_volume_sees(&volume, far_behind, 1), 1);
}

}  // namespace
