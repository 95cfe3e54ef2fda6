// Dirt thrown by the wheels: how many particles, within which spread, and
// how they fly and land.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/particles.h"
#include "bike/physics_world.h"
#include "bike/roost.h"
#include "core/mt.h"
#include "terrain/terrain.h"
#include "tests/bike/bike_world.h"
#include "track/track.h"

namespace {

// Fixture that gives each test an empty particle pool and one emitter with known values, so
// counts, spreads and fades can be checked against the numbers set here.
class Roost : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    make_terrain(0);
    vorl_array_create(&track_billboards, sizeof(Billboard), PARTICLE_POOL_SIZE);
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
      // The entry is pushed before the bind names it; particle i then draws through billboard i.
      vorl_array_push(&track_billboards, nullptr);
      particles_bind_billboard(i, i);
    }
    particles_reset();
    // A fixed seed repeats the same random draws on each run, which keeps the statistical bounds
    // below stable.
    mt_seed(5);
    body_ = dBodyCreate(physics_world);
    // The emitter lives inside the terrain, so make_terrain has to run first, and tests edit it in
    // place through this pointer.
    emitter_ = &terrain->roost_emitters[0][0];
    *emitter_ = RoostEmitter{};
    emitter_->kind = 1;
    emitter_->count = 1;
    emitter_->texture = 9;
    emitter_->size = 0.5f;
    emitter_->vscale = 1;
    emitter_->slow_angle = 0.1f;
    emitter_->fast_angle = 3;
    emitter_->slow_speed = 5;
    emitter_->fast_speed = 50;
    emitter_->r = emitter_->g = emitter_->b = emitter_->a = 200;
    emitter_->fade_a = -100;
  }
  void TearDown() override {
    // Particles are cleared while the billboards they refer to still exist.
    particles_reset();
    vorl_array_free(&track_billboards);
    BikeWorld::TearDown();
  }
  // A wheel of radius 1 at (100, 101, 100), touching the ground below, with
  // the axle along x.
  WheelState wheel(float vx, float spin, float contact_vx) {
    WheelState w = {};
    // All wheels share body_, so a later call also moves and respins the body of an earlier one.
    w.body = body_;
    dBodySetPosition(body_, 100, 101, 100);
    dBodySetLinearVel(body_, vx, 0, 0);
    dBodySetAngularVel(body_, spin, 0, 0);
    w.contact.point[0] = 100;
    w.contact.point[1] = 100;
    w.contact.point[2] = 100;
    w.contact.normal[1] = 1;
    w.contact.velocity[0] = contact_vx;
    w.contact.depth = 0.1f;
    return w;
  }
  int active() {
    int n = 0;
    for (Particle *p = particles_active; p; p = p->next) n++;
    return n;
  }
  // Largest angle about the wheel centre between a particle and the contact.
  float widest_spread() {
    float widest = 0;
    for (Particle *p = particles_active; p; p = p->next) {
      // Zero is straight down from the centre: dy = -1, dz = 0 gives 0, while dy = 0, dz = 1 gives
      // a quarter turn.
      float dy = p->position[1] - 101, dz = p->position[2] - 100;
      widest = fmaxf(widest, fabsf(atan2f(dz, -dy)));
    }
    return widest;
  }
  dBodyID body_;
  RoostEmitter *emitter_;
};

TEST_F(Roost, FrequencyInHundredthsPerWheel) {
  RiderRecord *bike = place_bike(300, 300);
  step(64);
  // Both wheels must touch the ground, or the totals of 4 and 6 below could not arise.
  ASSERT_GT(bike->rear.contact.depth, 0);
  ASSERT_GT(bike->front.contact.depth, 0);
  emitter_->count = 100;  // more than the frequency allows
  emitter_->slip_threshold = 0;
  // 250 hundredths is 2.5 particles per wheel, rounded at random to 2 or 3 for both wheels alike,
  // hence 4 or 6 in total.
  roost_frequency = 250;
  int twos = 0, threes = 0;
  for (int i = 0; i < 400; i++) {
    particles_reset();
    roost_emit(bike, 1);
    int n = active();
    ASSERT_TRUE(n == 4 || n == 6) << n;
    (n == 4 ? twos : threes)++;
  }
  // An even split of 400 rounds gives about 200 each with a deviation of 10, so 140 leaves ample
  // room for chance.
  EXPECT_GT(twos, 140);
  EXPECT_GT(threes, 140);
  roost_frequency = 0;
  particles_reset();
  roost_emit(bike, 1);
  EXPECT_EQ(active(), 0);
}

