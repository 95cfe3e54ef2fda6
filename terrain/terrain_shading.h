// The terrain's baked light (sun, shadow map, ambient) per vertex, the stale
// texture bookkeeping after heights change, smooth deformation and the
// surface normal under a point.
#pragma once

struct Terrain;

// Unit normal of vertex (x, z) from its eight neighbours.
void terrain_vertex_normal(const Terrain *terrain, int x, int z, float out[3]);
// Rebakes the light of a vertex rectangle (inclusive, clamped onto the field).
void terrain_recompute_shading(Terrain *terrain, int x0, int z0, int x1, int z1);
// Marks the textures over a vertex rectangle as stale.
void terrain_mark_region_dirty(Terrain *terrain, int x0, int z0, int x1, int z1);
// Re-uploads at most max stale low-detail pieces (0: all of them).
void terrain_upload_dirty_shading(Terrain *terrain, int max);
// Raises (or lowers, for a negative amount) the heights around world (x, z)
// with a smooth fall-off to 0 at radius.
void terrain_deform(Terrain *terrain, float x, float z, float radius, float amount);
// Upward normal, not normalised, of the triangle under world (x, z).
void terrain_surface_normal(const Terrain *terrain, float x, float z, float out[3]);
