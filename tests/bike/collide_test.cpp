// Sphere pairs, tyre contacts and the terrain contact normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bike/collide.h"
#include "bike/physics_world.h"
#include "bike/terrain_triangle.h"
#include "core/vec.h"
#include "terrain/terrain.h"
#include "tests/bike/bike_world.h"
#include "tests/common/test_terrain.h"

namespace {

class Contacts : public BikeWorld {
 protected:
  dBodyID body_at(float x, float y, float z) {
    dBodyID b = dBodyCreate(physics_world);
    dMass m;
    dMassSetSphereTotal(&m, 1, 0.5);
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    return b;
  }
};

ShapeSphere sphere(float x, float y, float z, float r, float k = 1000, float c = 100) {
  return ShapeSphere{{x, y, z}, r, 0.5f, k, c};
}

TEST_F(Contacts, SpherePairModes) {
  dBodyID a = body_at(0, 0, 0), b = body_at(0.9f, 0, 0);
  ShapeSphere sa = sphere(0, 0, 0, 0.5f, 2000, 300), sb = sphere(0.9f, 0, 0, 0.5f, 1000, 100);

  ShapeSphere touching = sphere(1.0f, 0, 0, 0.5f);
  EXPECT_EQ(collide_sphere_pair(&sa, a, &touching, b, COLLIDE_JOINT, nullptr), 0);
  EXPECT_EQ(dBodyGetNumJoints(a), 0);

  // Without bodies an overlap is only reported.
  EXPECT_EQ(collide_sphere_pair(&sa, nullptr, &sb, nullptr, COLLIDE_JOINT, nullptr), 1);

  ContactRecord out;
  EXPECT_EQ(collide_sphere_pair(&sa, a, &sb, b, COLLIDE_TEST_ONLY, &out), 1);
  EXPECT_EQ(dBodyGetNumJoints(a), 0);
  EXPECT_NEAR(out.depth, 0.1f, 1e-6);
  EXPECT_NEAR(out.normal[0], 1, 1e-6);
  EXPECT_NEAR(out.point[0], 0.45f, 1e-6);  // the middle of the overlap

  EXPECT_EQ(collide_sphere_pair(&sa, a, &sb, b, COLLIDE_JOINT, nullptr), 1);
  EXPECT_EQ(dBodyGetNumJoints(a), 1);
  EXPECT_EQ(dBodyGetNumJoints(b), 1);
  dWorldSetGravity(physics_world, 0, 0, 0);
  dWorldStep(physics_world, SIM_DT);
  dJointGroupEmpty(contact_group);
  EXPECT_LT(dBodyGetLinearVel(a)[0], 0);  // pushed apart along the normal
  EXPECT_GT(dBodyGetLinearVel(b)[0], 0);

  // Penalty forces: k and c are the smaller of the pair's, clamped to 1000.
  dBodySetLinearVel(a, 0, 0, 0);
  dBodySetLinearVel(b, 0, 0, 0);
  EXPECT_EQ(collide_sphere_pair(&sa, a, &sb, b, COLLIDE_PENALTY, nullptr), 1);
  EXPECT_NEAR(dBodyGetForce(b)[0], 0.1 * 1000, 1e-3);
  EXPECT_NEAR(dBodyGetForce(a)[0], -0.1 * 1000, 1e-3);
  dBodySetForce(a, 0, 0, 0);
  dBodySetForce(b, 0, 0, 0);
  dBodySetLinearVel(a, 100, 0, 0);
  collide_sphere_pair(&sa, a, &sb, b, COLLIDE_PENALTY, nullptr);
  EXPECT_NEAR(dBodyGetForce(b)[0], 1000, 1e-3);
  // A disabled body gets nothing.
  dBodySetForce(b, 0, 0, 0);
  dBodyDisable(b);
  collide_sphere_pair(&sa, a, &sb, b, COLLIDE_PENALTY, nullptr);
  EXPECT_EQ(dBodyGetForce(b)[0], 0);

  // Concentric spheres still get a unit normal.
  ShapeSphere same = sphere(0, 0, 0, 0.5f);
  ASSERT_EQ(collide_sphere_pair(&sa, a, &same, b, COLLIDE_TEST_ONLY, &out), 1);
  EXPECT_NEAR(out.normal[0] * out.normal[0] + out.normal[1] * out.normal[1] + out.normal[2] * out.normal[2], 1, 1e-6);
  dBodyDestroy(a);
  dBodyDestroy(b);
}

TEST(ContactSoftness, FromSpringAndDamper) {
  dReal erp, cfm;
  contact_softness(2500, 250, &erp, &cfm);
  double hk = 2500.0 / 128;
  EXPECT_NEAR(erp, hk / (hk + 250), 1e-12);
  EXPECT_NEAR(cfm, 1 / (hk + 250), 1e-12);
  contact_softness(0, 0, &erp, &cfm);
  EXPECT_TRUE(std::isfinite(erp) && std::isfinite(cfm));
}

TEST(TyreSoftness, StiffensWithTheCubeOfDepth) {
  struct Case {
    float depth, k, c;
  } cases[] = {{0, 1000, 200}, {1.0f / 6, 4000, 487.5f}, {1.0f / 3, 25000, 2500}, {1, 25000, 2500}};
  for (const Case &t : cases) {
    float k, c;
    collide_tyre_softness(t.depth, 1.0f / 3, &k, &c);
    EXPECT_NEAR(k, t.k, 0.5f) << t.depth;
    EXPECT_NEAR(c, t.c, 0.5f) << t.depth;
  }
}

TEST(TyreFriction, DirectionAcrossTheSlideOrAlongTheRoll) {
  const float up[3] = {0, 1, 0}, axle_x[3] = {1, 0, 0}, axle_up[3] = {0, 1, 0};
  float f[3];
  // Sliding forward (-z): the first direction is n x v.
  const float sliding[3] = {0, 0, -2};
  ASSERT_EQ(collide_tyre_friction_direction(up, sliding, axle_x, f), 1);
  EXPECT_NEAR(f[0], -1, 1e-6);
  // At rest: n x axle, the rolling direction.
  const float still[3] = {0.01f, 0, 0};
  ASSERT_EQ(collide_tyre_friction_direction(up, still, axle_x, f), 1);
  EXPECT_NEAR(f[2], -1, 1e-6);
  // A wheel lying flat has none.
  EXPECT_EQ(collide_tyre_friction_direction(up, still, axle_up, f), 0);
}

// Two posed shapes touch exactly when some sphere of one meets some sphere
// of the other, however near the edge of the other's bound they come.
TEST_F(Contacts, ShapesTouchWhenAnySpheresMeet) {
  CollisionShape *frame = shape_instance_new("@generic_frame.shp");
  CollisionShape *rider = shape_instance_new("@generic_rider.shp");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(rider, nullptr);
  const float turned[9] = {0.6f, 0, 0.8f, 0, 1, 0, -0.8f, 0, 0.6f};
  const float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float origin[3] = {0, 0, 0};
  int touching = 0, apart = 0, wrong = 0;
  // Every place round the frame on a grid finer than the spheres.
  for (float x = -3.5f; x <= 3.5f; x += 0.25f)
    for (float y = -3; y <= 3.5f; y += 0.25f)
      for (float z = -4; z <= 4; z += 0.25f) {
        const float at[3] = {x, y, z};
        int hit = collide_shape_shape(frame, nullptr, origin, upright, rider, nullptr, at, turned, COLLIDE_TEST_ONLY);
        shape_pose(frame, origin, upright);
        shape_pose(rider, at, turned);
        int any = 0;
        for (int i = 0; i < frame->sphere_count; i++)
          for (int j = 0; j < rider->sphere_count; j++)
            any |= collide_sphere_pair(&frame->spheres[i], nullptr, &rider->spheres[j], nullptr, COLLIDE_TEST_ONLY,
                                       nullptr);
        if (hit != any && wrong++ < 5) ADD_FAILURE() << "rider at " << x << " " << y << " " << z << ": " << hit;
        (any ? touching : apart)++;
      }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(touching, 0);
  EXPECT_GT(apart, 0);
  free(frame);
  free(rider);
}

// Every part of a against every part of b, each part posed afresh: the
// bits the pair test must find.
int every_part_bits(RiderRecord *a, RiderRecord *b) {
  const struct {
    CollisionShape *shape;
    int body;
  } parts[] = {{a->front_wheel_shape, BODY_FRONT_WHEEL},
               {a->rear_wheel_shape, BODY_REAR_WHEEL},
               {a->frame_shape, BODY_CHASSIS},
               {a->fork_upper_shape, BODY_STEERING},
               {a->fork_lower_shape, BODY_FORK_LOWER},
               {a->swingarm_shape, BODY_SWINGARM},
               {a->rider_shape, BODY_RIDER}};
  int bits = 0;
  for (const auto &part : parts) {
    if (!part.shape) continue;
    float pos[3], rot[9];
    body_pose_floats(a->bodies[part.body], pos, rot);
    bits |= bike_collide_parts_with_shape(b, part.shape, a->bodies[part.body], pos, rot, COLLIDE_TEST_ONLY, 0);
  }
  return bits;
}

// The pair test passes over the parts of one bike that the other's reach
// cannot touch: side by side as in a gate row, nose to tail and crossed,
// at distances through the edge of touching, it finds what trying every
// part against every part finds.
TEST_F(Contacts, BikePairFindsWhatTryingEveryPartFinds) {
  make_terrain(0);
  RiderRecord *a = place_bike(0, 0);
  struct Lineup {
    const char *what;
    float yaw, dx, dz;  // b's heading, and its step per case from a
  } lineups[] = {{"side by side", 0, 0.02f, 0},
                 {"nose to tail", 0, 0, 0.04f},
                 {"crossed", (float)HALF_PI, 0.03f, 0.03f},
                 {"head on, offset", (float)PI, 0.02f, 0.05f}};
  for (const Lineup &l : lineups) {
    RiderRecord *b = place_bike(0, 0, l.yaw);
    dVector3 start[BIKE_BODY_COUNT];
    for (int i = 0; i < BIKE_BODY_COUNT; i++) memcpy(start[i], dBodyGetPosition(b->bodies[i]), sizeof start[i]);
    int touching = 0, apart = 0;
    for (int k = 0; k < 400; k++) {
      for (int i = 0; i < BIKE_BODY_COUNT; i++)
        dBodySetPosition(b->bodies[i], start[i][0] + l.dx * k, start[i][1], start[i][2] + l.dz * k);
      int want = every_part_bits(a, b);
      int got = bike_collide_bikes(a, b, 0);
      dJointGroupEmpty(contact_group);
      ASSERT_EQ(got, want) << l.what << ", case " << k;
      (want ? touching : apart)++;
    }
    EXPECT_GT(touching, 0) << l.what;
    EXPECT_GT(apart, 0) << l.what;
  }
}

TEST_F(Contacts, TerrainNormalNeverPointsDown) {
  make_terrain(0);
  float point[3], normal[3], depth;
  const float above[3] = {100, 100.3f, 100};
  ASSERT_EQ(collide_sphere_terrain(terrain, above, 0.5f, point, normal, &depth), 1);
  EXPECT_NEAR(depth, 0.2f, 1e-4);
  EXPECT_NEAR(normal[1], 1, 1e-6);
  const float clear[3] = {100, 100.5f, 100};
  EXPECT_EQ(collide_sphere_terrain(terrain, clear, 0.5f, point, normal, &depth), 0);
  // Sunk far below the surface: still pushed up, never down.
  const float sunk[3] = {100, 99.0f, 100};
  ASSERT_EQ(collide_sphere_terrain(terrain, sunk, 0.5f, point, normal, &depth), 1);
  EXPECT_GE(normal[1], 0);
  EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1, 1e-5);
  const float far_away[3] = {NAN, 0, 0};
  EXPECT_EQ(collide_sphere_terrain(terrain, far_away, 0.5f, point, normal, &depth), 0);
}

