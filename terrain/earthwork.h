// Moving dirt on the height field: the one way a worked vertex is written,
// and dirt sliding downhill until it comes to rest.
#pragma once

struct Terrain;

// Vertex (x, z) set to `height` when it lies on the field and the terrain is
// not locked (online, every rider must see the same ground); the terrain is
// then modified and its height extremes follow.
void terrain_set_vertex_height(Terrain *terrain, int x, int z, float height);
// Dirt of `amount` feet set down at vertex (x, z) that slides on toward the
// lower neighbour in the sense of `direction` (x and z) while the slope
// ahead is steeper than half a cell per cell, leaving a ramp behind it; with
// skip_first it passes the first vertex untouched. The walk never leaves the
// field: at its edge the rest is set down where the dirt stands.
void terrain_slide(Terrain *terrain, int x, int z, const float direction[3], float amount, int skip_first);
