// Drawing ZM models: detail variant, materials, the lit and reflection
// passes, and skinning on the processor when the programs are off.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/vec.h"
#include "gfx/gl_extensions.h"
#include "gfx/model.h"
#include "gfx/model_draw.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"

// Draws a model in two passes over the same mesh chain: lit_pass takes every mesh except the
// env-mapped ones and env_pass takes just those. Both choose a detail variant by distance, hand
// the bones to the shader code and go through draw_mesh, which replays a display list or sends the
// arrays. With programs off, skinning and reflection coordinates are computed here and written
// into the mesh's own arrays, so such meshes must not be frozen in a list. The passes also share
// the scene's ambient light, which a self-lit mesh replaces and which is put back right after it.
int model_vertices_drawn = 0;
int model_triangles_drawn = 0;

namespace {

// Shininess below this makes the specular term a flat wash.
constexpr float kMinShininess = 0.125f;

// Until model_set_scene_ambient is called these equal OpenGL's own defaults for the light model
// and for the light's ambient term.
float scene_global_ambient[3] = {0.2f, 0.2f, 0.2f};
float scene_ambient[3] = {0, 0, 0};

// (dx m0 + dy m3 + dz m6, dx m1 + dy m4 + dz m7, dx m2 + dy m5 + dz m8)
void rotate(const float *m, const float *d, float *out) {
  // out must not be the same array as d, since out[0] is written while d[0] is still needed.
  out[0] = d[0] * m[0] + d[1] * m[3] + d[2] * m[6];
  out[1] = d[0] * m[1] + d[1] * m[4] + d[2] * m[7];
  out[2] = d[0] * m[2] + d[1] * m[5] + d[2] * m[8];
}

// Decides whether weights and bone indexes go to the card. With programs off draw_mesh poses the
// mesh on the processor instead.
bool skinned_with_program(const ModelMesh *m) { return shaders_active && m->bone_count > 0; }

void send_arrays(const ModelMesh *m) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m->positions);
  glNormalPointer(GL_FLOAT, 0, m->normals);
  bool units = shaders_active && gl_client_active_texture;
  // The client unit has to be chosen first, because glTexCoordPointer and the enable calls act on
  // whichever unit is current.
  if (units) gl_client_active_texture(GL_TEXTURE0_ARB);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, m->tex_coords);
  if (units) {
    gl_client_active_texture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Texture units serve as carriers for vertex data: tangents on 1, weights on 2 and bone
    // indexes on 3, the same layout send_immediate uses.
    glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
    if (skinned_with_program(m)) {
      gl_client_active_texture(GL_TEXTURE2_ARB);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(4, GL_FLOAT, 0, m->weights);
      gl_client_active_texture(GL_TEXTURE3_ARB);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(4, GL_INT, 0, m->bone_indexes);
    }
  }
  glDrawElements(GL_TRIANGLES, 3 * m->triangle_count, GL_UNSIGNED_INT, m->triangles);
  if (units) {
    // Units 2 and 3 are switched off even if they were not used, which does no harm. Ending on
    // unit 0 matters, as the next disable of the texture array is meant for that unit.
    for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE2_ARB, GL_TEXTURE1_ARB}) {
      gl_client_active_texture(unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl_client_active_texture(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (gl_active_texture) gl_active_texture(GL_TEXTURE0_ARB);
}

// Sends the same data as send_arrays, one vertex at a time.
void send_immediate(const ModelMesh *m) {
  bool units = shaders_active && gl_multi_tex_coord3f && gl_multi_tex_coord4f && gl_multi_tex_coord4iv;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3 * m->triangle_count; i++) {
    int v = m->triangles[i];
    if (units) {
      const float *t = m->tangents + 3 * v;
      gl_multi_tex_coord3f(GL_TEXTURE1_ARB, t[0], t[1], t[2]);
      if (skinned_with_program(m)) {
        const float *w = m->weights + 4 * v;
        gl_multi_tex_coord4f(GL_TEXTURE2_ARB, w[0], w[1], w[2], w[3]);
        gl_multi_tex_coord4iv(GL_TEXTURE3_ARB, m->bone_indexes + 4 * v);
      }
    }
    glTexCoord2fv(m->tex_coords + 2 * v);
    glNormal3fv(m->normals + 3 * v);
    // The position has to come last: glVertex emits the vertex with whatever normal and texture
    // coordinates are current.
    glVertex3fv(m->positions + 3 * v);
  }
  glEnd();
}

void send_mesh(const ModelMesh *m) {
  if (draw_immediate) {
    send_immediate(m);
  } else {
    send_arrays(m);
  }
}

void draw_mesh(ModelMesh *m, const float *bone_c, const float *bone_t, const float *bone_r, int nbones) {
  // Posing must precede the drawing because send_mesh reads the arrays it fills. The equal bone
  // count guarantees that every bone index of the mesh lies within the caller's bone arrays; a
  // mesh with another count is drawn as its arrays stand.
  if (nbones > 0 && !shaders_active && m->bone_count == nbones) model_skin_mesh(m, bone_c, bone_t, bone_r);
  model_vertices_drawn += m->vertex_count;
  model_triangles_drawn += m->triangle_count;
  if (m->display_list) {
    glCallList(m->display_list);
  } else {
    send_mesh(m);
  }
}

// Lit meshes do not set a diffuse colour and rely on the white that restore_scene_light leaves, so
// a self-lit mesh must be followed by that call.
void set_material(const ModelMesh *m) {
  static const float black[4] = {0, 0, 0, 1};
  if (m->mode == MODEL_MODE_SELF_LIT) {
    // With scene ambient, diffuse and specular all black, the mesh's colour enters only as the
    // light's ambient term and does not vary with the light's direction.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, m->colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
    return;
  }
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->colour);
  // The mode doubles as the shininess: 32 is used as it is, 0 is raised to 0.125.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->mode > kMinShininess ? m->mode : kMinShininess);
}

