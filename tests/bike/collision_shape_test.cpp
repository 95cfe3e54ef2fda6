// ".shp" parsing, caching and private copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bike/collision_shape.h"
#include "core/console.h"
#include "tests/common/temp_home.h"

namespace {

// Writes small ".shp" texts into a temporary data directory and checks what the loader makes of
// them: parsed spheres, refusals, the cache and posed private copies. shape_load returns the
// cached master for a name, while shape_instance_new makes a copy that points back at that master
// and that shape_pose can move. Tear-down empties the cache, or a name reused by a later test, as
// "@one.shp" is, could answer with the earlier file's shape.
class ShapeFiles : public TempHome {
 protected:
  void TearDown() override {
    shape_cache_reset_for_tests();
    TempHome::TearDown();
  }
  void write(const char *name, const std::string &text) { write_file(data_dir() + name, text); }
};

TEST_F(ShapeFiles, ParsesSpheresWithFreeWhiteSpace) {
  // Seven numbers make a sphere, here split over lines, blanks and a tab: the centre, the radius,
  // one more value, then stiffness and damping. The first sphere reaches 1 + 0.5 = 1.5 from the
  // origin and the second 5 + 1 = 6, so the second sets the bounding radius.
  write("two.shp", "2\n 0 1 0\n0.5 0.8 2500 250\n\n3 0 4   1 0.5\t100 10");
  const CollisionShape *s = shape_load("@two.shp");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(shape_name(s), "@two.shp");
  ASSERT_EQ(s->sphere_count, 2);
  EXPECT_EQ(s->master, nullptr);
  EXPECT_FLOAT_EQ(s->spheres[0].centre[1], 1);
  EXPECT_FLOAT_EQ(s->spheres[1].stiffness, 100);
  EXPECT_FLOAT_EQ(s->spheres[1].damping, 10);
  EXPECT_FLOAT_EQ(shape_bounding_radius(s), 6);  // |(3, 0, 4)| + 1
  EXPECT_EQ(shape_load("@two.shp"), s);          // cached by name
}

TEST_F(ShapeFiles, EmptyShapeLoads) {
  write("none.shp", "0\n");
  const CollisionShape *s = shape_load("@none.shp");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sphere_count, 0);
  EXPECT_EQ(shape_bounding_radius(s), 0);
}

TEST_F(ShapeFiles, BadFilesAreRefusedWithAConsoleLine) {
  struct Case {
    const char *name, *text;
    bool says_so;
  } cases[] = {
      {"negative.shp", "-1\n", true},
      {"huge.shp", "2000000000\n0 0 0 1 1 1 1\n", true},
      {"short.shp", "2\n0 0 0 1 1 1 1\n0 0 0 1 1\n", true},
      {"letters.shp", "1\n0 zero 0 1 1 1 1\n", true},
      {"nan.shp", "1\n0 nan 0 1 1 1 1\n", true},
      {"nocount.shp", "sphere\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, c.text);
    // A moved ring index is the sign that a line was printed. Of these files, only the one whose
    // count cannot be read is refused silently.
    int before = console_ring_next;
    std::string name = std::string("@") + c.name;
    EXPECT_EQ(shape_load(name.c_str()), nullptr);
    EXPECT_EQ(console_ring_next != before, c.says_so);
  }
  EXPECT_EQ(shape_load("@missing.shp"), nullptr);
  EXPECT_EQ(shape_instance_new("@missing.shp"), nullptr);
}

TEST_F(ShapeFiles, PrivateCopiesPoseFromTheMaster) {
  write("one.shp", "1\n1 2 3 0.5 1 1 1\n");
  CollisionShape *a = shape_instance_new("@one.shp");
  CollisionShape *b = shape_instance_new("@one.shp");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->master, shape_load("@one.shp"));
  EXPECT_EQ(a->master, b->master);
  EXPECT_STREQ(a->name, "@one.shp");
  EXPECT_NE(a->spheres, a->master->spheres);
  // Half a turn about y, moved by (10, 0, 0).
  const float pos[3] = {10, 0, 0}, rot[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  // The half turn takes the master's (1, 2, 3) to (-1, 2, -3), and the move then makes it (9, 2,
  // -3).
  shape_pose(a, pos, rot);
  EXPECT_FLOAT_EQ(a->spheres[0].centre[0], 9);
  EXPECT_FLOAT_EQ(a->spheres[0].centre[2], -3);
  EXPECT_FLOAT_EQ(b->spheres[0].centre[0], 1);  // the other copy is untouched
  EXPECT_FLOAT_EQ(a->master->spheres[0].centre[0], 1);
  free(a);
  free(b);
}

// A part is posed again and again without its body moving, and posing the
// same pose twice writes nothing new; every pose asked for, a return to an
// earlier one included, still leaves the centres of that pose.
TEST_F(ShapeFiles, EveryPoseAskedForIsThePoseWritten) {
  write("one.shp", "1\n1 2 3 0.5 1 1 1\n");
  CollisionShape *a = shape_instance_new("@one.shp");
  ASSERT_NE(a, nullptr);
  struct Pose {
    float pos[3], rot[9], centre[3];
  };
  const Pose still = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}};
  const Pose turned = {{10, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {9, 2, -3}};
  const Pose lifted = {{10, 5, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {9, 7, -3}};
  // lifted differs from turned only in height, so a repeat check that compared the rotation alone
  // would fail at both changes between them.
  const Pose *order[] = {&turned, &turned, &lifted, &turned, &still, &still, &lifted};
  for (const Pose *pose : order) {
    shape_pose(a, pose->pos, pose->rot);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(a->spheres[0].centre[k], pose->centre[k]);
  }
  free(a);
}

}  // namespace
