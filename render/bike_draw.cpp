/*
 * Draws one bike with its rider in two passes: lit and textured parts first, then reflections
 * added on top for the models that have them. Rigid parts are placed by their physics body, while
 * the rider's body and plate are skinned over bones posed once per call and shared by both passes.
 * Parts outside the view volume are skipped before any matrix is pushed. The order of texture and
 * shader binding matters throughout, because each draw uses whatever was bound last.
 */
#include "render/bike_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

#include "autopilot/lines.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "platform/vorl_log.h"
#include "render/model_alpha.h"
#include "render/rider_pose_draw.h"
#include "render/texture_units.h"
#include "render/view_volume.h"
#include "render/world_matrix.h"
#include "track/track.h"

namespace {

struct Part {
  ModelMesh *model;
  int body;
  bool outside_only;  // hidden in first person
};

// The posed rider shared by the body, the rider plate and their reflections.
struct RiderDrawing {
  BodyPose body;
  float axes[9];
  float positions[RIDER_BONES][3];
  float rotations[RIDER_BONES][9];
  // How far from the body's position a skinned vertex can be, less the
  // model's own reach.
  float bone_spread;
};

// Leaves the matrix pushed, so the caller must call glPopMatrix after drawing. The position and
// axes are returned as well because the model calls take them beside the GL matrix.
void push_pose(const BodyPose &pose, float position[3], float rotation[9]) {
  float m[16];
  world_matrix_gl(pose.rotation, pose.position, m);
  glPushMatrix();
  glMultMatrixf(m);
  for (int i = 0; i < 3; i++) position[i] = pose.position[i];
  world_matrix_axes(pose.rotation, rotation);
}

void draw_part(RiderRecord *rider, ModelMesh *model, int body, const float eye[3], bool env) {
  if (!model) return;
  BodyPose pose;
  body_pose_read(rider->bodies[body], &pose);
  // Both early returns come before push_pose, which keeps the matrix stack balanced.
  if (!view_volume_sees(&render_view_volume, pose.position, model->reach)) return;
  float position[3], rotation[9];
  push_pose(pose, position, rotation);
  if (env) {
    model_draw_env(model, eye, position, rotation);
  } else {
    model_draw(model, eye, position, rotation);
  }
  glPopMatrix();
}

// A skinned vertex is its bones' blend of R (rest - C) + T, so it lies no
// farther from any point than the farthest T plus the farthest rest vertex
// from a bone centre C.
void pose_bones(const RiderRecord *rider, RiderDrawing *r) {
  // Worked out on the first call and kept, so rider_joint_points must not change after that.
  static const float centre_reach = [] {
    float farthest = 0;
    for (const float *c : rider_joint_points) farthest = fmaxf(farthest, length3(c));
    return farthest;
  }();
  rider_pose_bones(rider, &r->body, r->positions, r->rotations);
  // The body pose in r must be filled before this call. If the farthest bone is 3 from the body
  // and the farthest rest centre 2.5 from the origin, the spread is 5.5, and draw_skinned adds the
  // model's reach for its visibility test.
  float spread = 0;
  for (const float *t : r->positions) {
    float d[3];
    sub3(d, t, r->body.position);
    spread = fmaxf(spread, length3(d));
  }
  r->bone_spread = spread + centre_reach;
}

// Pushes no matrix, unlike draw_part, because the bone transforms already place the vertices.
// pose_bones must have run on this RiderDrawing first.
void draw_skinned(const ModelMesh *model, const RiderDrawing *r, const float eye[3], bool env) {
  if (!view_volume_sees(&render_view_volume, r->body.position, model->reach + r->bone_spread)) return;
  const float *centres = &rider_joint_points[0][0];
  if (env) {
    model_draw_env_skinned(model, eye, r->body.position, r->axes, centres, &r->positions[0][0], &r->rotations[0][0],
                           RIDER_BONES);
  } else {
    model_draw_skinned(model, eye, r->body.position, r->axes, centres, &r->positions[0][0], &r->rotations[0][0],
                       RIDER_BONES);
  }
}

// The caller has to check that there is a head model, as it is used here without a test.
void draw_head(RiderRecord *rider, const RiderDrawing *r, const float eye[3], bool env) {
  float position[3], rotation[9], axes[9], m[16];
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_RIDER]);
  const float velocity[3] = {(float)v[0], (float)v[1], (float)v[2]};
  rider_head_pose(rider, &r->body, velocity, position, rotation);
  if (!view_volume_sees(&render_view_volume, position, rider->head_model->reach)) return;
  world_matrix_gl(rotation, position, m);
  world_matrix_axes(rotation, axes);
  glPushMatrix();
  glMultMatrixf(m);
  if (env) {
    model_draw_env(rider->head_model, eye, position, axes);
  } else {
    model_draw(rider->head_model, eye, position, axes);
  }
  glPopMatrix();
}