// Specular and shininess are not put back, as set_material sets both for the next lit mesh anyway.
void restore_scene_light(void) {
  const float global[4] = {scene_global_ambient[0], scene_global_ambient[1], scene_global_ambient[2], 1};
  const float ambient[4] = {scene_ambient[0], scene_ambient[1], scene_ambient[2], 1};
  const float white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
}

// Meshes are drawn through const models; skinning and the reflection
// coordinates rewrite a mesh's own arrays, which only drawing reads.
ModelMesh *writable(const ModelMesh *m) { return const_cast<ModelMesh *>(m); }

void lit_pass(const ModelMesh *model, const float eye[3], const float position[3], const float *bone_c,
              const float *bone_t, const float *bone_r, int nbones) {
  if (!model || !texture_gl_ready()) return;
  const ModelMesh *variant = model_choose_variant(model, position, eye);
  // Set once for the whole chain. Without bones nbones is 0 and the pointers are null.
  shader_set_bones(nbones, bone_c, bone_t, bone_r);
  for (const ModelMesh *m = variant; m; m = m->next) {
    // Env-mapped meshes belong to the reflection pass; the meshes after
    // one are still lit.
    if (m->mode == MODEL_MODE_ENV) continue;
    set_material(m);
    draw_mesh(writable(m), bone_c, bone_t, bone_r, nbones);
    if (m->mode == MODEL_MODE_SELF_LIT) restore_scene_light();
  }
}

void env_pass(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9],
              const float *bone_c, const float *bone_t, const float *bone_r, int nbones) {
  if (!model || !texture_gl_ready()) return;
  const ModelMesh *variant = model_choose_variant(model, position, eye);
  shader_set_bones(nbones, bone_c, bone_t, bone_r);
  for (const ModelMesh *m = variant; m; m = m->next) {
    if (m->mode != MODEL_MODE_ENV) continue;
    // With programs on, the texture coordinates from the file are left alone.
    if (!shaders_active) model_reflection_coords(writable(m), eye, position, rotation);
    const float *c = m->colour;
    // Alpha acts as the strength of the reflection, multiplied into the colour: (1, 0.5, 0.5) with
    // alpha 0.4 is sent as (0.4, 0.2, 0.2).
    glColor4f(c[0] * c[3], c[1] * c[3], c[2] * c[3], 1);
    draw_mesh(writable(m), bone_c, bone_t, bone_r, nbones);
  }
}

}  // namespace

