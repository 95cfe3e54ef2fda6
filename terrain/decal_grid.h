// The 8 x 8 grid over the field that lists, per cell, the decals whose
// bounding box touches it, so composition only looks at nearby decals.
#pragma once

struct Terrain;

void terrain_decal_grid_add(Terrain *terrain, int decal_index);