// A sphere let down onto the ground a little at a time first touches it
// with less than one step of depth: had any test skipped a triangle it
// could reach, the first contact would come late and deep. Spots where the
// highest vertex under the sphere decides it, and where it does not.
TEST(SphereOnTerrain, FirstContactComesAsTheSphereArrives) {
  Terrain *t = test_terrain_make(4, 6, [](float x, float z) {
    float h = 100 + 3 * sinf(x * 0.7f) * cosf(z * 0.5f);
    if (x == 60 && z == 60) h += 4;  // a spike on one vertex
    return h;
  });
  struct Spot {
    const char *where;
    float x, z, radius;
  } spots[] = {
      {"over the spike", 60, 60, 0.5f},
      {"beside the spike, over its edges", 63, 60, 0.5f},
      {"over a face near the spike", 64, 65, 0.3f},
      {"just past the spike's cells", 66.2f, 60, 0.5f},
      {"a big sphere over the spike", 61, 59, 4},
      {"a small sphere between vertices", 33, 45, 0.1f},
      {"past the field's edge", -20, 50, 1},
  };
  const float step = 1.0f / 512;
  for (const Spot &spot : spots) {
    float top = 0;
    for (int j = 0; j < t->vertices_per_side; j++)
      for (int i = 0; i < t->vertices_per_side; i++) top = fmaxf(top, t->heights[j * t->vertices_per_side + i]);
    float point[3], normal[3], depth = 0;
    int lowered = 0;
    for (float y = top + spot.radius + 0.25f;; y -= step, lowered++) {
      ASSERT_LT(lowered, 100000) << spot.where << ": never touched";
      const float centre[3] = {spot.x, y, spot.z};
      if (collide_sphere_terrain(t, centre, spot.radius, point, normal, &depth)) break;
    }
    EXPECT_GT(depth, 0) << spot.where;
    EXPECT_LE(depth, step * 1.01f) << spot.where << ": first touched " << depth << " deep";
  }
  test_terrain_free(t);
}

