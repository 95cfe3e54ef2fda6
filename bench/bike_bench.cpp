// One simulation step of 40 bikes riding, split into our collision pass (and
// its wheel ground search), the world step and the bikes' own physics, and
// the world step's floor; and the collision pass of 40 bikes pressed
// against the field's wall.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bike/bike.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "terrain/terrain.h"

namespace {

struct Field {
  Terrain *t;
  std::vector<RiderRecord *> bikes;

  // along_wall: every bike stands nose to the field's low-x wall.
  explicit Field(bool along_wall = false) {
    physics_world_create();
    t = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
    t->levels = 6;
    int n = 129;
    t->vertices_per_side = n;
    t->cell_size = 6;
    t->extent = (float)(n - 1) * t->cell_size;
    t->heights = static_cast<float *>(malloc(sizeof(float) * n * n));
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
        t->heights[j * n + i] = 100 + 0.03f * (float)(n - j) + 0.5f * (float)((i * 7 + j * 3) % 5);
    t->tilemap = static_cast<uint8_t *>(calloc(64 * 64, 1));
    t->tile_count = 1;
    t->friction_value[0][0] = 1;
    t->friction_speed[0][0] = 1;
    t->roll_resist[0][0] = {5, 15};
    t->roll_speed[0][0] = 1;
    terrain = t;
    for (int k = 0; k < 40; k++) {
      RiderRecord *b = bike_create("crf450(2013)", k, "1", nullptr, nullptr, nullptr, nullptr);
      bike_reset(b);
      float x = 40 + 16.0f * (float)(k % 10), z = 700 - 20.0f * (float)(k / 10);
      if (along_wall) {
        x = 0.5f, z = 40 + 16.0f * (float)k;
        // Facing the wall: the bike's forward axis is its -z.
        bike_rotate_about_origin(b, 0, 1, 0, (float)(M_PI / 2));
      }
      bike_translate(b, x, terrain_height_at(t, x, z) + 0.5f, z);
      dJointGroupEmpty(contact_group);
      bike_set_auto_dab(b, 1);
      bike_set_auto_shift(b, 1);
      bike_set_clutch(b, 1);
      bike_set_throttle(b, 0.5f);
      bikes.push_back(b);
    }
  }
  ~Field() {
    for (RiderRecord *b : bikes) bike_free(b);
    physics_world_destroy();
    free(t->heights);
    free(t->tilemap);
    free(t);
    terrain = nullptr;
  }
  void collide() {
    for (RiderRecord *b : bikes) bike_collide_terrain(b);
  }
  void world() {
    dWorldStep(physics_world, SIM_DT);
    dJointGroupEmpty(contact_group);
  }
  void physics() {
    for (RiderRecord *b : bikes) bike_physics_step(b, 1);
    sim_tick++;
  }
  void warm_up() {
    for (int i = 0; i < 256; i++) {
      collide();
      world();
      physics();
    }
  }
};

// Our collision pass alone, the world and physics steps between untimed.
void time_collisions(benchmark::State &state, bool along_wall) {
  Field f(along_wall);
  f.warm_up();
  for (auto _ : state) {
    f.collide();
    state.PauseTiming();
    f.world();
    f.physics();
    state.ResumeTiming();
  }
}

void BM_BikeCollisions(benchmark::State &state) { time_collisions(state, false); }
BENCHMARK(BM_BikeCollisions)->Unit(benchmark::kMicrosecond)->Iterations(512);

// Every bike's tyres and parts against the wall as well as the ground.
void BM_BikeCollisionsAtTheWall(benchmark::State &state) { time_collisions(state, true); }
BENCHMARK(BM_BikeCollisionsAtTheWall)->Unit(benchmark::kMicrosecond)->Iterations(512);

// The ground search of all 80 wheels alone, the largest share of the
// collision pass while the field rides apart.
void BM_WheelGroundSearch(benchmark::State &state) {
  Field f;
  f.warm_up();
  WheelGroundHit hits[2];
  for (auto _ : state) {
    for (RiderRecord *b : f.bikes) {
      bike_find_wheel_ground(b, hits);
      benchmark::DoNotOptimize(hits);
    }
  }
}
BENCHMARK(BM_WheelGroundSearch)->Unit(benchmark::kMicrosecond)->Iterations(2048);

void BM_WorldStep(benchmark::State &state) {
  Field f;
  f.warm_up();
  for (auto _ : state) {
    state.PauseTiming();
    f.collide();
    state.ResumeTiming();
    f.world();
    state.PauseTiming();
    f.physics();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond)->Iterations(512);

void BM_BikePhysicsStep(benchmark::State &state) {
  Field f;
  f.warm_up();
  for (auto _ : state) {
    state.PauseTiming();
    f.collide();
    f.world();
    state.ResumeTiming();
    f.physics();
  }
}
BENCHMARK(BM_BikePhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(512);

// The floor under any race step: the world step alone for 40 bikes ridden
// apart, each wheel with its one ground contact and no other.
void BM_WorldStepFloor(benchmark::State &state) {
  Field f;
  f.warm_up();
  for (auto _ : state) {
    state.PauseTiming();
    for (RiderRecord *b : f.bikes) {
      collide_wheel_ground(f.t, &b->front, 1);
      collide_wheel_ground(f.t, &b->rear, 1);
    }
    state.ResumeTiming();
    f.world();
    state.PauseTiming();
    f.physics();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorldStepFloor)->Unit(benchmark::kMicrosecond)->Iterations(2048);

}  // namespace