// The body model of this view: none with the rider hidden, the first-person
// one when the bike has it.
const ModelMesh *body_model(const RiderRecord *rider, int view_mode) {
  if (view_mode == BIKE_VIEW_FIRST_PERSON_HIDDEN) return nullptr;
  if (view_mode == BIKE_VIEW_FIRST_PERSON && rider->body_fp_model) return rider->body_fp_model;
  return rider->body_model;
}

// Binds the group's normal map before the first model of it that has a
// reflection pass.
bool reflects(const ModelMesh *model, bool *bound, int normal_map) {
  if (!model || !model_has_reflection_pass(model)) return false;
  if (!*bound) render_bind_env_normal_map(normal_map);
  *bound = true;
  return true;
}

void draw_path(const RiderRecord *rider) {
  static const float white[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f}, airborne[3] = {0.5f, 0.5f, 1};
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  const LinePoint *points = vorl_array_items<LinePoint>(&rider->autopilot_path);
  for (int i = 0; i < rider->autopilot_path.count; i++) {
    const float p[3] = {points[i].x, points[i].y, points[i].z};
    if (i == rider->path_cursor) {
      render_debug_point(p, white, 0.25f);
    } else {
      // A negative speed marks a point in the air, drawn bluish. The point at the path cursor is
      // white and stands out twice as far.
      render_debug_point(p, points[i].speed >= 0 ? grey : airborne, 0.125f);
    }
  }
  glEnd();
}

void square(const float p[3], float half, float y, bool reversed) {
  const float xs[4] = {-half, half, half, -half}, zs[4] = {-half, -half, half, half};
  for (int i = 0; i < 4; i++) {
    // Listing the corners backwards reverses the winding, so a pair of calls can be seen from
    // above and below even with back faces culled.
    int k = reversed ? 3 - i : i;
    glVertex3f(p[0] + xs[k], y, p[2] + zs[k]);
  }
}

}  // namespace

// The caller must call glPopMatrix when it has finished drawing.
void render_push_body_transform(dBodyID body, float position[3], float rotation[9]) {
  BodyPose pose;
  body_pose_read(body, &pose);
  push_pose(pose, position, rotation);
}

void render_bind_model_textures(int colour, int normal_map, int specular_map) {
  if (shaders_active) {
    // A specular map is used only together with a normal map; alone it is ignored and the plain
    // lit shader is chosen. Unit 2 is then set to 0 so that the previous model's specular map does
    // not stay bound.
    bool both = normal_map && specular_map;
    render_bind_unit(2, both ? specular_map : 0);
    render_bind_unit(1, normal_map);
    shader_use(both ? SHADER_NORM_SPEC_LIT : normal_map ? SHADER_NORM_LIT : SHADER_LIT);
  }
  glBindTexture(GL_TEXTURE_2D, (GLuint)colour);
}

void render_bind_env_normal_map(int normal_map) {
  if (!shaders_active) return;
  render_bind_unit(1, normal_map);
  shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
}

// Emits bare vertices, so it must be called between glBegin(GL_QUADS) and glEnd. The coloured
// squares lie above and below the larger black one, which shows as a border from either side.
void render_debug_point(const float p[3], const float colour[3], float height) {
  glColor3f(0, 0, 0);
  square(p, 1.5f, p[1], false);
  square(p, 1.5f, p[1], true);
  glColor3fv(colour);
  for (float y : {p[1] + height, p[1] - height}) {
    square(p, 1, y, false);
    square(p, 1, y, true);
  }
}

