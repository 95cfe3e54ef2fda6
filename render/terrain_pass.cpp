#include "render/terrain_pass.h"

#include <cstring>

#include "render/view_volume.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_textures.h"
#include "track/track.h"

// Only a loaded track has terrain to draw.
void render_terrain_textures(void) {
  if (track_dir) terrain_update_textures(terrain);
}

void render_terrain(void) {
  if (!track_dir) return;
  // The ground outside the frame's view is left out like the models; the
  // planes hold only while the frame draws its ground.
  static_assert(sizeof terrain->view_planes == sizeof render_view_volume.sides);
  if (render_view_volume.active) {
    memcpy(terrain->view_planes, render_view_volume.sides, sizeof terrain->view_planes);
    terrain->view_plane_count = TERRAIN_VIEW_PLANES;
  }
  terrain_draw(terrain);
  terrain->view_plane_count = 0;
}
