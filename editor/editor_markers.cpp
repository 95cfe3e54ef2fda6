// The editor's markers on the map: rings, circles and arrows sized by the
// zoom, for brushes, timing gates, billboards, statues and decals.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/editor_view.h"
#include "gfx/font.h"
#include "gfx/model.h"
#include "render/world_matrix.h"
#include "terrain/decal_grid.h"
#include "terrain/terrain.h"
#include "track/track.h"

const float editor_white[4] = {1, 1, 1, 1};
const float editor_black[4] = {0, 0, 0, 1};
const float editor_grey[4] = {0.5f, 0.5f, 0.5f, 1};

namespace {

constexpr int kCircleSegments = 64;
// Widths of a marker's two rings, in marker sizes: the under ring shows as
// an edge around the over ring.
constexpr float kUnderWidth = 0.375f;
constexpr float kOverWidth = 0.25f;
// The arrow of a statue or decal, in marker sizes.
constexpr float kArrowRadius = 0.5f;
constexpr float kArrowLength = 4;
constexpr float kGateNumberScale = 25;
constexpr float kDecalMarkerReach = 100;
constexpr float kDegreesPerRadian = (float)(180 / PI);

void colour(const float c[4]) { glColor4fv(c); }

// A bar of the given width between two points of the ground plane.
void bar(float x0, float z0, float x1, float z1, float width) {
  float dx = x1 - x0, dz = z1 - z0;
  float length = sqrtf(dx * dx + dz * dz);
  if (!(length > 0)) return;
  float px = -dz / length * width / 2, pz = dx / length * width / 2;
  glBegin(GL_QUADS);
  glVertex3f(x0 + px, 0, z0 + pz);
  glVertex3f(x1 + px, 0, z1 + pz);
  glVertex3f(x1 - px, 0, z1 - pz);
  glVertex3f(x0 - px, 0, z0 - pz);
  glEnd();
}

// A statue's or decal's arrow at (x, z), turned by the angle in degrees: its
// far ring lies where the tools pick the tip, x - 4 m sin a, z - 4 m cos a.
void arrow_at(float x, float z, float degrees, bool selected) {
  float m = editor_marker_size();
  glPushMatrix();
  glTranslatef(x, 0, z);
  glRotatef(degrees, 0, 1, 0);
  glScalef(m, m, m);
  colour(selected ? editor_black : editor_grey);
  editor_draw_arrow_marker(kArrowRadius, kArrowLength, kUnderWidth);
  colour(selected ? editor_white : editor_black);
  editor_draw_arrow_marker(kArrowRadius, kArrowLength, kOverWidth);
  glPopMatrix();
}

void flat_colours(void) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

}  // namespace

void editor_draw_ring(float x, float z, float radius, float width) {
  float inner = radius - width / 2, outer = radius + width / 2;
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= kCircleSegments; i++) {
    float a = (float)(TWO_PI * i / kCircleSegments);
    float s = sinf(a), c = cosf(a);
    glVertex3f(x + inner * s, 0, z + inner * c);
    glVertex3f(x + outer * s, 0, z + outer * c);
  }
  glEnd();
}

void editor_draw_circle(float x, float z, float radius) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < kCircleSegments; i++) {
    float a = (float)(TWO_PI * i / kCircleSegments);
    glVertex3f(x + radius * sinf(a), 0, z + radius * cosf(a));
  }
  glEnd();
}

void editor_draw_point_rings(float x, float z, float radius, const float under[4], const float over[4]) {
  float m = editor_marker_size();
  colour(under);
  editor_draw_ring(x, z, radius, kUnderWidth * m);
  colour(over);
  editor_draw_ring(x, z, radius, kOverWidth * m);
}

void editor_draw_arrow_marker(float r, float length, float width) {
  editor_draw_ring(0, 0, r, width);
  editor_draw_ring(0, -length, r, width);
  bar(0, -r, 0, r - length, width);
  // The head's arms run at 45 degrees; each is as wide across the window's
  // rows and columns as the bar, so its thickness is width / sqrt 2.
  float tip = r - length, back = r - 0.75f * length, arm = width / (float)M_SQRT2;
  bar(0, tip, -length / 4, back, arm);
  bar(0, tip, length / 4, back, arm);
}

void editor_draw_brush_circles(float mouse_x, float mouse_z) {
  flat_colours();
  colour(editor_white);
  float k = editor_units_per_pixel();
  float radius = (float)editor_radius.value * k;
  if (editor_focus.value > 0) editor_draw_circle(mouse_x, mouse_z, (float)editor_focus.value * radius);
  editor_draw_circle(mouse_x, mouse_z, radius);
}

void editor_draw_snap_block(float mouse_x, float mouse_z) {
  // The block Snap flattens: cells doubled until it spans the strength.
  float block = editor_state.terrain->cell_size;
  float reach = (float)std::exp2(editor_strength.value);
  while (block < reach) block *= 2;
  float x0 = floorf(mouse_x / block) * block, z0 = floorf(mouse_z / block) * block;
  flat_colours();
  colour(editor_white);
  glBegin(GL_LINE_LOOP);
  glVertex3f(x0, 0, z0);
  glVertex3f(x0 + block, 0, z0);
  glVertex3f(x0 + block, 0, z0 + block);
  glVertex3f(x0, 0, z0 + block);
  glEnd();
}

