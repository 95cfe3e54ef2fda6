#include "render/render_stats.h"

#include "terrain/terrain.h"

int billboards_drawn = 0;
int texture_switch_count = 0;

void render_stats_read(RenderStats *stats) {
  *stats = RenderStats{};
  if (terrain) {
    stats->ground_polygons = terrain->fan_vertices_drawn;
    stats->decals = terrain->decals_drawn;
  }
  stats->billboards = billboards_drawn;
  stats->texture_changes = texture_switch_count;
}
