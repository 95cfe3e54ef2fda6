// The track editor: a top-down editing view of the loaded track inside the
// running game ("--editor"). One module state, the side panel's widgets, and
// the operations the controller calls: height brushes and gradients, tiles,
// timing gates, billboards, statues and decals, and the editor's files.
#pragma once

#include <cstdint>

#include "gfx/widget.h"
#include "platform/vorl_array.h"

struct FileStream;
struct Terrain;

enum EditorMode {
  EDITOR_RAISE = 0,
  EDITOR_LOWER = 1,
  EDITOR_SMOOTH = 2,
  EDITOR_SMUDGE = 3,
  EDITOR_SNAP = 4,
  EDITOR_GRADIENT_LINEAR_PAINT = 5,
  EDITOR_GRADIENT_LINEAR_ADD = 6,
  EDITOR_GRADIENT_RADIAL_PAINT = 7,
  EDITOR_GRADIENT_RADIAL_ADD = 8,
  EDITOR_GRADIENT_PLACEMENT = 9,
  EDITOR_GRADIENT_EDIT = 10,
  EDITOR_TIMING_GATE = 11,
  EDITOR_BILLBOARDS = 12,
  EDITOR_STATUES = 13,
  EDITOR_TILEMAP_EDIT = 14,
  EDITOR_DECALS = 15,
  EDITOR_MODE_COUNT = 16,
};

// Panel widget ids: the index into editor_widget_rects. 0..15 are the mode
// buttons, in mode order.
enum EditorWidgetId {
  EDITOR_W_SUBMODE = 16,
  EDITOR_W_SAVE = 17,
  EDITOR_W_ZOOM = 18,
  EDITOR_W_STRENGTH = 19,
  EDITOR_W_FOCUS = 20,
  EDITOR_W_RADIUS = 21,
  EDITOR_W_BILLBOARD_SPACING = 22,
  EDITOR_W_HEIGHT = 23,
  EDITOR_W_NEW_GRADIENT = 24,
  EDITOR_W_COPY_GRADIENT = 25,
  EDITOR_W_SEGMENT_TYPE = 26,
  EDITOR_W_GRANULARITY = 27,
  EDITOR_W_SET_FROM_TERRAIN = 28,
  EDITOR_W_FLATTEN = 29,
  EDITOR_W_SET_SWITCH_POINT = 30,
  EDITOR_W_CLEAR_SWITCH_POINT = 31,
  EDITOR_W_TILE = 32,
  EDITOR_W_DECAL_SPACING = 33,
  EDITOR_W_ORIENTATION = 34,
  EDITOR_W_HIDE_DIFFERENT = 35,
  EDITOR_W_DUMMY = 36,
  EDITOR_WIDGET_COUNT = 37,
};

enum {
  EDITOR_UNDO_SLOTS = 8,
  EDITOR_GRADIENT_CAPACITY = 16,
  EDITOR_STATUS_BUFFER = 112,
  // `button` holds a captured panel widget as its id with this bit set.
  EDITOR_BUTTON_WIDGET = 65536,
  // Drag code sent to a captured widget each step.
  EDITOR_DRAG_CODE = WIDGET_DRAG_CODE,
};

// Options of the choices, by index.
enum { EDITOR_SUBMODE_ASSIGN = 0, EDITOR_SUBMODE_RAISE_ONLY = 1, EDITOR_SUBMODE_LOWER_ONLY = 2 };
enum { EDITOR_SEGMENT_LINE = 0, EDITOR_SEGMENT_CURVE = 1 };
enum {
  EDITOR_ORIENT_COPY = 0,
  EDITOR_ORIENT_RANDOM = 1,
  EDITOR_ORIENT_FLOW = 2,
  EDITOR_ORIENT_FLOW2 = 3,
  EDITOR_ORIENT_UPHILL = 4,
};
enum { EDITOR_DRAG_NONE = 0, EDITOR_DRAG_BODY = 1, EDITOR_DRAG_END = 2 };

struct GradientPoint {
  float t;  // distance from the start
  float height;
};

// A height profile laid along a line on the ground.
struct Gradient {
  float start_x, start_z, end_x, end_z;
  GrowableArray points;         // GradientPoint, increasing t
  GrowableArray segment_types;  // uint8_t per point: the segment to the next
};

// What undo restores: heights and the two maps baked from them.
struct UndoSnapshot {
  uint8_t *shading;     // N * N * 3
  uint8_t *normal_map;  // N * N * 3, only when the terrain has one
  float *heights;       // N * N
};

struct EditorState {
  void *window;  // kept, not used
  Terrain *terrain;
  // Heights at the last snapshot: brushes work from these, so holding the
  // button never compounds an application.
  float *reference_heights;
  int modified;
  float view_centre_x, view_centre_z;
  int button;  // 0 up, 1 held on the map, widget id | EDITOR_BUTTON_WIDGET
  int right_held;
  int tick;
  float pan_last_x, pan_last_y;
  int mode;
  int selected_gate;
  int drag;
  float smudge_anchor[2];
  GrowableArray gradients;  // Gradient
  int selected_point;
  int selected_gradient;
  int selected_billboard;
  int last_billboard;
  int selected_statue;
  int selected_decal;
  UndoSnapshot undo[EDITOR_UNDO_SLOTS];
  int undo_write;
  int undo_count;
  const char *status;
};

