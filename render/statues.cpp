// The statue passes of the world renderer, also drawn by the editor view.
#include <GL/gl.h>

#include <cmath>

#include "core/vec.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "render/model_alpha.h"
#include "render/render_settings.h"
#include "render/render_stats.h"
#include "render/texture_units.h"
#include "render/view_volume.h"
#include "render/world.h"
#include "render/world_matrix.h"
#include "track/track.h"

namespace {

// Above this detail setting statues are drawn at any distance.
constexpr float kDetailCutoff = 10;
constexpr float kDetailRangeScale = 20;

// The program the statue's maps call for.
int statue_program(int normal_map, int specular_map) {
  // A specular map selects the combined program even without a normal map.
  return specular_map ? SHADER_NORM_SPEC_LIT : normal_map ? SHADER_NORM_LIT : SHADER_LIT;
}

}  // namespace

// Pass 0 draws the lit model, any other its reflection. A statue with a reflection comes through
// here twice in render_draw_statues.
void render_draw_statue(Statue *statue, const float eye[3], int pass) {
  float position[3] = {statue->x, statue->y, statue->z};
  float d[3];
  sub3(d, eye, position);
  float distance = length3(d);
  float detail = render_settings.model_detail;
  // The range grows with the square of the detail: 500 at 5, 2000 at 10.
  if (detail <= kDetailCutoff && distance > kDetailRangeScale * detail * detail) return;
  if (statue->facing != 0) {
    // Beyond its facing distance, adjusted by the model detail bias and scale, the statue is
    // turned about the vertical so its z axis points at the eye. The rotation is stored, so it
    // keeps the last one when the eye comes nearer, or when the eye is straight above and the
    // vectors have no length.
    float near = statue->facing - model_lod_bias, far = distance * model_lod_scale;
    float right[3] = {d[2], 0, -d[0]}, back[3] = {d[0], 0, d[2]};
    if (near * near < far * far && normalise3(right) && normalise3(back)) {
      const float up[3] = {0, 1, 0};
      for (int row = 0; row < 3; row++) {
        statue->rotation[3 * row] = right[row];
        statue->rotation[3 * row + 1] = up[row];
        statue->rotation[3 * row + 2] = back[row];
      }
    }
  }
  if (!view_volume_sees(&render_view_volume, position, statue->model->reach)) return;
  float axes[9];
  world_matrix_axes(statue->rotation, axes);
  float m[16];
  world_matrix_gl(statue->rotation, position, m);
  glPushMatrix();
  glMultMatrixf(m);
  glColor4f(1, 1, 1, 1);
  if (pass) {
    model_draw_env(statue->model, eye, position, axes);
  } else {
    model_draw(statue->model, eye, position, axes);
  }
  glPopMatrix();
}

void render_draw_statues(const float eye[3]) {
  Statue *statues = vorl_array_items<Statue>(&track_statues);
  int count = track_statues.count;
  if (shaders_active) shader_use(SHADER_LIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The fade travels in the material's alpha, which the blend function below uses.
  const float material[4] = {1, 1, 1, model_alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // -1 makes the first statue bind its texture. The zeros assume units 1 and 2 start empty, as a
  // statue without maps binds nothing there.
  int bound = -1, normal = 0, specular = 0;
  bool units_used = false;
  for (int i = 0; i < count; i++) {
    Statue *s = &statues[i];
    if (!s->model || !s->texture) continue;
    if (s->texture != bound) {
      // This lands on unit 0 because render_bind_unit leaves that one active.
      glBindTexture(GL_TEXTURE_2D, (GLuint)s->texture);
      texture_switch_count++;
      bound = s->texture;
    }
    if (shaders_active) {
      if (s->normal_map != normal) render_bind_unit(1, normal = s->normal_map);
      if (s->specular_map != specular) render_bind_unit(2, specular = s->specular_map);
      units_used = units_used || normal || specular;
      shader_use(statue_program(normal, specular));
    }
    render_draw_statue(s, eye, 0);
  }
  // Leaves the extra units empty for the reflection pass and later drawing.
  if (units_used) {
    render_bind_unit(2, 0);
    render_bind_unit(1, 0);
  }

  if (shaders_active) shader_use(SHADER_ENV);
  glDisable(GL_LIGHTING);
  // Reflections are added onto the colour already drawn, so this pass must follow the lit one.
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, (GLuint)sky_textures[5]);
  texture_switch_count++;
  // Unit 1 is empty again; keeping the old value would skip the bind for a statue sharing the last
  // normal map.
  normal = 0;
  for (int i = 0; i < count; i++) {
    Statue *s = &statues[i];
    if (!s->model || !s->texture || !model_has_reflection_pass(s->model)) continue;
    if (shaders_active) {
      if (s->normal_map != normal) render_bind_unit(1, normal = s->normal_map);
      shader_use(normal ? SHADER_NORM_ENV : SHADER_ENV);
    }
    render_draw_statue(s, eye, 1);
  }
  if (normal) render_bind_unit(1, 0);
  glDisable(GL_BLEND);
  if (shaders_active) shader_use(SHADER_FIXED);
}
