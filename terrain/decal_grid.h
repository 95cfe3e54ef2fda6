// The 8 x 8 grid over the field that lists, per cell, the decals whose
// bounding box touches it, so composition only looks at nearby decals.
#pragma once

struct GrowableArray;
struct Terrain;

// Both stamp the textures under the decal, which then change.
void terrain_decal_grid_add(Terrain *terrain, int decal_index);
void terrain_decal_grid_remove(Terrain *terrain, int decal_index);
// Lists every decal again, in order, keeping the lists' storage.
void terrain_decal_grid_rebuild(Terrain *terrain);
// Sorted indexes, without repeats, of the decals listed in the cells a world
// rectangle touches; valid until the next query.
const GrowableArray *terrain_decal_grid_query(Terrain *terrain, float x0, float z0, float x1, float z1);
// Stamps every built texture under the decal as out of date.
void terrain_stamp_decal_area(Terrain *terrain, int decal_index);
