// One frame of the editor view: the track from straight above in an
// orthographic projection, its statues, the overlays of the editing mode and
// the side panel.
#include <GL/gl.h>

#include <cmath>

#include "editor/editor.h"
#include "editor/editor_view.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "render/world.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_textures.h"

namespace {

// Texture updates per frame around the mouse, so the near windows there
// keep up with the decals being edited.
constexpr int kTextureUpdatesPerFrame = 8;
// Outside Decals mode only the whole-field textures are drawn: panning and
// zooming never rebuild near textures.
constexpr int kWholeFieldTextureLevel = 6;
constexpr float kDepthRange = 1000;
constexpr float kAlphaCutoff = 0.75f;
// The statues are lit as seen from high above the field.
const float kStatueEye[3] = {0, 1000, 0};

void follow_mouse_with_textures(Terrain *t, float mouse_x, float mouse_z) {
  t->camera_position[0] = mouse_x;
  t->camera_position[1] = 0;
  t->camera_position[2] = mouse_z;
  t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0;
  for (int i = 0; i < kTextureUpdatesPerFrame; i++) terrain_update_textures(t);
}

// View units (those of view_half_width and height) per world unit: the
// window height covers extent / 2^Zoom world units, +z down the window.
float view_scale(const Terrain *t) { return 2 * (float)std::exp2(editor_zoom.value) * view_half_height / t->extent; }

EditorViewBox view_box(const Terrain *t) {
  float scale = view_scale(t);
  float half_x = view_half_width / scale, half_z = view_half_height / scale;
  float x = editor_state.view_centre_x, z = editor_state.view_centre_z;
  return EditorViewBox{x - half_x, z - half_z, x + half_x, z + half_z};
}

void set_top_view(const Terrain *t) {
  glViewport(0, 0, window_width, window_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-view_half_width, view_half_width, -view_half_height, view_half_height, -kDepthRange, kDepthRange);
  glMatrixMode(GL_MODELVIEW);
  if (shaders_supported) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shader_set_env_matrix(identity);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  float scale = view_scale(t);
  glLoadIdentity();
  glRotatef(90, 1, 0, 0);
  glTranslatef(0, -1, 0);
  glScalef(scale, scale, scale);
  glTranslatef(-editor_state.view_centre_x, 0, -editor_state.view_centre_z);
}

void draw_terrain(Terrain *t) {
  if (editor_state.mode == EDITOR_DECALS) {
    terrain_draw(t);
    return;
  }
  int held = ground_texture_min_level;
  ground_texture_min_level = kWholeFieldTextureLevel;
  terrain_draw(t);
  ground_texture_min_level = held;
}

void draw_statues(void) {
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, kAlphaCutoff);
  editor_draw_statue_outlines();
  render_draw_statues(kStatueEye);
  glDisable(GL_ALPHA_TEST);
  glDepthFunc(GL_ALWAYS);
}

void draw_mode_overlay(const EditorViewBox *view, float mouse_x, float mouse_z) {
  switch (editor_state.mode) {
    case EDITOR_RAISE:
    case EDITOR_LOWER:
    case EDITOR_SMOOTH:
    case EDITOR_SMUDGE:
    case EDITOR_TILEMAP_EDIT: editor_draw_brush_circles(mouse_x, mouse_z); break;
    case EDITOR_SNAP: editor_draw_snap_block(mouse_x, mouse_z); break;
    case EDITOR_GRADIENT_LINEAR_PAINT:
    case EDITOR_GRADIENT_LINEAR_ADD:
    case EDITOR_GRADIENT_RADIAL_PAINT:
    case EDITOR_GRADIENT_RADIAL_ADD:
      editor_draw_gradients(view);
      editor_draw_brush_circles(mouse_x, mouse_z);
      break;
    case EDITOR_GRADIENT_PLACEMENT: editor_draw_gradients(view); break;
    case EDITOR_GRADIENT_EDIT:
      editor_draw_gradients(view);
      editor_draw_profile(view);
      break;
    case EDITOR_TIMING_GATE: editor_draw_timing_gates(); break;
    case EDITOR_BILLBOARDS: editor_draw_billboard_markers(); break;
    case EDITOR_STATUES: editor_draw_statue_markers(); break;
    case EDITOR_DECALS: editor_draw_decal_markers(mouse_x, mouse_z); break;
    default: break;
  }
}

}  // namespace

void editor_draw(void) {
  Terrain *t = editor_state.terrain;
  if (!t || !t->heights) return;
  float mouse_x, mouse_z;
  editor_mouse_world(&mouse_x, &mouse_z);
  follow_mouse_with_textures(t, mouse_x, mouse_z);
  set_top_view(t);
  draw_terrain(t);
  render_set_track_light();
  draw_statues();
  // The overlays and the panel are flat shapes in either winding.
  GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  EditorViewBox view = view_box(t);
  draw_mode_overlay(&view, mouse_x, mouse_z);
  editor_draw_panel(mouse_x, mouse_z);
  if (culling) glEnable(GL_CULL_FACE);
}
