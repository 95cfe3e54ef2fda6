// The generated sample track loads with no display and is what the
// generator wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bike/terrain_triangle.h"
#include "core/console.h"
#include "core/fs.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "terrain/track_lighting.h"
#include "tests/common/temp_home.h"
#include "tests/common/test_terrain.h"
#include "tools/dvdata/track_desc.h"

namespace {

// Each case gets a temporary home and a fresh load of the track into the shared global terrain, so
// what one case rebakes is not seen by the next. TearDown undoes the steps in reverse, with the
// base class last.
class Rabbithill : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    terrain_reset_for_tests();
    // A fatal failure here makes gtest skip the case's body, but TearDown still runs.
    ASSERT_EQ(terrain_load(terrain, "@rabbithill", 3), 1);
  }
  void TearDown() override {
    terrain_free(terrain);
    textures_reset_for_tests();
    TempHome::TearDown();
  }
  std::string game_file(const char *name) { return read_file(std::string(DV_GAME_DIR) + "/rabbithill/" + name); }
};

TEST_F(Rabbithill, LoadsHeadlessWithItsGroundTypesAndDecals) {
  EXPECT_EQ(terrain->levels, 8);
  // Two cells per finest node and one closing vertex: 2 x 2^8 + 1 = 513. With cells of 2 ft the
  // field is 512 x 2 = 1024 ft wide.
  EXPECT_EQ(terrain->vertices_per_side, 513);
  EXPECT_FLOAT_EQ(terrain->cell_size, 2.0f);
  EXPECT_EQ(terrain->render_method, 1);  // no framebuffer objects without a context
  ASSERT_EQ(terrain->tile_count, 4);     // dirt, loam, grass and the run-off
  // The index is the ground type that the queries below return: 0 dirt, 2 grass, 3 the run-off.
  for (int g = 0; g < 4; g++) {
    EXPECT_NE(terrain->tile_pixels[g], nullptr) << g;
    EXPECT_EQ(terrain->roost_emitters[g][0].kind, 1);
  }
  EXPECT_GT(terrain->friction_value[0][0], terrain->friction_value[2][0]);  // dirt grips better than grass
  EXPECT_EQ(terrain->decals.count, 4);
  // The start gate stands on dirt, the infield hill is grass.
  EXPECT_EQ(terrain_ground_type_at(terrain, rabbithill_desc().start.x, rabbithill_desc().start.z), 0);
  EXPECT_EQ(terrain_ground_type_at(terrain, 520, 650), 2);
  EXPECT_GT(terrain_height_at(terrain, 520, 650), terrain_height_at(terrain, 520, 560) + 10);
  // The run-off lies round the field's edge and slows a bike far more than
  // grass does.
  EXPECT_EQ(terrain_ground_type_at(terrain, 20, 512), 3);
  // 20 ft inside the far z edge, as the point before is 20 ft inside the near x edge.
  EXPECT_EQ(terrain_ground_type_at(terrain, 512, 1004), 3);
  EXPECT_GT(terrain_roll_resist(terrain, 3, 40).a, 10 * terrain_roll_resist(terrain, 2, 40).a);
  // The generated files hold only what their readers know.
  for (const auto &line : console_ring) EXPECT_EQ(strstr(line, "tileinfo"), nullptr) << line;
}

TEST_F(Rabbithill, HeightsAreTheGeneratorsSamples) {
  uint16_t *samples;
  int w, h;
  ASSERT_EQ(image_read_png_gray16("@rabbithill/terrain.png", &samples, &w, &h), 1);
  ASSERT_EQ(w, 513);
  ASSERT_EQ(h, 513);
  int levels;
  float cell, low, high;
  ASSERT_EQ(sscanf(game_file("terrain.hf").c_str(), "%d %f %f %f", &levels, &cell, &low, &high), 4);
  for (int i = 0; i < w * h; i++) {
    // Samples map linearly onto low to high: with -10 and 30, a sample of 13107 is a fifth of the
    // way, so -2. The assertion stops at the first mismatch instead of reporting up to 263169 of
    // them.
    ASSERT_FLOAT_EQ(terrain->heights[i], low + (float)samples[i] * (high - low) / 65535.0f) << i;
  }
  free(samples);
}

