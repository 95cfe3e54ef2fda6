// The HUD: the viewed rider's instruments and race situation over the world,
// in view units on the plane at distance 1. Each element starts from the
// identity at a corner of the view.
#include "ui/hud.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cstdio>

#include "bike/engine.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "gfx/font.h"
#include "gfx/texture.h"
#include "gfx/widget.h"
#include "net/net.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "track/track.h"

HudTextures hud_textures;
HudSettings hud_settings;

namespace {

// Element sizes as fractions of half the view height, so each keeps its share of the screen
// whatever the resolution; 0.2334 makes half the dial's width about 23% of that height.
const float kTachScale = 0.23340251f;
const float kPitBoardScale = 0.6227179f;
const float kMapScale = 0.46680503f;
const float kLeanScale = 0.93361005f;
const float kTitleSeconds = 3;
// 36 degrees; a larger lean turns the indicator red.
const float kLeanWarning = (float)PI / 5;

RiderRecord *viewed_rider(int slot) { return slot >= 0 && slot < MAX_RIDERS ? riders[slot] : nullptr; }

// Moves the origin to a point on the plane one unit in front of the eye and makes scale the new
// unit. The current matrix is replaced, not multiplied, so hud_draw has to push it first and pop
// it at the end.
void corner(float x, float y, float scale) {
  glLoadIdentity();
  glTranslatef(x, y, -1);
  glScalef(scale, scale, scale);
}

void textured(int texture) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  // Modulating by white leaves the texture's colours as they are; a colour left from earlier
  // drawing would tint it.
  glColor4f(1, 1, 1, 1);
}

void untextured(float r, float g, float b, float a) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(r, g, b, a);
}

// A textured rectangle, the texture's t0 at its top edge.
void texture_rect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t1);
  glVertex2f(x0, y0);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, y0);
  glTexCoord2f(s1, t0);
  glVertex2f(x1, y1);
  glTexCoord2f(s0, t0);
  glVertex2f(x0, y1);
  glEnd();
}

void draw_tachometer(RiderRecord *rider) {
  corner(view_half_width, -view_half_height, kTachScale * view_half_height);
  // Moves to the dial's centre, so that the square from -1 to 1 touches the right and bottom edges
  // of the view.
  glTranslatef(-1, 1, 0);
  if (hud_textures.tachometer) {
    textured(hud_textures.tachometer);
    texture_rect(-1, -1, 1, 1, 0, 0, 1, 1);
  }
  glPushMatrix();
  // The needle is modelled pointing straight up. glRotatef turns counter-clockwise for positive
  // angles, so the negation makes a growing value swing clockwise; the pop below keeps the turn
  // away from the gear display.
  glRotatef(-hud_needle_degrees(bike_engine_rpm(rider)), 0, 0, 1);
  untextured(0.75f, 0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0.75f);
  glVertex2f(-0.1f, 0.25f);
  glVertex2f(0.1f, 0.25f);
  glEnd();
  glPopMatrix();
  if (hud_textures.shifter) {
    int column, row;
    // The shifter image is a sheet of 3 by 3 cells: column 2, row 1 uses s from 0.667 to 1 and t
    // from 0.333 to 0.667.
    hud_gear_cell(bike_get_gear(rider), &column, &row);
    const float third = 1.0f / 3;
    textured(hud_textures.shifter);
    texture_rect(-third, -third, third, third, column * third, row * third, column * third + third,
                 row * third + third);
  }
}

// Zero means there is no time, and draw_pit_board then leaves the text out. Outside time trial a
// time appears once more than one lap is completed.
float race_last_lap_seconds(const RiderRecord *rider) {
  if (time_trial_mode) return last_lap_ticks * (float)SIM_DT;
  int laps = bike_laps_completed(rider);
  return laps > 1 ? bike_lap_time(rider, laps) : 0;
}

float race_best_lap_seconds(const RiderRecord *rider) {
  if (time_trial_mode) return best_lap_ticks * (float)SIM_DT;
  int best = race_best_lap(rider);
  return best > 0 ? bike_lap_time(rider, best) : 0;
}