// The wheel's ground search measures the triangle under the ring first and
// skips triangles it can prove out of reach; a plain search that measures
// every triangle of the same cells in row order, keeping the first of the
// deepest, must find the same contact, bit for bit, for wheels rolling,
// leaning, lying over and sunk. Rough ground, ground far from the origin
// (large coordinates), flat and terraced ground with the wheels over cell
// edges and corners, where neighbouring triangles tie, and wheels in the
// air beside a spike, whose steep sides they touch at the very edge of
// their reach.
struct GroundCase {
  const char *name;
  int levels;
  float cell;
  float (*height)(float x, float z);
  float from, span;  // where the wheels stand, x and z alike
  bool on_lines;     // wheels over the cells' edges and corners
  bool in_the_air;   // wheels at the spike's middle height
  int least_contacts, least_misses;
};

float rough_ground(float x, float z) {
  return 50 + 2.5f * sinf(x * 0.45f) * cosf(z * 0.35f) + 0.4f * sinf(x * 2.1f + z * 1.3f);
}
float flat_ground(float, float) { return 20; }
float terraced_ground(float x, float z) { return 20 + 0.5f * floorf(x / 6) - 0.25f * floorf(z / 4); }
float spike_ground(float x, float z) { return x == 24 && z == 24 ? 40 : 0; }

