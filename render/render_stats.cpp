/*
 * Owns two of the drawing counters and gathers them, with the terrain's, model's and shader's own,
 * into one RenderStats on request.
 */
#include "render/render_stats.h"

#include "gfx/model.h"
#include "gfx/shaders.h"
#include "terrain/terrain.h"

int billboards_drawn = 0;
int texture_switch_count = 0;

void render_stats_read(RenderStats *stats) {
  *stats = RenderStats{};
  // With no terrain the ground and decal counts stay 0.
  if (terrain) {
    stats->ground_polygons = terrain->fan_vertices_drawn;
    stats->decals = terrain->decals_drawn;
  }
  stats->model_polygons = model_triangles_drawn;
  stats->billboards = billboards_drawn;
  stats->texture_changes = texture_switch_count;
  stats->shader_changes = shader_switch_count;
}