void draw_pit_board(RiderRecord *rider, int slot) {
  corner(-view_half_width, -view_half_height, kPitBoardScale * view_half_height);
  if (hud_textures.pit_board) {
    textured(hud_textures.pit_board);
    // Uses the same 0.6875 of the height in the texture as on the plane, so the board is not
    // stretched.
    texture_rect(0, 0.125f, 1, 0.8125f, 0, 0.1875f, 1, 0.875f);
  }
  // The moves from here on add up, each starting where the previous one ended, and the 1.25
  // scaling below enlarges every later move as well. Changing one shifts all lines under it.
  glTranslatef(0.37109375f, 0.6796875f, 0);
  glScalef(0.0703125f, 0.0703125f, 0.0703125f);
  char text[64];
  text_draw(0, 0, 0, 1, bike_get_number_text(rider), TEXT_FOREGROUND);
  glTranslatef(0, -2, 0);
  glScalef(1.25f, 1.25f, 1.25f);
  int position = hud_position(slot);
  if (time_trial_mode) {
    snprintf(text, sizeof text, "P%d", position);
  } else {
    // Shows the lap being ridden: no completed lap and third place give "L1 P3".
    snprintf(text, sizeof text, "L%d P%d", bike_laps_completed(rider) + 1, position);
  }
  text_draw(0, 0, 0, 1, text, TEXT_FOREGROUND);
  glTranslatef(0, -1, 0);
  int count = running_order_count < 0 ? 0 : running_order_count > 160 ? 160 : running_order_count;
  // Positions count from 1 and running_order from 0. A position beyond the clamped count has no
  // entry, so its gap is shown as "+0.0".
  float gap = position <= count ? hud_gap_steps(running_order, count, position - 1) * (float)SIM_DT : 0;
  snprintf(text, sizeof text, "%+.1f ", gap);
  text_draw(0, 0, 0, 1, text, TEXT_FOREGROUND);
  glTranslatef(-2, -1, 0);
  float last = race_last_lap_seconds(rider), best = race_best_lap_seconds(rider);
  if (last > 0) {
    hud_lap_time_text(text, sizeof text, "Last - ", last);
    text_draw(0, 0, 0, 1, text, TEXT_FOREGROUND);
  }
  // Moves down even when no last lap was drawn, so the best lap keeps its own line.
  glTranslatef(0, -1, 0);
  if (best > 0) {
    hud_lap_time_text(text, sizeof text, "Best - ", best);
    text_draw(0, 0, 0, 1, text, TEXT_FOREGROUND);
  }
}

void draw_lapping_banner(int slot) {
  char banner[1024];
  hud_lapping_banner(slot, banner, sizeof banner);
  if (!banner[0]) return;
  // The view is 30 of these units high. With a half height of 1 and a half width of 1.6, width
  // comes to 48, so the bar spans the whole view.
  float scale = view_half_height / 15;
  corner(-view_half_width, -view_half_height, scale);
  float width = 2 * view_half_width / scale;
  widget_fill_rect(0, 0.5f, 1, 0.5f, 0, 0, width, 1);
  text_draw_centred(1, 1, 1, 1, 0, width, banner);
}

void draw_online_name(int slot) {
  // The range tests must stand before the name test, which indexes net_riders by slot.
  if (!race_online() || slot == net_slot || slot < 0 || slot >= NET_SLOTS || !net_riders[slot].name) return;
  hud_draw_centred_line(net_riders[slot].name, 28, 1);
}

// Lies flat at y = 0 with half as half its side; draw_map's turn makes the ground plane face the
// viewer.
void map_square(float x, float z, float half) {
  glBegin(GL_QUADS);
  glVertex3f(x - half, 0, z - half);
  glVertex3f(x - half, 0, z + half);
  glVertex3f(x + half, 0, z + half);
  glVertex3f(x + half, 0, z - half);
  glEnd();
}

const dReal *chassis_position(const RiderRecord *rider) { return dBodyGetPosition(bike_get_chassis_body(rider)); }

void map_arrow(const float (*triangles)[3][2], int count) {
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < count; t++) {
    for (int v = 0; v < 3; v++) glVertex3f(triangles[t][v][0], 0, triangles[t][v][1]);
  }
  glEnd();
}

