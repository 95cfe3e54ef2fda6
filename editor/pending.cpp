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

// -- heights
float editor_reference_height_coarse(const Terrain *, int, int, int) { return 0; }
float editor_reference_height_at(const Terrain *, int, float, float) { return 0; }
int editor_gradient_is_flat(const Gradient *) { return 1; }
float editor_gradient_point_slope(int) { return 0; }
float editor_gradient_segment_value(int, float) { return 0; }
float editor_gradient_profile_value(float) { return 0; }
float editor_gradient_linear_value(float, float) { return 0; }
float editor_gradient_radial_value(float, float) { return 0; }
void editor_gradient_new(void) {}
void editor_gradient_flatten(void) {}
void editor_gradient_copy(void) {}
void editor_gradient_set_from_terrain(void) {}
void editor_gradient_set_segment_type(int) {}
void editor_gradient_pick_point(void) {}
void editor_gradient_placement_press(void) {}
void editor_gradient_drag(void) {}
void editor_gradient_release(void) {}
void editor_profile_point_drag(void) {}
void editor_gradients_free(void) {}
void editor_brush_apply(void) {}
void editor_snap_apply(void) {}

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