TEST_F(Contacts, WheelGroundSearchFindsWhatMeasuringEveryTriangleFinds) {
  const GroundCase cases[] = {
      {"rough", 4, 2, rough_ground, 16, 30, false, false, 5000, 2000},
      {"far from the origin", 8, 2, rough_ground, 440, 50, false, false, 5000, 2000},
      {"flat over the lines", 4, 2, flat_ground, 16, 30, true, false, 5000, 2000},
      {"terraced over the lines", 4, 2, terraced_ground, 16, 30, true, false, 5000, 2000},
      {"beside a spike", 4, 2, spike_ground, 21, 6, false, true, 2000, 2000},
  };
  for (const GroundCase &ground : cases) {
    SCOPED_TRACE(ground.name);
    const float cell = ground.cell;
    Terrain *t = test_terrain_make(ground.levels, cell, ground.height);
    WheelState wheel = {};
    wheel.body = body_at(0, 0, 0);
    wheel.axle[0] = 1;
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int contacts = 0, misses = 0;
    for (int round = 0; round < 20000; round++) {
      wheel.ring_radius = 0.7f + 0.3f * (unit(random) + 1) / 2;
      wheel.tube_radius = 0.1f + 0.25f * (unit(random) + 1) / 2;
      float x = ground.from + ground.span * (unit(random) + 1) / 2;
      float z = ground.from + ground.span * (unit(random) + 1) / 2;
      if (ground.on_lines) {
        x = roundf(x / (cell / 2)) * (cell / 2);
        if (round % 3) z = roundf(z / (cell / 2)) * (cell / 2);
      }
      float height = terrain_height_at(t, x, z);
      float y = height + wheel.ring_radius + wheel.tube_radius * (1.5f * unit(random) + 0.2f);
      if (round % 9 == 0) y = height + 2 * unit(random);
      if (ground.in_the_air) y = 20 + 2 * unit(random);
      dMatrix3 turn, lean, pose;
      float heading = 3.2f * unit(random);
      // Square to the grid and upright, the ring sits on an edge or corner.
      if (ground.on_lines && round % 4 == 0) heading = (float)HALF_PI * (float)(round % 3);
      dRFromAxisAndAngle(turn, 0, 1, 0, heading);
      float leaning = (round % 5 == 0 ? 3.2f : 0.9f) * unit(random);
      if (ground.on_lines && round % 4 == 0) leaning = 0;
      dRFromAxisAndAngle(lean, 0, 0, 1, leaning);
      dMultiply0(pose, turn, lean, 3, 3, 3);
      dBodySetPosition(wheel.body, x, y, z);
      dBodySetRotation(wheel.body, pose);

      const dReal *at = dBodyGetPosition(wheel.body);
      dVector3 rim;
      dBodyGetRelPointPos(wheel.body, 1, 0, 0, rim);
      const float centre[3] = {(float)at[0], (float)at[1], (float)at[2]};
      const float axis[3] = {(float)(rim[0] - at[0]), (float)(rim[1] - at[1]), (float)(rim[2] - at[2])};
      float reach = wheel.ring_radius + wheel.tube_radius, inv = 1.0f / cell;
      int i0 = (int)floorf((centre[0] - reach) * inv), i1 = (int)ceilf((centre[0] + reach) * inv) - 1;
      int j0 = (int)floorf((centre[2] - reach) * inv), j1 = (int)ceilf((centre[2] + reach) * inv) - 1;
      float best = 0, best_point[3] = {}, best_normal[3] = {};
      for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
          float tri[2][3][3];
          test_terrain_cell_triangles(t, i, j, tri);
          for (const auto &triangle : tri) {
            float p[3], n[3];
            float d = collide_wheel_triangle(p, n, centre, axis, wheel.ring_radius, wheel.tube_radius, triangle);
            if (d > best) {
              best = d;
              memcpy(best_point, p, sizeof p);
              memcpy(best_normal, n, sizeof n);
            }
          }
        }

      float point[3], normal[3], depth = 0;
      int hit = collide_wheel_terrain_deepest(t, &wheel, point, normal, &depth);
      ASSERT_EQ(hit, best > 0 ? 1 : 0) << "round " << round;
      if (!hit) {
        misses++;
        continue;
      }
      contacts++;
      ASSERT_EQ(memcmp(&depth, &best, sizeof depth), 0) << "round " << round;
      ASSERT_EQ(memcmp(point, best_point, sizeof point), 0) << "round " << round;
      // Of two tied triangles only one gives its normal. The search hands
      // back a unit normal, one pointing down laid flat; an upward one must
      // point the plain search's way.
      float plain_length = sqrtf(dot3(best_normal, best_normal));
      if (best_normal[1] >= 0 && plain_length > 0) {
        ASSERT_GT(dot3(normal, best_normal) / plain_length, 0.99999f) << "round " << round;
      }
    }
    // Both outcomes met, or the comparison proves little.
    EXPECT_GT(contacts, ground.least_contacts);
    EXPECT_GT(misses, ground.least_misses);
    test_terrain_free(t);
  }
}

