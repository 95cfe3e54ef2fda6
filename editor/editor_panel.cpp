// The side panel: the mode buttons and settings, the rows of the current
// mode, the readouts and the status line over a translucent strip on the
// left of the window. Widgets not drawn this frame lose their rectangles, so
// the hit test cannot find them.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/editor_view.h"
#include "gfx/font.h"
#include "gfx/texture.h"
#include "render/world.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

// 64 panel units span the window height.
constexpr float kPanelUnits = 64;
constexpr float kPanelWidth = 20;
// The rows are 20 units wide with kMargin on either side: 0.5 + 20 + 0.5 = 21.
constexpr float kBackgroundWidth = 21;
constexpr float kFadeWidth = 0.25f;
constexpr float kBackgroundAlpha = 0.5f;
constexpr float kMargin = 0.5f;
constexpr float kRowHeight = 1.5f;
constexpr float kSplit = 0.5f;
constexpr float kTilePreviewSize = 4;
// The preview's own 4 units and a gap of half a unit.
constexpr float kTilePreviewDrop = 4.5f;

// The place of the current row, with the pixels per panel unit that turn it into a window
// rectangle.
struct Panel {
  LayoutCursor cursor;
};

// Rows run down the window, towards negative y. The row helpers move first and draw second, so the
// cursor rests on the row last drawn.
void next_row(Panel *p, float height = kRowHeight) { widget_translate(&p->cursor, 0, -height); }

// Compares with the id editor_refresh_hover found, so the highlight rests on rectangles that an
// earlier frame laid out.
int focused(int id) { return hovered_widget == id; }

void button_row(Panel *p, ButtonWidget *button, int id) {
  next_row(p);
  widget_draw_button(button, focused(id), &p->cursor, kPanelWidth, 0);
}

void choice_row(Panel *p, ChoiceWidget *choice, int id) {
  next_row(p);
  widget_draw_choice(choice, focused(id), &p->cursor, kPanelWidth, 0, kSplit);
}

void slider_row(Panel *p, SliderWidget *slider, int id) {
  next_row(p);
  widget_draw_slider(slider, focused(id), &p->cursor, kPanelWidth, 0, kSplit);
}

// A label gets neither id nor cursor, so it has no rectangle to hit. It still lands on its row
// because widget_translate moves the GL matrix along with the cursor.
void text_row(Panel *p, const char *text) {
  next_row(p);
  widget_draw_label_box(text, colours_label.text, colours_label.box, kPanelWidth, 0);
}

void background(void) {
  widget_fill_rect(0, 0, 0, kBackgroundAlpha, 0, 0, kBackgroundWidth, -kPanelUnits);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, kBackgroundAlpha);
  glVertex3f(kBackgroundWidth, 0, 0);
  glVertex3f(kBackgroundWidth, -kPanelUnits, 0);
  // Colour is set per vertex, so GL fades the edge from alpha 0.5 to 0 across the quarter unit
  // beyond the strip.
  glColor4f(0, 0, 0, 0);
  glVertex3f(kBackgroundWidth + kFadeWidth, -kPanelUnits, 0);
  glVertex3f(kBackgroundWidth + kFadeWidth, 0, 0);
  glEnd();
  glDisable(GL_BLEND);
}

// Null when nothing is selected (index -1) or the index lies past the list. The pointer leads into
// the array's own items, so use it at once and don't keep it.
const Gradient *selected_gradient(void) {
  int i = editor_state.selected_gradient;
  if (i < 0 || i >= editor_state.gradients.count) return nullptr;
  return &vorl_array_items<Gradient>(&editor_state.gradients)[i];
}

