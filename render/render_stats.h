// What the world renderer counted while drawing the last frame, for the
// render statistics overlay.
#pragma once

// Counted by the billboard and statue passes; 0 at the start of each frame.
extern int billboards_drawn;
extern int texture_switch_count;

struct RenderStats {
  int ground_polygons;
  int model_polygons;
  int billboards;
  int decals;
  int texture_changes;
  int shader_changes;
};

// The counts of the frame drawn last: the terrain's fans and decals, the
// model triangles, the billboards, and the texture and program switches.
void render_stats_read(RenderStats *stats);
