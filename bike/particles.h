// The pool of dirt particles: 2000 nodes, each carrying one billboard of the
// track for its whole life, moved every step until they fall below ground.
#pragma once

struct RoostEmitter;

enum { PARTICLE_POOL_SIZE = 2000 };

struct Particle {
  float position[3];
  float velocity[3];
  int billboard;  // index into track_billboards
  const RoostEmitter *emitter;
  Particle *next;
};

extern Particle particle_pool[PARTICLE_POOL_SIZE];
extern Particle *particles_active;
extern Particle *particles_free;

// Node i takes billboard i; the track load creates those billboards first.
void particles_bind_billboard(int node, int billboard);
// Session start: every node free in pool order, every billboard hidden.
void particles_reset(void);
// 1, or 0 when the pool is empty.
int particle_spawn(const float position[3], const float velocity[3], const RoostEmitter *emitter);
void particles_step(void);