// Whether the selected gate is an autopilot switch point: a gate-sequence
// entry of gate + GATE_NO_SWITCH is one where the lines do not switch.
const char *switch_point_text(void) {
  // Counts both forms over the first lap and the repeating lap, since a gate may occur several
  // times. Gate 3 listed once as 3 and once as 3 + GATE_NO_SWITCH gives "Mixed"; without a
  // sequence both counts stay 0 and the gate reads as not referenced.
  int gate = editor_state.selected_gate, plain = 0, flagged = 0;
  for (int i = 0; gate_sequence && i < gate_sequence_first_lap + gate_sequence_lap; i++) {
    plain += gate_sequence[i] == gate;
    flagged += gate_sequence[i] == gate + GATE_NO_SWITCH;
  }
  if (plain && flagged) return "Switch Point: Mixed";
  if (flagged) return "Switch Point: No";
  if (plain) return "Switch Point: Yes";
  return "Gate not referenced";
}

void billboard_rows(Panel *p) {
  slider_row(p, &editor_billboard_spacing, EDITOR_W_BILLBOARD_SPACING);
  slider_row(p, &editor_height, EDITOR_W_HEIGHT);
  int i = editor_state.selected_billboard;
  const char *name = nullptr;
  if (i >= 0 && i < track_billboards.count) {
    int texture = vorl_array_items<Billboard>(&track_billboards)[i].texture;
    // Texture 0 is not looked up; it shows "[none]", just as having no billboard selected does.
    name = texture ? texture_name(texture) : nullptr;
  }
  text_row(p, name ? name : "[none]");
}

void placement_rows(Panel *p) {
  button_row(p, &editor_new_gradient_button, EDITOR_W_NEW_GRADIENT);
  button_row(p, &editor_copy_gradient_button, EDITOR_W_COPY_GRADIENT);
  if (const Gradient *g = selected_gradient()) {
    char text[64];
    // Measured on the ground plane from start to end; the heights of the profile's points play no
    // part.
    float dx = g->end_x - g->start_x, dz = g->end_z - g->start_z;
    snprintf(text, sizeof text, "Length: %.2f", sqrtf(dx * dx + dz * dz));
    text_row(p, text);
  }
}

void gradient_edit_rows(Panel *p) {
  choice_row(p, &editor_segment_type, EDITOR_W_SEGMENT_TYPE);
  slider_row(p, &editor_granularity, EDITOR_W_GRANULARITY);
  // Moves without drawing, which leaves an empty row between the settings and the buttons.
  next_row(p);
  button_row(p, &editor_set_from_terrain_button, EDITOR_W_SET_FROM_TERRAIN);
  button_row(p, &editor_flatten_button, EDITOR_W_FLATTEN);
  const Gradient *g = selected_gradient();
  int point = editor_state.selected_point;
  // The readouts need a valid point as well as a gradient, as the index goes straight into the
  // points array below.
  if (!g || point < 0 || point >= g->points.count) return;
  char text[64];
  snprintf(text, sizeof text, "Slope: %.3f", editor_gradient_point_slope(point));
  text_row(p, text);
  snprintf(text, sizeof text, "Height: %.2f", vorl_array_items<GradientPoint>(&g->points)[point].height);
  text_row(p, text);
}

void tile_rows(Panel *p) {
  slider_row(p, &editor_tile, EDITOR_W_TILE);
  widget_translate(&p->cursor, kMargin, -kTilePreviewDrop);
  // The slider holds a double, so it is clamped to the table and rounded before it serves as an
  // index into tile_textures.
  int ground = (int)std::lround(clamp_nan_low(editor_tile.value, 0.0, (double)(TERRAIN_MAX_GROUND_TYPES - 1)));
  glPushMatrix();
  glScalef(kTilePreviewSize, kTilePreviewSize, 1);
  editor_draw_tile_preview(editor_state.terrain->tile_textures[ground]);
  glPopMatrix();
  // Takes back the sideways shift only. The drop stays, so the rows that follow begin below the
  // preview.
  widget_translate(&p->cursor, -kMargin, 0);
}

void decal_rows(Panel *p) {
  slider_row(p, &editor_decal_spacing, EDITOR_W_DECAL_SPACING);
  choice_row(p, &editor_orientation, EDITOR_W_ORIENTATION);
  choice_row(p, &editor_hide_different, EDITOR_W_HIDE_DIFFERENT);
}

