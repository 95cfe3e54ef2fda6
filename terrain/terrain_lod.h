// The terrain's level of detail: a quadtree over the height field whose
// nodes carry squared activation radii, computed by a resumable pass; the
// per-frame selection of nodes by camera distance; and the drawing of the
// selection as crack-free triangle fans, farthest first.
#pragma once

#include <cstddef>

struct Terrain;

// Continues the error pass for about budget units of work; 1 when the errors
// are complete for the current deform_count.
int terrain_compute_lod_errors(Terrain *terrain, int budget);

// Index of quadtree node (level, x, z): level L holds 2^L x 2^L nodes after
// the (4^L - 1) / 3 of the coarser levels.
size_t terrain_node_index(int level, int x, int z);
int terrain_node_selected(const Terrain *terrain, int level, int x, int z);

// Origin, in textures, of the 4 x 4 window of near-texture level t (0..5)
// around camera cell c, kept on the terrain.
int terrain_window_origin(const Terrain *terrain, int texture_level, int cell);

// The frame's selection (camera cells, view signs, lod_active), without GL.
void terrain_select_frame(Terrain *terrain);

// One fan of the frame, in terrain_fan_buffers: the centre and count - 1 ring
// vertices, with the composited texture level the node is drawn with.
struct TerrainFanBuffers {
  float positions[10][3];
  float texcoords[10][2];
};
extern TerrainFanBuffers terrain_fan_buffers;
typedef void (*TerrainFanSink)(Terrain *terrain, int level, int x, int z, int texture_level, int count, void *context);
// Walks the selection farthest first, culling nodes behind the eye and those
// outside the view planes, and hands every fan to sink; fan_vertices_drawn
// counts the ring vertices.
void terrain_walk_fans(Terrain *terrain, TerrainFanSink sink, void *context);

// Draws the frame's terrain; camera_position and view_direction set and the
// frame's textures updated. Leaves texturing, blending and shaders off.
void terrain_draw(Terrain *terrain);

// Diagnostic: logs "Found a crack!" once when an unselected node borders a
// selected finer one.
void terrain_check_cracks(Terrain *terrain, int level, int x, int z);
