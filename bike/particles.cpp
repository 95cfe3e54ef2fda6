/*
 * Moves dirt particles through a fixed pool threaded into two linked lists, free and active.
 * particle_spawn takes the head of the free list, and particles_step moves, fades and finally
 * returns nodes to it. particles_reset must run before the first spawn, because the free list
 * starts out empty.
 */
#include "bike/particles.h"

#include "bike/physics_world.h"
#include "terrain/terrain.h"
#include "track/track.h"

Particle particle_pool[PARTICLE_POOL_SIZE];
Particle *particles_active = nullptr;
Particle *particles_free = nullptr;

namespace {

const float kDt = (float)SIM_DT;

Billboard *billboard_of(const Particle *p) {
  // A node without a valid billboard still moves, just unseen.
  if (p->billboard < 0 || p->billboard >= track_billboards.count) return nullptr;
  return &vorl_array_items<Billboard>(&track_billboards)[p->billboard];
}

// Summed as int and then clamped: 250 + 10 gives 255 instead of wrapping to 4.
uint8_t faded(uint8_t value, int8_t fade) {
  int v = value + fade;
  return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void particles_bind_billboard(int node, int billboard) {
  if (node >= 0 && node < PARTICLE_POOL_SIZE) particle_pool[node].billboard = billboard;
}

void particles_reset(void) {
  particles_active = nullptr;
  particles_free = nullptr;
  // Pushing from the last node down leaves node 0 at the head.
  for (int i = PARTICLE_POOL_SIZE - 1; i >= 0; i--) {
    Particle *p = &particle_pool[i];
    p->next = particles_free;
    particles_free = p;
    if (Billboard *b = billboard_of(p)) b->texture = 0;
  }
}

int particle_spawn(const float position[3], const float velocity[3], const RoostEmitter *emitter) {
  Particle *p = particles_free;
  if (!p) return 0;
  particles_free = p->next;
  // Only the pointer is kept and every step reads through it, so the emitter must outlive the
  // particle.
  p->emitter = emitter;
  for (int i = 0; i < 3; i++) {
    p->position[i] = position[i];
    p->velocity[i] = velocity[i];
  }
  if (Billboard *b = billboard_of(p)) {
    b->x = position[0];
    b->y = position[1];
    b->z = position[2];
    b->width = emitter->size;
    b->texture = emitter->texture;
    b->r = emitter->r;
    b->g = emitter->g;
    b->b = emitter->b;
    b->a = emitter->a;
  }
  p->next = particles_active;
  particles_active = p;
  return 1;
}

void particles_step(void) {
  // link is the pointer that leads to the current node, so unlinking needs no search for the one
  // before. After a removal it stays put and already leads to the next node.
  Particle **link = &particles_active;
  while (Particle *p = *link) {
    const RoostEmitter *e = p->emitter;
    for (int i = 0; i < 3; i++) p->position[i] += p->velocity[i] * kDt;
    for (int i = 0; i < 3; i++) p->velocity[i] -= p->velocity[i] * (kDt * e->drag);
    p->velocity[1] -= 32 * kDt;
    Billboard *b = billboard_of(p);
    if (b) {
      b->x = p->position[0];
      b->y = p->position[1];
      b->z = p->position[2];
      b->width += kDt * e->grow;
      b->r = faded(b->r, e->fade_r);
      b->g = faded(b->g, e->fade_g);
      b->b = faded(b->b, e->fade_b);
      b->a = faded(b->a, e->fade_a);
    }
    // Only falling particles land, so one thrown up from slightly below the surface survives.
    // Without a terrain none are removed.
    if (p->velocity[1] < 0 && terrain && terrain->heights &&
        p->position[1] < terrain_height_at(terrain, p->position[0], p->position[2])) {
      if (b) b->texture = 0;
      *link = p->next;
      p->next = particles_free;
      particles_free = p;
      continue;
    }
    link = &p->next;
  }
}
