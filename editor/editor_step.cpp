#include "editor/editor.h"
#include "editor/editor_control.h"

namespace {

// Brushes and tile painting every quarter second from the press step, Snap
// twice as often; the drags follow the pointer every step.
enum { BRUSH_PERIOD = 32, SNAP_PERIOD = 16, EVERY_STEP = 0 };

void held_action(void) {
  EditorState *e = &editor_state;
  if (e->mode < 0 || e->mode >= EDITOR_MODE_COUNT) return;
  const EditorHeldAction &held = editor_held_actions[e->mode];
  if (held.period == EVERY_STEP) {
    held.action();
    return;
  }
  if (e->tick % held.period == 0) held.action();
  e->tick++;
}

}  // namespace

EditorHeldAction editor_held_actions[EDITOR_MODE_COUNT] = {
    {editor_brush_apply, BRUSH_PERIOD},       // Raise
    {editor_brush_apply, BRUSH_PERIOD},       // Lower
    {editor_brush_apply, BRUSH_PERIOD},       // Smooth
    {editor_brush_apply, BRUSH_PERIOD},       // Smudge
    {editor_snap_apply, SNAP_PERIOD},         // Snap
    {editor_brush_apply, BRUSH_PERIOD},       // Gradient Linear Paint
    {editor_brush_apply, BRUSH_PERIOD},       // Gradient Linear Add
    {editor_brush_apply, BRUSH_PERIOD},       // Gradient Radial Paint
    {editor_brush_apply, BRUSH_PERIOD},       // Gradient Radial Add
    {editor_gradient_drag, EVERY_STEP},       // Gradient Placement
    {editor_profile_point_drag, EVERY_STEP},  // Gradient Edit
    {editor_gate_drag, EVERY_STEP},           // Timing Gate
    {editor_billboard_trail, EVERY_STEP},     // Billboards
    {editor_statue_drag, EVERY_STEP},         // Statues
    {editor_tile_paint, BRUSH_PERIOD},        // Tilemap Edit
    {editor_decal_drag, EVERY_STEP},          // Decals
};

void editor_step(void) {
  EditorState *e = &editor_state;
  if (!e->terrain) return;
  editor_refresh_hover();
  if (e->right_held) {
    // The map follows the pointer: the world point under it stays put.
    float k = editor_units_per_pixel();
    e->view_centre_x += (e->pan_last_x - (float)pointer_x) * k;
    e->view_centre_z += (e->pan_last_y - (float)pointer_y) * k;
    e->pan_last_x = (float)pointer_x;
    e->pan_last_y = (float)pointer_y;
  }
  if (e->button == 1) held_action();
  if ((e->button & EDITOR_BUTTON_WIDGET) && hovered_widget == e->button - EDITOR_BUTTON_WIDGET) {
    editor_widget_action(EDITOR_DRAG_CODE);
  }
}
