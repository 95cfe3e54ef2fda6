/*
 * Gives the graphics settings their storage and starting values, all constant initializers, so
 * they are in place before any global object's constructor runs.
 */
#include "gfx/settings.h"

int texture_reduce_levels = 0;
float ground_lod_tolerance = 0.125f;
int ground_texture_min_level = 0;

int texture_compress_mode = 1;
int gl_has_fbo = 0;
int gl_has_generate_mipmap = 0;
int ground_texture_size = 256;
int ground_mipmaps_enabled = 1;
int terrain_shaders_wanted = 0;
int fbo_supported = 0;

int draw_immediate = 0;
int reflections_enabled = 1;
float model_lod_scale = 1;
float model_lod_bias = 0;