TEST_F(Roost, ASkiddingWheelSpraysNarrowly) {
  WheelState w = wheel(10, 0, 5);  // sliding forward: same way as the ground contact
  for (int i = 0; i < 50; i++) roost_emit_wheel(&w, 1, 1, 6.2831855f);
  ASSERT_EQ(active(), 50);
  // The bound is pi/64, while the limit passed in is a full turn, so the narrow spread cannot come
  // from that limit.
  EXPECT_LE(widest_spread(), 0.049087387f + 1e-4f);
}

TEST_F(Roost, AFastSpinningFrontWheelIsCappedAtAnEighthTurn) {
  WheelState w = wheel(1, 80, -20);
  for (int i = 0; i < 200; i++) roost_emit_wheel(&w, 1, 1, 0.3926991f);
  EXPECT_LE(widest_spread(), 0.3926991f + 1e-4f);
  // The lower bound shows that the spread really opens up towards the pi/8 limit instead of
  // staying narrow.
  EXPECT_GT(widest_spread(), 0.3f);
}

// A table whose slow and fast speeds are equal must not divide by zero.
TEST_F(Roost, EqualSpeedBoundsGiveFiniteParticles) {
  emitter_->slow_speed = emitter_->fast_speed = 20;
  // At radius 1 the rim speed equals the spin, so these lie below, at and above the shared bound
  // of 20.
  for (float spin : {0.0f, 20.0f, 80.0f}) {
    particles_reset();
    WheelState w = wheel(1, spin, -20);
    for (int i = 0; i < 20; i++) roost_emit_wheel(&w, 1, 1, 6.2831855f);
    // Without particles the finite checks below would pass without testing anything.
    ASSERT_EQ(active(), 20);
    for (Particle *p = particles_active; p; p = p->next) {
      for (int c = 0; c < 3; c++) {
        ASSERT_TRUE(std::isfinite(p->position[c])) << spin;
        ASSERT_TRUE(std::isfinite(p->velocity[c])) << spin;
      }
    }
  }
}

TEST_F(Roost, SplashGoesUpAtFortyFiveDegreesToEitherSide) {
  emitter_->kind = 2;
  emitter_->count = 2;
  WheelState w = wheel(0, 0, 0);
  // Set after wheel(), which overwrites the linear velocity.
  dBodySetLinearVel(body_, 0, 0, -10);
  roost_emit_wheel(&w, 1, 2, 6.2831855f);
  ASSERT_EQ(active(), 2);
  for (Particle *p = particles_active; p; p = p->next) {
    EXPECT_GE(p->velocity[1], 0);
    // A speed of 10 thrown at 45 degrees has an upward part of at most 7.07.
    EXPECT_LE(p->velocity[1], 10 * 0.70710677f + 1e-3f);
  }
}

TEST_F(Roost, AParticleRisingThroughTheGroundLivesUntilItFalls) {
  float position[3] = {100, 99, 100};  // a foot under the surface
  float velocity[3] = {0, 16, 0};
  ASSERT_EQ(particle_spawn(position, velocity, emitter_), 1);
  // Looked up while the particle is active, because the list is empty by the time the final checks
  // read this billboard.
  Billboard *b = &vorl_array_items<Billboard>(&track_billboards)[particles_active->billboard];
  EXPECT_EQ(b->texture, 9);
  EXPECT_FLOAT_EQ(b->width, 0.5f);
  particles_step();
  EXPECT_EQ(active(), 1);
  EXPECT_EQ(b->a, 100);
  int steps = 1;
  // The limit of 1000 ends the loop if the particle never dies, and the next check then fails.
  while (active() && steps < 1000) {
    particles_step();
    steps++;
  }
  EXPECT_EQ(active(), 0);
  EXPECT_GT(steps, 64);  // a quarter second up, then back down to the ground
  // A dead particle leaves its billboard blank, with no texture and zero alpha.
  EXPECT_EQ(b->texture, 0);
  EXPECT_EQ(b->a, 0);
}

TEST_F(Roost, AnEmptyPoolDropsParticles) {
  float position[3] = {100, 120, 100}, velocity[3] = {0, 0, 0};
  // No step runs in between, so nothing is freed and each spawn uses up one slot.
  for (int i = 0; i < PARTICLE_POOL_SIZE; i++) ASSERT_EQ(particle_spawn(position, velocity, emitter_), 1);
  EXPECT_EQ(particle_spawn(position, velocity, emitter_), 0);
}

}  // namespace
