#include "render/world.h"

#include <GL/gl.h>

#include "autopilot/lines.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture_anim.h"
#include "platform/vorl_log.h"
#include "race/rider_slots.h"
#include "render/bike_draw.h"
#include "render/billboards.h"
#include "render/camera_state.h"
#include "render/field_fence.h"
#include "render/flares.h"
#include "render/model_alpha.h"
#include "render/projection.h"
#include "render/render_init.h"
#include "render/render_settings.h"
#include "render/render_stats.h"
#include "render/terrain_pass.h"
#include "render/track_animation.h"
#include "render/view_volume.h"
#include "render/world_fade.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

// Half the edge of the sky cube: well inside every track's far plane.
constexpr float kSkyScale = 2886;
// The edges of the sky images are left out, so no seam shows.
constexpr float kSkyLow = 1.0f / 128, kSkyHigh = 127.0f / 128;

const float kSkyFaces[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}, {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},     {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
};
const float kSkyCoords[4][2] = {{kSkyLow, kSkyLow}, {kSkyLow, kSkyHigh}, {kSkyHigh, kSkyHigh}, {kSkyHigh, kSkyLow}};

// The alpha test keeps the cut-out edges of leaves and fences crisp.
constexpr float kAlphaCutoff = 0.75f;

// Super-debug lines fade with the squared distance from the eye.
constexpr float kLineFade = 0.001f;
constexpr float kLineMinAlpha = 0.0625f;

// Drawn after the ground, only where nothing has been drawn yet: every
// fragment at the far end of the depth range passes only over the cleared
// depth, so the sky under the ground is never textured.
void draw_sky(const float view[16]) {
  glPushMatrix();
  glLoadMatrixf(view);
  glDepthRange(1, 1);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glPushMatrix();
  glScalef(kSkyScale, kSkyScale, kSkyScale);
  glColor4f(1, 1, 1, 1);
  for (int face = 0; face < 5; face++) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)sky_textures[face]);
    glBegin(GL_QUADS);
    for (int corner = 0; corner < 4; corner++) {
      glTexCoord2fv(kSkyCoords[corner]);
      glVertex3fv(kSkyFaces[face][corner]);
    }
    glEnd();
  }
  glPopMatrix();
  glPopMatrix();
  glDepthMask(GL_TRUE);
  glDepthRange(0, 1);
}

int view_mode_of(int slot, int viewed_slot) {
  if (slot != viewed_slot) return BIKE_VIEW_OUTSIDE;
  return render_settings.hide_rider ? BIKE_VIEW_FIRST_PERSON_HIDDEN : BIKE_VIEW_FIRST_PERSON;
}

void draw_line_records(const float eye[3]) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (int section = 0; section < first_lap_sections && section < line_table_rows(); section++) {
    const LineRecord *row = line_table_row(section);
    for (int k = 0; k < LINE_SLOTS; k++) {
      glBegin(GL_LINE_STRIP);
      for (int i = 0; i < row[k].count; i++) {
        const LinePoint *p = &row[k].points[i];
        float d[3] = {p->x - eye[0], p->y - eye[1], p->z - eye[2]};
        glColor4f(1, 1, 1, clampf(1 - kLineFade * dot3(d, d), kLineMinAlpha, 1));
        glVertex3f(p->x, p->y, p->z);
      }
      glEnd();
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace

void render_set_track_light(void) {
  const TrackLighting *l = &track_lighting;
  const float global[4] = {l->global_ambient[0], l->global_ambient[1], l->global_ambient[2], 1};
  const float sun[4] = {l->sun_vector[0], l->sun_vector[1], l->sun_vector[2], 0};
  const float ambient[4] = {l->ambient[0], l->ambient[1], l->ambient[2], 1};
  const float colour[4] = {l->sun_color[0], l->sun_color[1], l->sun_color[2], 1};
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
  glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
  glEnable(GL_LIGHT0);
  model_set_scene_ambient(l->global_ambient, l->ambient);
}

void render_view_matrix(const float rotation[9], float out[16]) {
  for (int row = 0; row < 4; row++) {
    for (int column = 0; column < 4; column++) {
      out[4 * column + row] = row < 3 && column < 3 ? rotation[3 * column + row] : (row == column ? 1.0f : 0.0f);
    }
  }
}

void render_world(const float eye[3], const float rotation[9], float fov, int viewed_slot) {
  model_vertices_drawn = model_triangles_drawn = 0;
  billboards_drawn = texture_switch_count = shader_switch_count = 0;
  render_animate_track();
  texture_anims_update(sim_tick);

  for (int i = 0; i < 3; i++) camera_state.position[i] = eye[i];
  for (int i = 0; i < 9; i++) camera_state.rotation[i / 3][i % 3] = rotation[i];
  if (terrain) {
    for (int i = 0; i < 3; i++) {
      terrain->camera_position[i] = eye[i];
      terrain->view_direction[i] = -rotation[3 * i + 2];
    }
  }
  render_terrain_textures();

  // The frame loop's projection set the viewport to the window.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  render_set_projection((float)viewport[2], (float)viewport[3], fov);
  view_volume_set_frame(eye, rotation);
  float view[16];
  render_view_matrix(rotation, view);
  glLoadMatrixf(view);
  if (shaders_active) shader_set_env_matrix(rotation);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glClear(flat_shading ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  if (fog_density > 0) glEnable(GL_FOG);

  glTranslatef(-eye[0], -eye[1], -eye[2]);
  render_set_track_light();

  // Drawn farthest first with depth always passing, so near ground covers far.
  render_terrain();
  if (!flat_shading) {
    // The sky takes no fog.
    glDisable(GL_FOG);
    draw_sky(view);
    if (fog_density > 0) glEnable(GL_FOG);
  }
  // The ground and sky, most of the frame's pixels, and then the bikes are
  // handed to the driver early: a software renderer fills nothing until it
  // is handed work, so it fills the ground while the bikes are set up and
  // the bikes while the rest is.
  glFlush();

  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, kAlphaCutoff);

  float fade[MAX_RIDERS];
  render_rider_fades(fade);
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && fade[slot] >= 1) render_draw_bike_and_rider(riders[slot], view_mode_of(slot, viewed_slot), eye);
  }
  glFlush();
  render_draw_statues(eye);
  glDisable(GL_ALPHA_TEST);
  // Before the billboards, which write no depth: drawn after them, its net
  // would tint a tree that stands in front of it.
  render_draw_field_fence();

  render_draw_billboards(eye, rotation);

  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (!riders[slot] || fade[slot] >= 1) continue;
    model_alpha = fade[slot];
    render_draw_bike_and_rider(riders[slot], view_mode_of(slot, viewed_slot), eye);
    model_alpha = 1;
  }
  if (shaders_active) shader_use(SHADER_FIXED);

  if (verbose >= 2) draw_line_records(eye);

  render_view_volume.active = 0;

  glDisable(GL_FOG);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
  render_draw_flares(eye, rotation);
}
