#include "render/terrain_pass.h"

#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_textures.h"
#include "track/track.h"

// Only a loaded track has terrain to draw.
void render_terrain_textures(void) {
  if (track_dir) terrain_update_textures(terrain);
}

void render_terrain(void) {
  if (track_dir) terrain_draw(terrain);
}