void model_compile_list(ModelMesh *m, bool always) {
  if (!texture_gl_ready()) return;
  // A list keeps a copy of the arrays as they are now. With programs off, skinning and reflection
  // rewrite them between draws, so meshes with bones or a negative mode get no list unless the
  // caller insists.
  if (!always && !shaders_active && !(m->bone_count == 0 && m->mode >= 0)) return;
  m->display_list = glGenLists(1);
  // If no list can be had, display_list stays 0 and draw_mesh sends the arrays on every draw.
  if (!m->display_list) return;
  // GL_COMPILE records without drawing. The vertex values are copied at this point, so later
  // changes to the arrays do not reach the list.
  glNewList(m->display_list, GL_COMPILE);
  send_mesh(m);
  glEndList();
}

// Expects a model that is not null. Its variants must be in ascending distance, as the walk ends
// at the first one that is too far.
const ModelMesh *model_choose_variant(const ModelMesh *model, const float position[3], const float camera[3]) {
  float d[3];
  sub3(d, position, camera);
  float distance = length3(d);
  float scaled = model_lod_scale * distance;
  const ModelMesh *m = model;
  while (m->next_lod) {
    // With scale 1, bias 0 and variants at 8 and 16, a distance of 10 takes the first (100 >= 64)
    // and stops at the second (100 < 256). A bias of 3 would bring the first in at 5 already, and
    // a bias at or above a variant's distance makes it pass at any range.
    float from = m->next_lod->lod_distance - model_lod_bias;
    if (!(from <= 0 || scaled * scaled >= from * from)) break;
    m = m->next_lod;
  }
  return m;
}

// Blends each vertex from its rest data by up to four weighted bones. The rest half is only read,
// so repeated posing does not pile up rounding errors. The mesh must have bones, or there are no
// weights and no second half.
void model_skin_mesh(ModelMesh *m, const float *bone_c, const float *bone_t, const float *bone_r) {
  int v = m->vertex_count;
  for (int i = 0; i < v; i++) {
    const float *w = m->weights + 4 * i;
    const int *b = m->bone_indexes + 4 * i;
    const float *rest_p = m->positions + 3 * (v + i), *rest_n = m->normals + 3 * (v + i);
    const float *rest_t = m->tangents + 3 * (v + i);
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    for (int s = 0; s < 4; s++) {
      if (!(w[s] > 0)) continue;
      const float *r = bone_r + 9 * b[s], *c = bone_c + 3 * b[s], *tr = bone_t + 3 * b[s];
      // The vertex is turned about the bone's centre and then moved by the translation, which
      // therefore includes the centre's posed place. Without rotation, centre (1,0,0) and
      // translation (1,0,2) take (3,0,0) to local (2,0,0) and on to (3,0,2).
      float local[3] = {rest_p[0] - c[0], rest_p[1] - c[1], rest_p[2] - c[2]}, q[3];
      rotate(r, local, q);
      for (int k = 0; k < 3; k++) p[k] += w[s] * (q[k] + tr[k]);
      // Normals and tangents are directions, so they are turned but not moved.
      rotate(r, rest_n, q);
      for (int k = 0; k < 3; k++) n[k] += w[s] * q[k];
      rotate(r, rest_t, q);
      for (int k = 0; k < 3; k++) t[k] += w[s] * q[k];
    }
    // Blending shortens directions: equal halves of two that are 90 degrees apart have length
    // 0.71.
    normalise3(n);
    normalise3(t);
    memcpy(m->positions + 3 * i, p, sizeof p);
    memcpy(m->normals + 3 * i, n, sizeof n);
    memcpy(m->tangents + 3 * i, t, sizeof t);
  }
}

