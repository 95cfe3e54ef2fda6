// Collision shapes: lists of spheres carried by a body, loaded from ".shp"
// files and cached by name. Bodies pose private copies so one cached shape
// serves any number of bodies at once.
#pragma once

struct ShapeSphere {
  float centre[3];
  float radius;
  float friction;
  float stiffness;  // spring constant, force per foot
  float damping;    // force per foot per second
};

struct CollisionShape {
  const char *name;  // inside the same block
  int sphere_count;
  ShapeSphere *spheres;          // inside the same block
  const CollisionShape *master;  // the cached shape of a private copy
  float bounding_radius;
  // The pose the centres were last written for: the pair and object tests
  // pose the same part many times over without its body moving.
  int posed;
  float posed_pos[3], posed_rot[9];
};

// Larger counts are refused as malformed: no shape of the game comes near it.
enum { SHAPE_MAX_SPHERES = 65536 };

// The cached shape of that exact name, loading it on first use; NULL when
// the file is missing or malformed (a malformed one is reported).
const CollisionShape *shape_load(const char *name);
// A private copy for one body, freed with free(); NULL when the load fails.
CollisionShape *shape_instance_new(const char *name);
const char *shape_name(const CollisionShape *shape);
float shape_bounding_radius(const CollisionShape *shape);

// Writes world centres into a private copy from its master's centres;
// rot is row-major with the body axes as columns.
void shape_pose(CollisionShape *shape, const float pos[3], const float rot[9]);

// Forgets every cached shape; tests only.
void shape_cache_reset_for_tests(void);
