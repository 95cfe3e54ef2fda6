// The one terrain of the loaded track: the height field with its ground types,
// baked light, decals and the render state kept between frames; its files;
// and the geometric queries physics, cameras, objects and particles rely on.
// Units are feet; x and z are horizontal, y is up; vertex (i, j) stands at
// (i * cell_size, heights[j * N + i], j * cell_size).
#pragma once

#include <cstdint>

#include "platform/vorl_array.h"

enum {
  TERRAIN_MAX_GROUND_TYPES = 256,
  TERRAIN_CURVE_POINTS = 8,
  TERRAIN_ROOST_SLOTS = 4,
  TERRAIN_EROSION_PARAMETERS = 8,
  TERRAIN_NEAR_LEVELS = 6,
  TERRAIN_NEAR_WINDOW = 4,
  TERRAIN_DECAL_GRID = 8,
  TERRAIN_SCRATCH_BYTES = 4 << 20,
  // Sides of 2^6 .. 2^12 tiles: the level-6 texture grid needs at least 64,
  // and 4097 x 4097 vertices is far beyond any track anyone has built.
  TERRAIN_MIN_LEVELS = 6,
  TERRAIN_MAX_LEVELS = 12,
  TERRAIN_NO_CAMERA_CELL = -1000000,
  TERRAIN_VIEW_PLANES = 4,
};

// Erosion parameters of a ground type, in this order.
enum {
  EROSION_DEPTH,
  EROSION_LOWER,
  EROSION_UPPER,
  EROSION_DISPLACEMENT,
  EROSION_RADIUS,
  EROSION_MAX_SLOPE,
  EROSION_OFF_SPEED,
  EROSION_ON_SPEED,
};

// One kind of dirt thrown by a wheel on a ground type.
struct RoostEmitter {
  int kind;  // 0 none, 1 roost, 2 splash
  int texture;
  float count;
  float dig;
  float slip_threshold;
  float slow_angle;
  float fast_angle;
  float slow_speed;
  float fast_speed;
  float size;
  float grow;
  float drag;
  float vscale;
  float randomize;
  uint8_t r, g, b, a;
  int8_t fade_r, fade_g, fade_b, fade_a;  // change per simulation step
};

struct RollResist {
  float a;
  float b;
};

struct Decal {
  uint8_t *pixels;  // software method; held by the image cache
  int width;
  int height;
  int texture;
  int normal_texture;
  int specular_texture;
  float x;
  float z;
  float angle;
  float size;
  float aspect;
  float sin_angle;
  float cos_angle;
};