// A part's spheres over the top of its whole bound's cells skip their own
// cell scans; each sphere that reaches the ground must still make its one
// contact. Every shaped part of a bike, turned and tipped at random, from
// clear of rough, steep ground down into it.
TEST_F(Contacts, PartOnTerrainContactsEverySphereThatReachesTheGround) {
  Terrain *t = test_terrain_make(
      4, 2, [](float x, float z) { return 30 + 0.6f * x - 0.3f * z + 1.5f * sinf(x * 0.7f) * cosf(z * 0.9f); });
  make_terrain(0);
  RiderRecord *bike = place_bike(0, 0);
  CollisionShape *const shapes[] = {bike->frame_shape, bike->fork_upper_shape, bike->fork_lower_shape,
                                    bike->swingarm_shape, bike->rider_shape};
  dBodyID body = body_at(0, 0, 0);
  std::mt19937 random(20261221);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int touching = 0, clear = 0;
  for (int round = 0; round < 20000; round++) {
    CollisionShape *shape = shapes[round % 5];
    ASSERT_NE(shape, nullptr);
    float pos[3] = {20 + 12 * unit(random), 0, 20 + 12 * unit(random)};
    pos[1] = terrain_height_at(t, pos[0], pos[2]) + shape->bounding_radius * (0.8f + unit(random));
    dMatrix3 r;
    dRFromEulerAngles(r, 3.2f * unit(random), 3.2f * unit(random), 3.2f * unit(random));
    float rot[9];
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) rot[i * 3 + k] = (float)r[i * 4 + k];
    int joints = dBodyGetNumJoints(body);
    int hit = collide_shape_terrain(shape, body, pos, rot, t);
    int made = dBodyGetNumJoints(body) - joints;
    dJointGroupEmpty(contact_group);
    // The posed spheres one by one, each searching its own cells.
    shape_pose(shape, pos, rot);
    int reaching = 0;
    for (int i = 0; i < shape->sphere_count; i++) {
      float p[3], n[3], depth;
      reaching += collide_sphere_terrain(t, shape->spheres[i].centre, shape->spheres[i].radius, p, n, &depth);
    }
    ASSERT_EQ(made, reaching) << "round " << round;
    ASSERT_EQ(hit, reaching > 0 ? 1 : 0) << "round " << round;
    (reaching ? touching : clear)++;
  }
  EXPECT_GT(touching, 4000);
  EXPECT_GT(clear, 4000);
  test_terrain_free(t);
}