// Fills tex_coords with a lookup into a round reflection map, replacing what was there, so the
// result holds for this eye and pose only.
void model_reflection_coords(ModelMesh *m, const float eye[3], const float position[3], const float rotation[9]) {
  const float *r = rotation;
  float offset[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]}, o[3];
  rotate(r, offset, o);
  for (int i = 0; i < m->vertex_count; i++) {
    const float *p = m->positions + 3 * i, *n = m->normals + 3 * i;
    float a[3] = {o[0] + p[0], o[1] + p[1], o[2] + p[2]};
    float dot = dot3(a, n);
    // Mirrors the view vector at the surface, which needs a unit normal: (0,-1,0) on normal
    // (0,1,0) gives dot -1 and the result (0,1,0).
    float rv[3] = {a[0] - 2 * dot * n[0], a[1] - 2 * dot * n[1], a[2] - 2 * dot * n[2]};
    float w[3] = {r[0] * rv[0] + r[1] * rv[1] + r[2] * rv[2], r[3] * rv[0] + r[4] * rv[1] + r[5] * rv[2],
                  r[6] * rv[0] + r[7] * rv[1] + r[8] * rv[2]};
    normalise3(w);
    // The angle from straight up as a fraction of a turn: 0 up, 0.25 level, 0.5 down. It becomes
    // the distance from the map's centre, so (1,0,0) lands at u 0.75, v 0.5 and no coordinate
    // leaves 0 to 1. The clamp keeps rounding just past 1 from making acos return NaN.
    float angle = (float)(acos((double)clampf(w[1], -1, 1)) / TWO_PI);
    float horizontal = sqrtf(w[0] * w[0] + w[2] * w[2]);
    float *uv = m->tex_coords + 2 * i;
    // Straight up or down the reflection has no heading: the map's centre.
    uv[0] = horizontal > 0 ? 0.5f + angle * w[0] / horizontal : 0.5f;
    uv[1] = horizontal > 0 ? 0.5f + angle * w[2] / horizontal : 0.5f;
  }
}

void model_draw(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9]) {
  (void)rotation;
  // A bone count of 0 keeps draw_mesh from skinning, so it never reads the null bone arrays.
  lit_pass(model, eye, position, nullptr, nullptr, nullptr, 0);
}

void model_draw_skinned(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9],
                        const float *bone_c, const float *bone_t, const float *bone_r, int nbones) {
  (void)rotation;
  lit_pass(model, eye, position, bone_c, bone_t, bone_r, nbones);
}

void model_draw_env(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9]) {
  env_pass(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_env_skinned(const ModelMesh *model, const float eye[3], const float position[3],
                            const float rotation[9], const float *bone_c, const float *bone_t, const float *bone_r,
                            int nbones) {
  env_pass(model, eye, position, rotation, bone_c, bone_t, bone_r, nbones);
}

// Looks at the flag of the model's first mesh, which read_model_stream raises for its whole chain.
// Variants are not consulted.
int model_has_reflection_pass(const ModelMesh *model) { return model && reflections_enabled && model->has_env ? 1 : 0; }

// Outlines this one mesh and not its chain, from the drawn half of the positions, and leaves the
// render statistics unchanged.
void model_mesh_draw_wireframe(const ModelMesh *m) {
  if (!m || !texture_gl_ready()) return;
  for (int i = 0; i < m->triangle_count; i++) {
    glBegin(GL_LINE_LOOP);
    for (int c = 0; c < 3; c++) glVertex3fv(m->positions + 3 * m->triangles[3 * i + c]);
    glEnd();
  }
}

// Only stores the values. OpenGL receives them when the next self-lit mesh has been drawn and
// restore_scene_light runs.
void model_set_scene_ambient(const float global_ambient[3], const float ambient[3]) {
  memcpy(scene_global_ambient, global_ambient, sizeof scene_global_ambient);
  memcpy(scene_ambient, ambient, sizeof scene_ambient);
}
