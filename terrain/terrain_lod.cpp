#include "terrain/terrain_lod.h"

#include "terrain/terrain.h"

int terrain_compute_lod_errors(Terrain *terrain, int budget) {
  (void)budget;
  // Until the level-of-detail drawing exists nothing reads the errors: every
  // node keeps error 0 and the pass is complete for the current heights.
  terrain->lod_pass_done = terrain->deform_count;
  return 1;
}