// A shape of count spheres of that radius in a row along the body's z axis.
std::string row_of_spheres(int count, float radius, float length) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; i++) {
    float z = -length / 2 + length * (float)i / (float)(count - 1);
    text += "0 0 " + std::to_string(z) + " " + std::to_string(radius) + " 0.8 2500 250\n";
  }
  return text;
}

// A bike whose parts hold more spheres than the ground search keeps hits
// for, set down deeper and deeper: each part makes one contact for every
// sphere of it that reaches the ground, none lost where the kept hits run
// out and none made twice where the search goes on.
TEST_F(Contacts, BikeGroundContactsEverySphereOfEveryPartThatReachesTheGround) {
  write_file(data_dir() + "generic_frame.shp", row_of_spheres(BIKE_GROUND_HITS + 7, 0.3f, 3.0f));
  write_file(data_dir() + "generic_rider.shp", row_of_spheres(BIKE_GROUND_HITS / 2, 0.35f, 2.0f));
  make_terrain(0.05f, 0.02f);
  RiderRecord *bike = place_bike(300, 300);
  ASSERT_EQ(bike->frame_shape->sphere_count, BIKE_GROUND_HITS + 7);
  const struct {
    CollisionShape *shape;
    int body;
    bool mishap;
  } parts[] = {{bike->frame_shape, BODY_CHASSIS, false},
               {bike->fork_upper_shape, BODY_STEERING, true},
               {bike->fork_lower_shape, BODY_FORK_LOWER, true},
               {bike->swingarm_shape, BODY_SWINGARM, true},
               {bike->rider_shape, BODY_RIDER, true}};
  int most = 0;
  float sunk = 0;
  for (float sink : {-3.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f}) {
    SCOPED_TRACE(sink);
    bike_translate(bike, 0, sunk - sink, 0);
    sunk = sink;
    bike->mishap = 0;
    bike->crash_timer = 1;  // no eject: the rider stays on its body
    int before[BIKE_BODY_COUNT], expected[BIKE_BODY_COUNT] = {};
    bool mishap = false;
    int total = 0;
    for (int b = 0; b < BIKE_BODY_COUNT; b++) before[b] = dBodyGetNumJoints(bike->bodies[b]);
    for (const auto &part : parts) {
      float pos[3], rot[9];
      body_pose_floats(bike->bodies[part.body], pos, rot);
      shape_pose(part.shape, pos, rot);
      for (int i = 0; i < part.shape->sphere_count; i++) {
        float p[3], n[3], depth;
        const ShapeSphere *s = &part.shape->spheres[i];
        if (!collide_sphere_terrain(terrain, s->centre, s->radius, p, n, &depth)) continue;
        expected[part.body]++;
        mishap |= part.mishap;
        total++;
      }
    }
    int touching = bike_collide_terrain(bike);
    for (const auto &part : parts)
      EXPECT_EQ(dBodyGetNumJoints(bike->bodies[part.body]) - before[part.body], expected[part.body])
          << "body " << part.body;
    EXPECT_EQ(bike->mishap, mishap ? 1 : 0);
    // The wheels may touch without any part doing so.
    if (total > 0) {
      EXPECT_EQ(touching, 1);
    }
    dJointGroupEmpty(contact_group);
    most = std::max(most, total);
  }
  EXPECT_GT(most, BIKE_GROUND_HITS + 7);
}