struct Terrain {
  float *heights;  // N * N, rows along z
  float *lod_error;
  float *lod_error_next;
  int *low_detail_textures;
  uint8_t *shading;           // N * N * 3, half intensity
  uint8_t *normal_map;        // N * N * 3, terrain shaders only
  uint8_t *shadows;           // N * N, 0 lit .. 255 shadowed
  uint8_t *tilemap;           // T * T ground types, rows along z
  uint8_t *lod_active;        // one bit per level-of-detail node
  uint8_t *low_detail_dirty;  // one bit per low-detail piece
  int *far_texture_stamps;
  GrowableArray decals;                                               // of Decal; no storage without a decals file
  GrowableArray decal_grid[TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID];  // of int
  GrowableArray decal_query[2];
  int near_textures[TERRAIN_NEAR_LEVELS][TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  int near_normal_textures[TERRAIN_NEAR_LEVELS][TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  int near_specular_textures[TERRAIN_NEAR_LEVELS][TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  int *far_textures;  // one block, also holding the normal and specular ids
  int *far_normal_textures;
  int *far_specular_textures;
  int near_valid[TERRAIN_NEAR_LEVELS][TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  int near_stamps[TERRAIN_NEAR_LEVELS][TERRAIN_NEAR_WINDOW][TERRAIN_NEAR_WINDOW];
  int tile_texture_size;
  int render_method;  // 1 sub-image upload, 2 frame-buffer copy, 3 framebuffer objects
  unsigned int framebuffer;
  int use_shaders;
  float extent;
  float cell_size;
  float tile_size;
  float camera_position[3];
  float view_direction[3];
  // The frame's view sides, planes through camera_position by their inward
  // normals (unnormalised): ground wholly outside one of them is not drawn.
  // None outside a frame of the world, where the whole field may show.
  float view_planes[TERRAIN_VIEW_PLANES][3];
  int view_plane_count;
  float lod_tolerance;
  float max_height;
  float min_height;
  float friction_value[TERRAIN_MAX_GROUND_TYPES][TERRAIN_CURVE_POINTS];
  float friction_speed[TERRAIN_MAX_GROUND_TYPES][TERRAIN_CURVE_POINTS];
  RollResist roll_resist[TERRAIN_MAX_GROUND_TYPES][TERRAIN_CURVE_POINTS];
  float roll_speed[TERRAIN_MAX_GROUND_TYPES][TERRAIN_CURVE_POINTS];
  RoostEmitter roost_emitters[TERRAIN_MAX_GROUND_TYPES][TERRAIN_ROOST_SLOTS];
  float erosion[TERRAIN_MAX_GROUND_TYPES][TERRAIN_EROSION_PARAMETERS];
  float low_detail_scale;
  int levels;             // n: 2^n tiles per side
  int vertices_per_side;  // N = 2^(n+1) + 1
  int camera_cell_x;
  int camera_cell_z;
  int tile_textures[TERRAIN_MAX_GROUND_TYPES];
  uint8_t *tile_pixels[TERRAIN_MAX_GROUND_TYPES];
  int tile_width[TERRAIN_MAX_GROUND_TYPES];
  int tile_height[TERRAIN_MAX_GROUND_TYPES];
  int tile_transition[TERRAIN_MAX_GROUND_TYPES];  // A << 16 | B << 8 | corner mask
  int tile_count;
  int fan_vertices_drawn;
  int decals_drawn;
  int view_sign_bits;
  int low_detail_count;  // V
  int deform_count;
  int lod_pass_done;
  int lod_pass_state[8];
  uint8_t scratch[TERRAIN_SCRATCH_BYTES];
  int low_detail_upload_cursor;
  int frame_stamp;
  int modified;
  int locked;
};

// The record of the whole run; loaded and freed in place.
extern Terrain *terrain;

// folder is "@" + the track folder; method the wanted texture method 1..3.
// 1 on success; on failure the record is left unloaded.
int terrain_load(Terrain *terrain, const char *folder, int method);
// Writes the editable terrain files into the loaded track's folder. 1 when
// every file was written.
int terrain_save(Terrain *terrain);
// Frees everything and returns to the unloaded state; safe when unloaded.
void terrain_free(Terrain *terrain);

// Height of the ground at world (x, z); outside the field the border heights
// continue.
float terrain_height_at(const Terrain *terrain, float x, float z);
// Weighted mean ground height around world (x, z): vertices within radius
// count fully, and the weight falls to 0 one cell further out.
float terrain_height_smoothed(const Terrain *terrain, float x, float z, float radius);
// Ground type of the tile under world (x, z), clamped onto the field.
int terrain_ground_type_at(const Terrain *terrain, float x, float z);
// Tyre friction of a ground type for a contact moving at this velocity.
float terrain_friction(const Terrain *terrain, int ground_type, const float velocity[3]);
// Rolling-resistance pair of a ground type at a sliding speed (ft/s).
RollResist terrain_roll_resist(const Terrain *terrain, int ground_type, float speed);

// Per-frame terrain work (error pass slice, one shading piece).
void terrain_idle_update(Terrain *terrain);
// Leaving the editor view: finish the pending work at once.
void terrain_finish_updates(Terrain *terrain);

// folder + "/" + name through the file layer; complains on the console when
// asked to and the open fails.
struct FileStream;
FileStream *terrain_open_file(const char *folder, const char *name, const char *mode, int complain);

// The unloaded state, as after program start; tests only.
void terrain_reset_for_tests(void);
