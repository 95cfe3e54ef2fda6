/*
 * Holds the editor's shared state and the panel's widgets with their starting values, and converts
 * between window pixels and world units. The panel draws these widgets and fills in their
 * rectangles, the hit test finds them through editor_widget_rects, and the tools read their
 * values. The conversions all derive from the zoom slider, the window height and the terrain's
 * extent, so they may be called only while editor_state has a terrain.
 */
#include <cmath>

#include "editor/editor.h"
#include "terrain/terrain.h"

EditorState editor_state;
int hovered_widget = -1;
// Static because editor_save leaves editor_state.status pointing here, and the panel reads it on
// later frames.
char editor_status_buffer[EDITOR_STATUS_BUFFER];

namespace {

// A choice stores only the index of its option, so the order of these lists matters to the code
// that reads the index.
const char *const submode_options[] = {"Assign", "Raise Only", "Lower Only"};
const char *const segment_options[] = {"Line", "Curve"};
const char *const orientation_options[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char *const no_yes[] = {"No", "Yes"};

// Starts with an empty rectangle, which the panel fills in when it draws the slider.
SliderWidget slider(const char *label, double value, double step, double min, double max) {
  return SliderWidget{label, value, step, min, max, {}, 0, 0};
}

}  // namespace

// In mode order: the index is the mode number, the widget id and the place in editor_held_actions,
// so all of these must change together.
ButtonWidget editor_mode_buttons[EDITOR_MODE_COUNT] = {
    {"Raise", {}},
    {"Lower", {}},
    {"Smooth", {}},
    {"Smudge", {}},
    {"Snap", {}},
    {"Gradient Linear Paint", {}},
    {"Gradient Linear Add", {}},
    {"Gradient Radial Paint", {}},
    {"Gradient Radial Add", {}},
    {"Gradient Placement", {}},
    {"Gradient Edit", {}},
    {"Timing Gate", {}},
    {"Billboards", {}},
    {"Statues", {}},
    {"Tilemap Edit", {}},
    {"Decals", {}},
};
ChoiceWidget editor_submode = {"SubMode", submode_options, 3, 0, {}};
ButtonWidget editor_save_button = {"Save", {}};
// An exponent of two: at 0 the window's height spans the terrain's extent, at 1 half of it, at -3
// eight times as much.
SliderWidget editor_zoom = slider("Zoom", 1, 0.125, -3, 8);
// Also an exponent: -5 to 5 stands for 1/32 to 32.
SliderWidget editor_strength = slider("Strength", 3, 0.25, -5, 5);
// A fraction of the radius, which places the inner brush circle; at 0 that circle is not drawn.
SliderWidget editor_focus = slider("Focus", 0.5, 0.03125, 0, 1);
// In window pixels, so the brush keeps its size on screen at any zoom.
SliderWidget editor_radius = slider("Radius", 64, 1, 1, 128);
SliderWidget editor_billboard_spacing = slider("Spacing", 1, 0.25, 0.25, 1000);
SliderWidget editor_height = slider("Height", 0, 0.25, -50, 50);
ButtonWidget editor_new_gradient_button = {"New Gradient", {}};
ButtonWidget editor_copy_gradient_button = {"Copy Gradient", {}};
ChoiceWidget editor_segment_type = {"Segment Type", segment_options, 2, 0, {}};
SliderWidget editor_granularity = slider("Granularity", 0, 0.0625, 0, 1);
ButtonWidget editor_set_from_terrain_button = {"Set From Terrain", {}};
ButtonWidget editor_flatten_button = {"Flatten", {}};
ButtonWidget editor_set_switch_point_button = {"Set AI Switch Point", {}};
ButtonWidget editor_clear_switch_point_button = {"Clear AI Switch Point", {}};
// The upper limit is provisional: editor_init sets it to the terrain's last plain ground type.
SliderWidget editor_tile = slider("Tile", 0, 1, 0, 255);
SliderWidget editor_decal_spacing = slider("Spacing", 0.75, 0.0625, 0.25, 4);
ChoiceWidget editor_orientation = {"Orientation", orientation_options, 5, EDITOR_ORIENT_FLOW, {}};
ChoiceWidget editor_hide_different = {"Hide different", no_yes, 2, 0, {}};
ButtonWidget editor_dummy = {"dummy", {}};

// Indexed by widget id, so the order must match the EDITOR_W_ ids. The dummy, which lies under all
// the rows, comes last before the null that ends the list.
WidgetRect *const editor_widget_rects[EDITOR_WIDGET_COUNT + 1] = {
    &editor_mode_buttons[0].rect,
    &editor_mode_buttons[1].rect,
    &editor_mode_buttons[2].rect,
    &editor_mode_buttons[3].rect,
    &editor_mode_buttons[4].rect,
    &editor_mode_buttons[5].rect,
    &editor_mode_buttons[6].rect,
    &editor_mode_buttons[7].rect,
    &editor_mode_buttons[8].rect,
    &editor_mode_buttons[9].rect,
    &editor_mode_buttons[10].rect,
    &editor_mode_buttons[11].rect,
    &editor_mode_buttons[12].rect,
    &editor_mode_buttons[13].rect,
    &editor_mode_buttons[14].rect,
    &editor_mode_buttons[15].rect,
    &editor_submode.rect,
    &editor_save_button.rect,
    &editor_zoom.rect,
    &editor_strength.rect,
    &editor_focus.rect,
    &editor_radius.rect,
    &editor_billboard_spacing.rect,
    &editor_height.rect,
    &editor_new_gradient_button.rect,
    &editor_copy_gradient_button.rect,
    &editor_segment_type.rect,
    &editor_granularity.rect,
    &editor_set_from_terrain_button.rect,
    &editor_flatten_button.rect,
    &editor_set_switch_point_button.rect,
    &editor_clear_switch_point_button.rect,
    &editor_tile.rect,
    &editor_decal_spacing.rect,
    &editor_orientation.rect,
    &editor_hide_different.rect,
    &editor_dummy.rect,
    nullptr,
};

// Repeats the starting values given above, so a changed default must be changed in both places. Of
// the limits only the Tile maximum is put back, because editor_init alters it for each track.
void editor_widgets_reset(void) {
  editor_submode.index = 0;
  editor_zoom.value = 1;
  editor_strength.value = 3;
  editor_focus.value = 0.5;
  editor_radius.value = 64;
  editor_billboard_spacing.value = 1;
  editor_height.value = 0;
  editor_segment_type.index = 0;
  editor_granularity.value = 0;
  editor_tile.value = 0;
  editor_tile.max = 255;
  editor_decal_spacing.value = 0.75;
  editor_orientation.index = EDITOR_ORIENT_FLOW;
  editor_hide_different.index = 0;
  editor_widgets_clear_rects();
}

void editor_widgets_clear_rects(void) {
  for (WidgetRect *const *rect = editor_widget_rects; *rect; rect++) **rect = WidgetRect{};
}

// With an extent of 1024, a window 512 high and zoom 1, this is 1024 / (2 * 512) = 1 unit per
// pixel.
float editor_units_per_pixel(void) {
  return editor_state.terrain->extent / ((float)std::exp2(editor_zoom.value) * (float)window_height);
}

void editor_screen_to_world(int pixel_x, int pixel_y, float *world_x, float *world_z) {
  // The world length shown over the window's height. Both axes are divided by that height, so a
  // pixel covers the same distance across and down, and a wider window shows more of the map. The
  // window's centre maps to the view centre.
  float span = editor_state.terrain->extent / (float)std::exp2(editor_zoom.value);
  *world_x = (float)(pixel_x - window_width / 2) / (float)window_height * span + editor_state.view_centre_x;
  *world_z = (float)(pixel_y - window_height / 2) / (float)window_height * span + editor_state.view_centre_z;
}

void editor_mouse_world(float *world_x, float *world_z) {
  editor_screen_to_world(pointer_x, pointer_y, world_x, world_z);
}

float editor_marker_size(void) {
  // One hundredth of the span shown, so markers keep their size on screen until the floor of 1
  // unit takes over. With an extent of 1024, zoom 1 gives 5.12, while zoom 4 gives 0.64 and so
  // returns 1.
  float size = 0.01f * editor_state.terrain->extent / (float)std::exp2(editor_zoom.value);
  return size > 1 ? size : 1;
}