extern EditorState editor_state;
extern int hovered_widget;
extern char editor_status_buffer[EDITOR_STATUS_BUFFER];

// The panel's widgets; the values of the sliders and choices are the
// editor's settings.
extern ButtonWidget editor_mode_buttons[EDITOR_MODE_COUNT];
extern ChoiceWidget editor_submode;
extern ButtonWidget editor_save_button;
extern SliderWidget editor_zoom;
extern SliderWidget editor_strength;
extern SliderWidget editor_focus;
extern SliderWidget editor_radius;
extern SliderWidget editor_billboard_spacing;
extern SliderWidget editor_height;
extern ButtonWidget editor_new_gradient_button;
extern ButtonWidget editor_copy_gradient_button;
extern ChoiceWidget editor_segment_type;
extern SliderWidget editor_granularity;
extern ButtonWidget editor_set_from_terrain_button;
extern ButtonWidget editor_flatten_button;
extern ButtonWidget editor_set_switch_point_button;
extern ButtonWidget editor_clear_switch_point_button;
extern SliderWidget editor_tile;
extern SliderWidget editor_decal_spacing;
extern ChoiceWidget editor_orientation;
extern ChoiceWidget editor_hide_different;
extern ButtonWidget editor_dummy;
// The 37 rectangles in id order, null-terminated, for the hit test.
extern WidgetRect *const editor_widget_rects[EDITOR_WIDGET_COUNT + 1];
// The slider values and choices back to their defaults, the rects cleared
// (tests; the player's settings live through every track load).
void editor_widgets_reset(void);
// No widget drawn yet: nothing can be hit until the panel is drawn.
void editor_widgets_clear_rects(void);

// View geometry (Zoom, Radius and so on are the slider values).
// World units per window pixel: extent / (2^Zoom * window_height).
float editor_units_per_pixel(void);
void editor_screen_to_world(int pixel_x, int pixel_y, float *world_x, float *world_z);
// The pointer's world point.
void editor_mouse_world(float *world_x, float *world_z);
// Marker size max(1, 0.01 * extent / 2^Zoom); picks use half of it.
float editor_marker_size(void);

// Control: the host's entry points.
void editor_init(void *window, Terrain *terrain);
void editor_free(void);
int editor_key(int code, int pressed);  // 1 when consumed
void editor_step(void);
void editor_widget_action(int code);
void editor_take_snapshot(void);
void editor_undo(void);

// Heights and gradients.
float editor_reference_height_coarse(const Terrain *terrain, int level, int vertex_x, int vertex_z);
float editor_reference_height_at(const Terrain *terrain, int level, float world_x, float world_z);
// The selected gradient, or null when none is.
Gradient *editor_gradient_selected(void);
int editor_gradient_is_flat(const Gradient *gradient);
float editor_gradient_point_slope(int i);
float editor_gradient_segment_value(int i, float f);
float editor_gradient_profile_value(float t);
float editor_gradient_linear_value(float x, float z);
float editor_gradient_radial_value(float x, float z);
void editor_gradient_new(void);
void editor_gradient_flatten(void);
void editor_gradient_copy(void);
void editor_gradient_set_from_terrain(void);
void editor_gradient_set_segment_type(int type);
void editor_gradient_pick_point(void);
void editor_gradient_placement_press(void);
void editor_gradient_drag(void);
void editor_gradient_release(void);
void editor_profile_point_drag(void);
// Frees every gradient with its lists and empties the array.
void editor_gradients_free(void);
// Height brush of the current mode at the pointer (modes 0..3, 5..8).
void editor_brush_apply(void);
void editor_snap_apply(void);

// Tiles, gates, billboards, statues, decals.
void editor_tilemap_set_corners(Terrain *terrain, int tile_x, int tile_z, int ground, int corner_mask);
void editor_tile_paint(void);
void editor_gate_press(void);
void editor_gate_drag(void);
// set: 1 "Set AI Switch Point", 0 "Clear AI Switch Point".
void editor_switch_points(int set);
void editor_billboard_press(void);
void editor_billboard_trail(void);
void editor_billboard_delete_at_mouse(void);
// The "Height" slider's value given to the selected billboard.
void editor_billboard_set_height(float y_offset);
void editor_statue_pick(void);
void editor_statue_drag(void);
void editor_statue_delete_at_mouse(void);
void editor_statue_duplicate_at_mouse(void);
void editor_statues_interpolate(void);
void editor_decal_pick(void);
void editor_decal_drag(void);
void editor_decal_add(int spaced);
void editor_decals_delete_near_mouse(float radius);

// Files. Each sets the status line itself ("Saved!" or what failed, "Pov!"
// or what failed); 1 when everything was written.
int editor_save(void);
int editor_save_edinfo(void);
void editor_read_edinfo(void);
int editor_export_pov(void);
void editor_pov_write_identifier(FileStream *stream, const char *file_name);

// One frame of the editor view, instead of the world camera.
void editor_draw(void);