// The sweep keeps every pair whose reaches come within the foot of margin
// the pair test allows, in the order of the plain double loop.
TEST(BikePairs, SweepKeepsEveryPairInReachInLoopOrder) {
  auto field = [](int count, float spacing, float jitter, uint32_t seed, bool along_z = false) {
    std::vector<BikeReach> reach(count);
    for (int i = 0; i < count; i++) {
      seed = seed * 1664525u + 1013904223u;
      float r = (float)(seed >> 8) / 16777216.0f;
      // Shuffled along x, so the sweep's order is not the slots'.
      int place = (int)((i * 37u) % (unsigned)count);
      reach[i] = {{spacing * place + jitter * r, 100 + jitter * r, 500 - jitter * (1 - r)}, 3.5f + r};
      if (along_z) std::swap(reach[i].centre[0], reach[i].centre[2]);
    }
    return reach;
  };
  struct Case {
    const char *what;
    std::vector<BikeReach> reach;
  };
  std::vector<Case> cases = {
      {"a gate row three feet apart", field(40, 3, 0, 1)},
      {"a gate row along z", field(40, 3, 1, 8, true)},
      {"a field strung out round the track", field(40, 25, 40, 2)},
      {"a big field close together", field(160, 2, 12, 3)},
      {"all on one spot", field(8, 0, 0, 4)},
      {"one bike", field(1, 0, 0, 5)},
  };
  cases.push_back({"one reach not a number", field(12, 6, 3, 6)});
  cases.back().reach[5].centre[0] = NAN;
  // Exactly at the limit along x: both reaches and the foot.
  cases.push_back({"touching at the limit", {{{0, 0, 0}, 2}, {{5, 0, 0}, 2}, {{10.0001, 0, 0}, 2}}});

  for (const Case &c : cases) {
    int n = (int)c.reach.size();
    std::vector<BikePair> pairs((size_t)(n * (n - 1) / 2 + 1));
    std::vector<const BikeReach *> reaches;
    for (const BikeReach &r : c.reach) reaches.push_back(&r);
    int found = bike_pairs_in_reach(reaches.data(), n, pairs.data());
    std::vector<std::pair<int, int>> swept, needed;
    for (int k = 0; k < found; k++) swept.push_back({pairs[k].first, pairs[k].second});
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) {
        const BikeReach &a = c.reach[i], &b = c.reach[j];
        double d[3] = {a.centre[0] - b.centre[0], a.centre[1] - b.centre[1], a.centre[2] - b.centre[2]};
        double limit = (double)a.radius + b.radius + 1;
        double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(d2 > limit * limit)) needed.push_back({i, j});
      }
    EXPECT_TRUE(std::is_sorted(swept.begin(), swept.end())) << c.what;
    EXPECT_TRUE(std::adjacent_find(swept.begin(), swept.end()) == swept.end()) << c.what << ": a pair twice";
    EXPECT_TRUE(std::includes(swept.begin(), swept.end(), needed.begin(), needed.end()))
        << c.what << ": a pair in reach was dropped";
  }
  // Spread out along either axis, the sweep keeps far fewer pairs than all.
  for (bool along_z : {false, true}) {
    std::vector<BikeReach> spread = field(40, 25, 0, 7, along_z);
    std::vector<const BikeReach *> reaches;
    for (const BikeReach &r : spread) reaches.push_back(&r);
    std::vector<BikePair> pairs(40 * 39 / 2);
    EXPECT_LT(bike_pairs_in_reach(reaches.data(), 40, pairs.data()), 100) << (along_z ? "along z" : "along x");
  }
}

TEST_F(Contacts, RollingResistanceFadesBelowOneFootPerSecond) {
  make_terrain(0);
  RiderRecord *bike = place_bike(300, 300);
  WheelState *wheel = &bike->front;
  dBodySetPosition(wheel->body, 300, 100 + 1.0, 300);  // tyre 0.1666 ft deep
  float force[3];
  for (float speed : {0.5f, 1.0f, 2.0f}) {
    dBodySetForce(wheel->body, 0, 0, 0);
    dBodySetLinearVel(wheel->body, 0, 0, -speed);
    ASSERT_EQ(collide_wheel_ground(terrain, wheel, 1), 1);
    force[speed == 0.5f ? 0 : speed == 1.0f ? 1 : 2] = (float)dBodyGetForce(wheel->body)[2];
  }
  dJointGroupEmpty(contact_group);
  EXPECT_GT(force[1], 0);  // against the motion
  EXPECT_NEAR(force[0], force[1] / 2, 1e-3);
  EXPECT_NEAR(force[2], force[1], 1e-3);
  EXPECT_GT(wheel->contact.depth, 0.1f);
  EXPECT_NEAR(wheel->contact.normal[1], 1, 1e-5);
}

}  // namespace