void mode_rows(Panel *p) {
  switch (editor_state.mode) {
    case EDITOR_BILLBOARDS: billboard_rows(p); break;
    case EDITOR_GRADIENT_PLACEMENT: placement_rows(p); break;
    case EDITOR_GRADIENT_EDIT: gradient_edit_rows(p); break;
    case EDITOR_TIMING_GATE:
      text_row(p, switch_point_text());
      button_row(p, &editor_set_switch_point_button, EDITOR_W_SET_SWITCH_POINT);
      button_row(p, &editor_clear_switch_point_button, EDITOR_W_CLEAR_SWITCH_POINT);
      break;
    case EDITOR_TILEMAP_EDIT: tile_rows(p); break;
    case EDITOR_DECALS: decal_rows(p); break;
    // The brush modes and the statues have no rows of their own.
    default: break;
  }
}

void common_rows(Panel *p) {
  for (int i = 0; i < EDITOR_MODE_COUNT; i++) {
    next_row(p);
    // A mode's number is also its button's widget id, so one index serves for both. The current
    // mode stays lit wherever the pointer is.
    widget_draw_button(&editor_mode_buttons[i], focused(i) || editor_state.mode == i, &p->cursor, kPanelWidth, 0);
  }
  choice_row(p, &editor_submode, EDITOR_W_SUBMODE);
  button_row(p, &editor_save_button, EDITOR_W_SAVE);
  slider_row(p, &editor_zoom, EDITOR_W_ZOOM);
  slider_row(p, &editor_strength, EDITOR_W_STRENGTH);
  slider_row(p, &editor_focus, EDITOR_W_FOCUS);
  slider_row(p, &editor_radius, EDITOR_W_RADIUS);
  char text[96];
  // The radius slider counts window pixels, so its world size changes with the zoom. At half a
  // unit per pixel, radius 64 and focus 0.5 read "32.00 (16.00)".
  float radius = (float)editor_radius.value * editor_units_per_pixel();
  snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", radius, (float)editor_focus.value * radius);
  text_row(p, text);
  // The slider is an exponent of two: 3 reads 8.000 and -1 reads 0.500.
  snprintf(text, sizeof text, "Actual Strength: %.3f", std::exp2(editor_strength.value));
  text_row(p, text);
}

}  // namespace

// Puts the origin at the window's top left corner and draws downwards from there: background,
// common rows, the mode's rows, then the readouts. It replaces the modelview matrix and does not
// restore it, and it needs a terrain.
void editor_draw_panel(float mouse_x, float mouse_z) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-view_half_width, view_half_height, -1);
  float k = 2 * view_half_height / kPanelUnits;
  glScalef(k, k, k);
  // Pixels per panel unit: in a window 768 high it is 12, which makes the rows 240 pixels wide.
  // The cursor's y scale is negative because window rows count downwards.
  float pixels = (float)window_height / kPanelUnits;
  Panel panel = {{0, 0, pixels, -pixels}};
  // Covers the whole strip so that clicks between the rows belong to the panel and not to the map.
  editor_dummy.rect = WidgetRect{0, 0, (int)(kPanelWidth * pixels), window_height};
  background();
  // The widgets only some modes show lie together in id order.
  for (int id = EDITOR_W_BILLBOARD_SPACING; id <= EDITOR_W_HIDE_DIFFERENT; id++)
    widget_rect_clear(editor_widget_rects[id]);

  widget_translate(&panel.cursor, kMargin, 0);
  common_rows(&panel);
  mode_rows(&panel);
  char text[96];
  // The middle number is the terrain's height under the pointer, between the world x and z.
  snprintf(text, sizeof text, "%.2f %.2f %.2f", mouse_x, terrain_height_at(editor_state.terrain, mouse_x, mouse_z),
           mouse_z);
  text_row(&panel, text);
  text_row(&panel, editor_state.status ? editor_state.status : "");
}

void editor_draw_tile_preview(int texture) {
  glDisable(GL_LIGHTING);
  render_draw_textured_quad(texture, 0, 1, 1, 0);
  // Leaves the texture environment at GL_MODULATE for whatever is drawn next.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