void draw_map(int slot) {
  // extent divides every position below; written this way, the test rejects NaN as well as zero
  // and negative values.
  if (!track_map_texture || !terrain || !(terrain->extent > 0)) return;
  corner(view_half_width, view_half_height, kMapScale * view_half_height);
  glTranslatef(-1, 0, 0);
  // Turns the z axis to point down the screen, so ground x and z serve directly as map coordinates
  // from 0 to 1, with the origin at the map's top left corner.
  glRotatef(90, 1, 0, 0);
  textured(track_map_texture);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(0, 0, 0);
  glTexCoord2f(0, 1);
  glVertex3f(0, 0, 1);
  glTexCoord2f(1, 1);
  glVertex3f(1, 0, 1);
  glTexCoord2f(1, 0);
  glVertex3f(1, 0, 0);
  glEnd();
  float world = terrain->extent;
  untextured(0, 0, 0, 1);
  for (int s = 0; s < MAX_RIDERS; s++) {
    if (!riders[s]) continue;
    const dReal *p = chassis_position(riders[s]);
    // Dividing by the extent puts x = 256 on a terrain of 1024 at 0.25. These black squares are
    // twice the size of the coloured ones drawn over them, which leaves a dark border.
    map_square((float)p[0] / world, (float)p[2] / world, 1.0f / 64);
  }
  int count = running_order_count < 0 ? 0 : running_order_count > 160 ? 160 : running_order_count;
  // Goes from last place to first, so where squares overlap the better placed rider stays visible.
  for (int i = count - 1; i >= 0; i--) {
    RiderRecord *rider = riders[running_order[i].slot];
    if (!rider) continue;
    // Tested before the leader's colour, so a winner who has finished turns grey too.
    if (rider->finished) {
      glColor4f(0.25f, 0.25f, 0.25f, 1);
    } else if (i == 0) {
      glColor4f(0, 1, 0, 1);
    } else {
      glColor4f(1, 1, 1, 1);
    }
    const dReal *p = chassis_position(rider);
    map_square((float)p[0] / world, (float)p[2] / world, 1.0f / 128);
  }
  RiderRecord *viewed = viewed_rider(slot);
  if (!viewed) return;
  const dReal *p = chassis_position(viewed);
  glTranslatef((float)p[0] / world, 0, (float)p[2] / world);
  glRotatef(hud_heading_degrees(dBodyGetRotation(bike_get_chassis_body(viewed))), 0, 1, 0);
  // The pairs are x and z, with the tip at negative z, which is up on the map before the heading
  // turn. The larger black shape is drawn first and outlines the red one.
  static const float kOuter[2][3][2] = {{{0, -0.03515625f}, {-0.03515625f, 0.03515625f}, {0.03515625f, 0.03515625f}},
                                        {{0, -0.03515625f}, {-0.0234375f, 0.05859375f}, {0.0234375f, 0.05859375f}}};
  static const float kInner[2][3][2] = {{{0, -0.0234375f}, {-0.0234375f, 0.0234375f}, {0.0234375f, 0.0234375f}},
                                        {{0, -0.0234375f}, {-0.01171875f, 0.046875f}, {0.01171875f, 0.046875f}}};
  glColor4f(0, 0, 0, 1);
  map_arrow(kOuter, 2);
  glColor4f(1, 0, 0, 1);
  map_arrow(kInner, 2);
}

void draw_title(void) {
  float t = sim_tick * (float)SIM_DT;
  if (t >= kTitleSeconds) return;
  // Full strength for the first two seconds, then a fade over the third: at 2.5 s alpha is 0.5.
  float alpha = clampf(kTitleSeconds - t, 0, 1);
  corner(0, 0, 0.1f);
  // A chosen series event takes the place of the track name and race length, even when it has no
  // name to draw.
  if (current_series >= 0 && current_event >= 0 && series_list) {
    const SeriesRecord &series = series_list[current_series];
    if (current_event < series.event_count && series.events[current_event].name) {
      text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, series.events[current_event].name);
    }
    return;
  }
  if (track_long_name) text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, track_long_name);
  char length[64];
  race_length_text(length, sizeof length);
  glTranslatef(0, -1, 0);
  text_draw_centred_shadowed(1, 1, 1, alpha, -10, 10, length);
}

}  // namespace

