#include "render/terrain_pass.h"

// The terrain library offers no drawing in this build: the world is drawn
// over the sky without ground.
void render_terrain_textures(void) {}
void render_terrain(void) {}