TEST_F(Rabbithill, ShadingIsWhatTheGameComputesFromThoseHeights) {
  std::string file = game_file("shadingx2.ppm");
  const std::string header = "P6\n513 513\n255\n";
  // The header must match byte for byte, because its length is the offset of the pixels compared
  // below.
  ASSERT_EQ(file.compare(0, header.size(), header), 0);
  size_t bytes = (size_t)513 * 513 * 3;
  ASSERT_EQ(file.size(), header.size() + bytes);
  EXPECT_EQ(memcmp(terrain->shading, file.data() + header.size(), bytes), 0);
  // Rebaked here with the track's light, the same bytes come out.
  TrackLighting saved = track_lighting;
  // The description's sun vector may have any length; dividing by l leaves only its direction.
  float l = sqrtf(rabbithill_desc().sun_vector[0] * rabbithill_desc().sun_vector[0] +
                  rabbithill_desc().sun_vector[1] * rabbithill_desc().sun_vector[1] +
                  rabbithill_desc().sun_vector[2] * rabbithill_desc().sun_vector[2]);
  for (int c = 0; c < 3; c++) {
    track_lighting.sun_vector[c] = rabbithill_desc().sun_vector[c] / l;
    track_lighting.sun_color[c] = rabbithill_desc().sun_color[c];
    track_lighting.ambient[c] = rabbithill_desc().ambient[c];
  }
  // The rebake overwrites terrain->shading in place, so the loaded bytes are copied first.
  std::vector<uint8_t> loaded(terrain->shading, terrain->shading + bytes);
  terrain_recompute_shading(terrain, 0, 0, 512, 512);
  // Put back before the comparison, so the global light is restored whether or not the bytes
  // match.
  track_lighting = saved;
  EXPECT_EQ(memcmp(terrain->shading, loaded.data(), bytes), 0);
  // Some of the field lies in shadow, and that shows in the light.
  int shadowed = 0;
  for (int i = 0; i < 513 * 513; i++) shadowed += terrain->shadows[i] > 0;
  EXPECT_GT(shadowed, 100);
}

// A sphere of radius 0.05 is centred at the queried height. If that point lies on a collision
// triangle, the contact depth is the whole radius.
TEST_F(Rabbithill, HeightQueryAgreesWithTheCollisionTriangles) {
  const int n = terrain->vertices_per_side;
  int checked = 0;
  // Stops at n - 1 because a cell needs the vertex after it. The strides give 14 x 13 cells with
  // two points each, 364 checks.
  for (int j = 3; j < n - 1; j += 37) {
    for (int i = 5; i < n - 1; i += 41) {
      float tri[2][3][3];
      test_terrain_cell_triangles(terrain, i, j, tri);
      // With 0.45 along z, these fall on either side of the cell's diagonal whichever way it runs:
      // 0.3 < 0.45 < 0.8, and 0.75 < 1 < 1.25 for the sums.
      for (float u : {0.3f, 0.8f}) {
        float x = (i + u) * 2.0f, z = (j + 0.45f) * 2.0f;
        float centre[3] = {x, terrain_height_at(terrain, x, z), z}, point[3], normal[3];
        // The point lies over just one of the two triangles, so the deeper contact is the one that
        // counts.
        float best = fmaxf(collide_sphere_triangle(point, normal, centre, 0.05f, tri[0]),
                           collide_sphere_triangle(point, normal, centre, 0.05f, tri[1]));
        EXPECT_NEAR(best, 0.05f, 1e-3f) << i << "," << j;
        checked++;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_F(Rabbithill, TheCentreLineIsAClosedLapOnTheField) {
  const std::vector<TrackPoint> &line = track_centre_line(rabbithill_desc());
  ASSERT_GT(line.size(), 500u);
  EXPECT_NEAR(line[0].x, rabbithill_desc().start.x, 0.01f);
  EXPECT_NEAR(line[0].z, rabbithill_desc().start.z, 0.01f);
  for (size_t i = 0; i < line.size(); i++) {
    // The index wraps, so the gap from the last point back to the first is held to the same limit,
    // which is what makes the lap closed.
    const TrackPoint &a = line[i], &b = line[(i + 1) % line.size()];
    EXPECT_LT(hypotf(b.x - a.x, b.z - a.z), 4.5f);
    EXPECT_GT(a.x, 50);
    // 1024 - 50: the line keeps the same margin from the far edges as from the near ones.
    EXPECT_LT(a.x, 974);
    EXPECT_GT(a.z, 50);
    EXPECT_LT(a.z, 974);
  }
}

}  // namespace