void render_draw_bike_and_rider(RiderRecord *rider, int view_mode, const float eye[3]) {
  const float material[4] = {1, 1, 1, model_alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
  // A crashed rider no longer counts as first person here, so the swingarm and rear wheel are
  // drawn again. The choice of body and head still goes by view_mode alone.
  bool first_person = view_mode != BIKE_VIEW_OUTSIDE && rider->crash_timer == 0;
  RiderDrawing drawing;
  rider_drawn_body(rider, &drawing.body);
  world_matrix_axes(drawing.body.rotation, drawing.axes);
  const ModelMesh *body = body_model(rider, view_mode);
  if (body) pose_bones(rider, &drawing);

  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The order matters to the reflection pass, which stops at index 2 in first person.
  const Part bike_parts[4] = {{rider->frame_model, BODY_CHASSIS, false},
                              {rider->fork_upper_model, BODY_STEERING, false},
                              {rider->fork_lower_model, BODY_FORK_LOWER, false},
                              {rider->swingarm_model, BODY_SWINGARM, true}};
  const Part wheels[2] = {{rider->front_wheel_model, BODY_FRONT_WHEEL, false},
                          {rider->rear_wheel_model, BODY_REAR_WHEEL, true}};
  render_bind_model_textures(rider->bike_texture, rider->bike_normal_map, rider->bike_specular_map);
  for (const Part &part : bike_parts) {
    if (!(part.outside_only && first_person)) draw_part(rider, part.model, part.body, eye, false);
  }
  render_bind_model_textures(rider->wheel_texture, rider->wheel_normal_map, rider->wheel_specular_map);
  for (const Part &part : wheels) {
    if (!(part.outside_only && first_person)) draw_part(rider, part.model, part.body, eye, false);
  }
  if (body) {
    render_bind_model_textures(rider->body_texture, rider->body_normal_map, rider->body_specular_map);
    draw_skinned(body, &drawing, eye, false);
  }
  bool head = view_mode == BIKE_VIEW_OUTSIDE && rider->head_model;
  if (head) {
    render_bind_model_textures(rider->head_texture, rider->head_normal_map, rider->head_specular_map);
    draw_head(rider, &drawing, eye, false);
  }
  render_bind_model_textures(rider->number_plate_texture, 0, 0);
  draw_part(rider, rider->front_plate_model, BODY_STEERING, eye, false);
  draw_part(rider, rider->side_plates_model, BODY_CHASSIS, eye, false);
  bool rider_plate = view_mode == BIKE_VIEW_OUTSIDE && rider->rider_plate_model;
  if (rider_plate) {
    // The bones are not posed yet when the bike has no body model, and the plate needs them.
    if (!body) pose_bones(rider, &drawing);
    draw_skinned(rider->rider_plate_model, &drawing, eye, false);
  }

  glDisable(GL_LIGHTING);
  // From here each draw adds its colour to what the lit pass left, so the reflections must come
  // after all the lit parts.
  glBlendFunc(GL_ONE, GL_ONE);
  if (shaders_active) render_bind_unit(2, 0);
  glBindTexture(GL_TEXTURE_2D, (GLuint)sky_textures[5]);
  bool bound = false;
  for (int i = 0; i < 4; i++) {
    // First person the lower fork and swingarm get no reflection.
    if (first_person && i >= 2) break;
    if (reflects(bike_parts[i].model, &bound, rider->bike_normal_map)) {
      draw_part(rider, bike_parts[i].model, bike_parts[i].body, eye, true);
    }
  }
  // Each group has its own normal map. Without this reset the wheels would be drawn with the
  // bike's map still bound.
  bound = false;
  for (const Part &part : wheels) {
    if (!first_person && reflects(part.model, &bound, rider->wheel_normal_map)) {
      draw_part(rider, part.model, part.body, eye, true);
    }
  }
  bound = false;
  // The body test comes first, so a hidden body binds nothing.
  if (body && reflects(body, &bound, rider->body_normal_map)) draw_skinned(body, &drawing, eye, true);
  bound = false;
  if (head && reflects(rider->head_model, &bound, rider->head_normal_map)) draw_head(rider, &drawing, eye, true);
  bound = false;
  if (reflects(rider->front_plate_model, &bound, 0))
    draw_part(rider, rider->front_plate_model, BODY_STEERING, eye, true);
  if (reflects(rider->side_plates_model, &bound, 0))
    draw_part(rider, rider->side_plates_model, BODY_CHASSIS, eye, true);
  if (rider_plate && reflects(rider->rider_plate_model, &bound, 0)) {
    draw_skinned(rider->rider_plate_model, &drawing, eye, true);
  }

  // Returns to the fixed pipeline for whatever is drawn next. Lighting and the additive blend
  // function are not put back here, so later drawing has to set its own.
  if (shaders_active) {
    render_bind_unit(1, 0);
    shader_use(SHADER_FIXED);
  }
  if (verbose >= 2) draw_path(rider);
}
