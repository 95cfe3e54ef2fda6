// The 3-D picture of one frame: sky, terrain, bikes, statues, the fence
// along the field's edge, billboards, faded bikes, debug lines and lens
// flares, in that order, and the 2-D frames drawn without a world.
#pragma once

struct Statue;

// Draws the world seen from eye with the camera rotation (row-major, columns
// right, up, back); viewed_slot is the bike seen from its rider's eyes, -1
// for none.
void render_world(const float eye[3], const float rotation[9], float fov, int viewed_slot);

// The modelview the rotation gives (its transpose) as OpenGL's 4 x 4.
void render_view_matrix(const float rotation[9], float out[16]);

// Light 0 as the sun of the track's lighting, with its ambient terms; the
// editor's top view lights its statues the same way.
void render_set_track_light(void);

void render_draw_statues(const float eye[3]);
// pass 0 lit, 1 reflection.
void render_draw_statue(Statue *statue, const float eye[3], int pass);

void render_draw_textured_quad(int texture, float x0, float y0, float x1, float y1);
// The title picture over black, and the message when there is one.
void render_loading_screen(const char *message);
