// Every collision of the game is found here and turned into contact joints
// or forces: spheres and shapes against each other, tyres and shapes against
// the terrain, and the bike-level passes of the race step. All contact
// joints go into contact_group and live for one world step.
#pragma once

#include <ode/ode.h>

#include "bike/collision_shape.h"
#include "bike/rider_record.h"

struct Terrain;
struct BikeReach;

// Bike part bits.
enum {
  PART_FRAME = 1,
  PART_FRONT_WHEEL = 2,
  PART_REAR_WHEEL = 4,
  PART_FORK_UPPER = 8,
  PART_FORK_LOWER = 16,
  PART_SWINGARM = 32,
  PART_RIDER = 64,
};

// Sphere pair modes.
enum { COLLIDE_TEST_ONLY = -1, COLLIDE_JOINT = 0, COLLIDE_PENALTY = 1 };

// Contact softness of a spring k and damper c over one step.
void contact_softness(float k, float c, dReal *erp, dReal *cfm);
// A body's pose as floats: position and row-major rotation (axes as columns).
void body_pose_floats(dBodyID body, float pos[3], float rot[9]);

int collide_sphere_pair(const ShapeSphere *a, dBodyID body_a, const ShapeSphere *b, dBodyID body_b, int mode,
                        ContactRecord *out);
int collide_shape_shape(CollisionShape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9],
                        CollisionShape *b, dBodyID body_b, const float pos_b[3], const float rot_b[9], int mode);
int collide_shape_wheel(CollisionShape *shape, dBodyID body, const float pos[3], const float rot[9], WheelState *wheel,
                        int mode);
int collide_shape_terrain(CollisionShape *shape, dBodyID body, const float pos[3], const float rot[9],
                          const Terrain *terrain);
int collide_sphere_terrain(const Terrain *terrain, const float centre[3], float radius, float point[3], float normal[3],
                           float *depth);
int collide_sphere_contact(const Terrain *terrain, const float centre[3], float radius, float mu, dBodyID body);
int collide_sphere_contact_fdir(const Terrain *terrain, const float centre[3], float radius, float mu, float mu2,
                                const float direction[3], dBodyID body);

int collide_wheel_terrain_first(const Terrain *terrain, const WheelState *wheel, float point[3], float normal[3],
                                float *depth);
int collide_wheel_terrain_deepest(const Terrain *terrain, const WheelState *wheel, float point[3], float normal[3],
                                  float *depth);
// Tyre spring and damper at a depth: soft when shallow, k 25000 and c 2500
// from one tube radius down.
void collide_tyre_softness(float depth, float tube_radius, float *k, float *c);
// First friction direction of a tyre contact (unit); 0 when there is none
// (a wheel lying flat on the ground).
int collide_tyre_friction_direction(const float normal[3], const float velocity[3], const float axle[3], float out[3]);
int collide_wheel_ground(const Terrain *terrain, WheelState *wheel, float friction_scale);
// collide_wheel_ground in two halves: the search for the deepest tyre point
// and all that is measured from it, which reads only the wheel's body and the
// terrain (so a field's wheels can be searched side by side), and the
// contact, force and record made from it.
struct WheelGroundHit {
  int hit;
  float point[3], normal[3], depth;
  float velocity[3];  // of the wheel at the point
  int mode;
  float mu, k, damping, fdir[3];
  int rolls;      // the rolling resistance came out finite
  float roll[3];  // its force
};
void collide_wheel_ground_find(const Terrain *terrain, const WheelState *wheel, float friction_scale,
                               WheelGroundHit *out);
int collide_wheel_ground_found(WheelState *wheel, const WheelGroundHit *found);

// Against the global terrain.
int bike_collide_terrain(RiderRecord *bike);
// Both wheels' ground searches (front, rear).
void bike_find_wheel_ground(const RiderRecord *bike, WheelGroundHit out[2]);
// The ground contact of one sphere of a bike's shaped part, found without
// making its joint.
struct PartGroundHit {
  float point[3], normal[3], depth, friction;
  int part;  // frame, fork upper, fork lower, swingarm, rider
};
enum { BIKE_GROUND_PARTS = 5, BIKE_GROUND_HITS = 32 };
// What bike_collide_terrain searches for before it makes a joint: it reads
// only the bike's own bodies and shapes and the terrain, so a field's bikes
// can be searched side by side. The parts' hits come in the order their
// contacts are made; a search that filled them stopped at next_part and
// next_sphere, and the contacts go on from there.
struct BikeGround {
  WheelGroundHit wheels[2];
  int hit_count;
  int next_part, next_sphere;
  PartGroundHit hits[BIKE_GROUND_HITS];
};
void bike_find_ground(const RiderRecord *bike, BikeGround *out);
// bike_collide_terrain's contacts from a search made since its bodies last
// moved; the search is used up.
int bike_collide_terrain_found(RiderRecord *bike, BikeGround *ground);
int bike_collide_skip(RiderRecord *bike);
int bike_collide_parts_with_shape(RiderRecord *bike, CollisionShape *shape, dBodyID body, const float pos[3],
                                  const float rot[9], int mode, int soft);
// A shape at pos against every part of a bike whose reach was taken since
// its bodies last moved.
int bike_collide_object(RiderRecord *bike, BikeReach *reach, CollisionShape *shape, dBodyID body, const float pos[3],
                        const float rot[9]);
int bike_collide_bikes(RiderRecord *a, RiderRecord *b, int soft);
// The bike this one has stayed in contact with on every step for longer
// than a crash lasts, when that bike says the same of it; NULL otherwise.
RiderRecord *bike_interlocked_with(const RiderRecord *rider);

// The bodies of a bike's parts posed as floats, for the many part tests of
// one pass: nothing moves a body during them.
struct BikePartPoses {
  float pos[BIKE_BODY_COUNT][3];
  float rot[BIKE_BODY_COUNT][9];
};

// A sphere round a bike holding every part a pair test could touch, and the
// parts' poses, made by the first test that comes within reach.
struct BikeReach {
  double centre[3];
  float radius;
  int posed = 0;
  BikePartPoses poses = {};
};
void bike_reach(const RiderRecord *bike, BikeReach *out);
// 1 when no part of the bike can touch the shape at pos, so that
// bike_collide_object would find nothing there.
int bike_shape_out_of_reach(const BikeReach *reach, const CollisionShape *shape, const float pos[3]);
// bike_collide_bikes with both reaches taken beforehand, so a pass over many
// pairs measures each bike once; no body may have moved since.
int bike_collide_bikes_reached(RiderRecord *a, BikeReach *reach_a, RiderRecord *b, BikeReach *reach_b, int soft);
// Two bikes of a field, by index, first < second.
struct BikePair {
  short first, second;
};
// The pairs of a field's reaches that could meet, ordered as a loop over the
// first bike and then the second would meet them: every pair that
// bike_collide_bikes_reached does not turn away at once is among them. The
// rest lie apart along x or z, which a sweep over the field sorted along the
// axis it spreads farther on finds without measuring every pair. pairs has room for count (count - 1) / 2;
// returns how many were written.
int bike_pairs_in_reach(const BikeReach *const *reach, int count, BikePair *pairs);