void hud_draw_centred_line(const char *text, float lines_down, int shadowed) {
  const float size = 30;
  // Scales the line width by the view's aspect: a 16:9 view is 53.3 units wide, and text is
  // centred in that.
  float width = size * view_half_width / view_half_height;
  widget_push_simple_layout(size);
  glTranslatef(0, -lines_down, 0);
  if (shadowed) {
    text_draw_centred_shadowed(1, 1, 1, 1, 0, width, text);
  } else {
    text_draw_centred(1, 1, 1, 1, 0, width, text);
  }
  widget_pop_layout();
}

// A zero handle counts as no image: the drawing code skips that picture, while the needle and the
// pit board text still appear.
void hud_load_textures(void) {
  hud_textures.tachometer = texture_load("!@tach.png");
  hud_textures.shifter = texture_load("!@shifter.png");
  hud_textures.pit_board = texture_load("!@pitboard.png");
}

void hud_draw_arc(float angle0, float angle1, float inner_radius, float outer_radius, const float inner_colour[4],
                  const float outer_colour[4]) {
  // Longer arcs get more segments: a quarter circle gives n = 15 and 16 segments. Equal angles
  // still give one, so the division by n + 1 is never by zero.
  int n = (int)(fabsf(angle0 - angle1) * 31 / (float)PI);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= n + 1; i++) {
    float a = angle0 + (angle1 - angle0) * (float)i / (float)(n + 1);
    glColor4fv(inner_colour);
    // Sine on x and cosine on y put angle 0 at the top, with positive angles towards the right.
    glVertex2f(inner_radius * sinf(a), inner_radius * cosf(a));
    glColor4fv(outer_colour);
    glVertex2f(outer_radius * sinf(a), outer_radius * cosf(a));
  }
  glEnd();
}

void hud_draw_lean_indicator(RiderRecord *bike) {
  if (!terrain) return;
  dBodyID body = bike_get_chassis_body(bike);
  const dReal *p = dBodyGetPosition(body);
  float normal[3];
  terrain_surface_normal(terrain, (float)p[0], (float)p[2], normal);
  dVector3 local;
  // With the ground's normal in the chassis' own axes, e is its sideways angle from the body's y
  // axis. A bike standing square to a slope therefore shows no lean, since the angle is not taken
  // from the vertical.
  dBodyVectorFromWorld(body, normal[0], normal[1], normal[2], local);
  float e = atan2f((float)local[0], (float)local[1]);
  corner(0, 0, kLeanScale * view_half_height);
  untextured(1, 1, 1, 1);
  float red = fabsf(e) > kLeanWarning ? 1 : 0;
  // Alpha runs from 0 at the inner edge to 0.25 at the outer one, so the wedge fades towards the
  // centre.
  const float inner[4] = {red, 0, 0, 0}, outer[4] = {red, 0, 0, 0.25f};
  const float half_pi = (float)HALF_PI;
  // e = 0.2 fills from -1.371 to -1.571, a thin wedge at the left; a negative e gives its mirror
  // image at the right.
  if (e >= 0) {
    hud_draw_arc(e - half_pi, -half_pi, 0.5f, 1, inner, outer);
  } else {
    hud_draw_arc(half_pi, e + half_pi, 0.5f, 1, inner, outer);
  }
}

// Depth testing is off, so later elements cover earlier ones and the call order matters. Face
// culling and the matrix are put back at the end, while depth testing, texturing and blending stay
// off for whatever is drawn next. Without a rider the map, the title and an online name can still
// appear.
void hud_draw(int viewed_slot) {
  glPushMatrix();
  glDisable(GL_DEPTH_TEST);
  // The lean wedge's strip turns either way with the lean.
  GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  RiderRecord *rider = viewed_rider(viewed_slot);
  if (rider) {
    draw_tachometer(rider);
    draw_pit_board(rider, viewed_slot);
    draw_lapping_banner(viewed_slot);
  }
  draw_online_name(viewed_slot);
  if (rider && hud_settings.lean_indicator) hud_draw_lean_indicator(rider);
  draw_map(viewed_slot);
  draw_title();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  if (culling) glEnable(GL_CULL_FACE);
  glPopMatrix();
}