void editor_draw_timing_gates(void) {
  flat_colours();
  float m = editor_marker_size();
  for (int k = 0; k < track_timing_gate_count; k++) {
    const TimingGate *g = &track_timing_gates[k];
    bool selected = k == editor_state.selected_gate;
    float x = g->position[0], z = g->position[2];
    float dx = g->direction[0], dz = g->direction[2];
    // The half disc a rider enters on the side the direction points to.
    float a = atan2f(dx, dz);
    colour(selected ? editor_white : editor_black);
    glBegin(GL_LINE_LOOP);
    for (int step = 0; step <= 32; step++) {
      float b = a - (float)HALF_PI + (float)(step * THIRTY_SECOND_PI);
      glVertex3f(x + g->width * sinf(b), 0, z + g->width * cosf(b));
    }
    glVertex3f(x, 0, z);
    glEnd();
    float d = sqrtf(dx * dx + dz * dz);
    float tip_x = d > 0 ? x + dx / d * g->width : x, tip_z = d > 0 ? z + dz / d * g->width : z;
    const float *under = selected ? editor_black : editor_grey;
    const float *over = selected ? editor_white : editor_black;
    editor_draw_point_rings(x, z, m / 2, under, over);
    editor_draw_point_rings(tip_x, tip_z, m / 2, under, over);
  }
  for (int k = 0; k < track_timing_gate_count; k++) {
    const TimingGate *g = &track_timing_gates[k];
    char number[16];
    snprintf(number, sizeof number, "%d", k);
    glPushMatrix();
    glTranslatef(g->position[0], 0, g->position[2]);
    glRotatef(-90, 1, 0, 0);
    glScalef(kGateNumberScale, kGateNumberScale, kGateNumberScale);
    text_draw_white(number);
    glPopMatrix();
  }
  flat_colours();
}

void editor_draw_billboard_marker(const Billboard *b, const float c1[4], const float c2[4]) {
  colour(c1);
  editor_draw_circle(b->x, b->z, b->width * b->height / 2);
  editor_draw_point_rings(b->x, b->z, editor_marker_size() / 2, c2, c1);
}

void editor_draw_billboard_markers(void) {
  flat_colours();
  const Billboard *billboards = vorl_array_items<Billboard>(&track_billboards);
  // Particles and flaggers come first and are not the editor's to move.
  for (int i = first_track_billboard; i < track_billboards.count; i++) {
    editor_draw_billboard_marker(&billboards[i], editor_black, editor_grey);
  }
  int selected = editor_state.selected_billboard;
  if (selected >= 0 && selected < track_billboards.count) {
    editor_draw_billboard_marker(&billboards[selected], editor_white, editor_black);
  }
}

void editor_draw_statue_markers(void) {
  flat_colours();
  const Statue *statues = vorl_array_items<Statue>(&track_statues);
  for (int i = 0; i < track_statues.count; i++) {
    arrow_at(statues[i].x, statues[i].z, statues[i].angle * kDegreesPerRadian, i == editor_state.selected_statue);
  }
}

void editor_draw_decal_markers(float mouse_x, float mouse_z) {
  Terrain *t = editor_state.terrain;
  if (!t->decals.data || t->decals.count == 0) return;
  flat_colours();
  const Decal *decals = vorl_array_items<Decal>(&t->decals);
  int selected = editor_state.selected_decal;
  const Decal *chosen = selected >= 0 && selected < t->decals.count ? &decals[selected] : nullptr;
  bool hide_different = editor_hide_different.index == 1;
  if (hide_different && !chosen) return;
  const float r = kDecalMarkerReach;
  const GrowableArray *near = terrain_decal_grid_query(t, mouse_x - r, mouse_z - r, mouse_x + r, mouse_z + r);
  const int *indexes = vorl_array_items<int>(near);
  for (int n = 0; n < near->count; n++) {
    int i = indexes[n];
    if (i < 0 || i >= t->decals.count) continue;
    const Decal *d = &decals[i];
    float dx = d->x - mouse_x, dz = d->z - mouse_z;
    if (dx * dx + dz * dz > r * r) continue;
    if (hide_different && (d->texture != chosen->texture || d->pixels != chosen->pixels)) continue;
    arrow_at(d->x, d->z, d->angle * kDegreesPerRadian, i == selected);
  }
}

void editor_draw_statue_outlines(void) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  colour(editor_black);
  const Statue *statues = vorl_array_items<Statue>(&track_statues);
  for (int i = 0; i < track_statues.count; i++) {
    const Statue *s = &statues[i];
    if (!s->model) continue;
    const float position[3] = {s->x, s->y, s->z};
    float m[16];
    world_matrix_gl(s->rotation, position, m);
    glPushMatrix();
    glMultMatrixf(m);
    model_mesh_draw_wireframe(s->model);
    glPopMatrix();
  }
}
