// Bodies of the editor operations not yet built: each does nothing, so the
// editor view stays inert where its tool is missing.
#include "editor/editor.h"

// -- control
void editor_init(void *, Terrain *) {}
void editor_free(void) {}
int editor_key(int, int) { return 0; }
void editor_step(void) {}
void editor_widget_action(int) {}
void editor_take_snapshot(void) {}
void editor_undo(void) {}

// -- objects
void editor_tilemap_set_corners(Terrain *, int, int, int, int) {}
void editor_tile_paint(void) {}
void editor_gate_press(void) {}
void editor_gate_drag(void) {}
void editor_switch_points(int) {}
void editor_billboard_press(void) {}
void editor_billboard_trail(void) {}
void editor_billboard_delete_at_mouse(void) {}
void editor_billboard_set_height(float) {}
void editor_statue_pick(void) {}
void editor_statue_drag(void) {}
void editor_statue_delete_at_mouse(void) {}
void editor_statue_duplicate_at_mouse(void) {}
void editor_statues_interpolate(void) {}
void editor_decal_pick(void) {}
void editor_decal_drag(void) {}
void editor_decal_add(int) {}
void editor_decals_delete_near_mouse(float) {}

// -- files and view
int editor_save(void) { return 0; }
int editor_save_edinfo(void) { return 0; }
void editor_read_edinfo(void) {}
int editor_export_pov(void) { return 0; }
void editor_pov_write_identifier(FileStream *, const char *) {}
void editor_draw(void) {}
