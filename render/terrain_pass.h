// The terrain's part of the frame: its per-frame texture work and its
// drawing, with the camera already stored in the terrain and, within a
// frame, the ground outside the view volume left out.
#pragma once

void render_terrain_textures(void);
void render_terrain(void);
