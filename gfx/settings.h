// The graphics settings the engine's loaders read. The settings layer and
// the command line write them; the defaults are those of a headless run.
#pragma once

extern int texture_reduce_levels;
extern int texture_compress_mode;
extern int gl_has_fbo;
extern int gl_has_generate_mipmap;
extern float ground_lod_tolerance;
extern int ground_texture_size;  // 32 .. 1024
extern int ground_texture_min_level;
extern int ground_mipmaps_enabled;
extern int terrain_shaders_wanted;
extern int fbo_supported;

// What the model drawing reads: begin/end in place of vertex arrays
// ("--novertexarrays"), the reflection pass, and the choice of detail
// variant by distance.
extern int draw_immediate;
extern int reflections_enabled;
extern float model_lod_scale;
extern float model_lod_bias;
