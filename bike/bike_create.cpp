/*
 * Turns a bike definition into a live rider: shapes, textures and models first, then rigid bodies
 * at rest, the joints between them, the setup values and a reset. The order matters, because
 * joints take their anchors and zero positions from where the bodies stand when they are made. The
 * record keeps its own copy of the definition, which joint building and later resets read. Placing
 * a bike is a reset, then a turn about the origin, then a shift, applied alike to the whole set of
 * bodies. Textures and models that fail to load fall back in groups to the definition's own.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "core/string_suffix.h"
#include "core/vec.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "gfx/texture_extras.h"
#include "platform/vorl_log.h"
#include "terrain/terrain.h"

namespace {

// 128 x 128 RGBA with its mip levels.
constexpr unsigned long NUMBER_PLATE_BYTES = 87381;

// Points into the definition, so the result lives as long as that does. The rider's body takes the
// default case. These are the same coordinates create_joints uses for its anchors, so both must
// change together.
const float *rest_position(const BikeDefinition *d, int body) {
  switch (body) {
    case BODY_CHASSIS: return d->chassis_position;
    case BODY_FRONT_WHEEL: return d->front_wheel.axle;
    case BODY_REAR_WHEEL: return d->rear_wheel.axle;
    case BODY_STEERING: return d->steering_head;
    case BODY_FORK_LOWER: return d->fork_bottom;
    case BODY_SWINGARM: return d->swingarm_position;
    default: return d->rider_position;
  }
}

// Clears the force and torque accumulators as well as the velocities; anything added before the
// call would otherwise still push the body in the next physics step.
void place_at_rest(dBodyID body, const float *p) {
  dMatrix3 identity;
  dRSetIdentity(identity);
  dBodySetPosition(body, p[0], p[1], p[2]);
  dBodySetRotation(body, identity);
  dBodySetLinearVel(body, 0, 0, 0);
  dBodySetAngularVel(body, 0, 0, 0);
  dBodySetForce(body, 0, 0, 0);
  dBodySetTorque(body, 0, 0, 0);
}

// The library refuses a mass whose centre is off the body origin; sums of
// parts placed symmetrically can carry rounding residue, so move it back.
void centre_mass(dMass *m) {
  // The translation carries the inertia tensor along with the centre. It can itself leave a last
  // rounding bit, so the centre is then written as exact zeros.
  if (m->c[0] != 0 || m->c[1] != 0 || m->c[2] != 0) dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
  m->c[0] = m->c[1] = m->c[2] = 0;
}

// Models the fork as two upright cylinders, each with half of fork_mass, set half the spacing to
// either side and then leaned to the fork's angle. bike_create gives the result to both the
// steering and the lower fork body, so each of them weighs the full fork_mass.
void set_fork_mass(dBodyID body, const BikeDefinition *d) {
  dMass total, tube;
  dMassSetZero(&total);
  float half = d->fork_spacing / 2;
  for (int side = 0; side < 2; side++) {
    dMassSetCylinderTotal(&tube, d->fork_mass / 2, 2, d->fork_spacing / 8, d->fork_length_factor * 2 / 3);
    dMassTranslate(&tube, side ? -half : half, 0, 0);
    dMassAdd(&total, &tube);
  }
  dMatrix3 r;
  float dy = d->fork_bottom[1] - d->steering_head[1];
  // The lean that lays the cylinders' y axis along the line from steering head to fork bottom.
  // With dy = -2 and dz = 1 it is atan(-0.5), about -26.6 degrees, which turns (0, 1, 0) into (0,
  // 0.89, -0.45), parallel to that line. A zero dy would divide by zero, so no lean is applied
  // then.
  float rake = dy != 0 ? atanf((d->fork_bottom[2] - d->steering_head[2]) / dy) : 0;
  dRFromAxisAndAngle(r, 1, 0, 0, rake);
  dMassRotate(&total, r);
  centre_mass(&total);
  dBodySetMass(body, &total);
}

// Two square bars as long as the distance from pivot to axle, half a chassis width to either side.
// Each weighs swingarm_plate_mass, so the body weighs twice that.
void set_swingarm_mass(dBodyID body, const BikeDefinition *d) {
  const float *axle = d->rear_wheel.axle, *pivot = d->swingarm_pivot;
  float w = d->chassis_size[0];
  float dx = axle[0] - pivot[0], dy = axle[1] - pivot[1], dz = axle[2] - pivot[2];
  float length = sqrtf(dx * dx + dy * dy + dz * dz);
  dMass total, plate;
  dMassSetZero(&total);
  for (int side = 0; side < 2; side++) {
    dMassSetBoxTotal(&plate, d->swingarm_plate_mass, w / 4, w / 4, length);
    dMassTranslate(&plate, side ? -w / 2 : w / 2, 0, 0);
    dMassAdd(&total, &plate);
  }
  dMatrix3 r;
  // The bars are built along z and tilted onto the line from pivot to axle. For dy = -0.3 and dz =
  // -0.4 the angle is -36.9 degrees, which takes (0, 0, 1) to (0, 0.6, 0.8), the same line. The
  // minus sign is there because a positive turn about x tips z downwards.
  dRFromAxisAndAngle(r, 1, 0, 0, dz != 0 ? -atanf(dy / dz) : 0);
  dMassRotate(&total, r);
  centre_mass(&total);
  dBodySetMass(body, &total);
}

// The joint must be attached before its anchor and axis are set: the library converts these world
// values into the two bodies' own frames, and takes the current relative pose as angle zero.
dJointID make_hinge(dBodyID a, dBodyID b, const float *anchor, float ax, float ay, float az) {
  dJointID j = dJointCreateHinge(physics_world, nullptr);
  dJointAttach(j, a, b);
  dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
  dJointSetHingeAxis(j, ax, ay, az);
  return j;
}

// Needs all bodies at their rest positions with no rotation, since the anchors are world
// coordinates from the definition and every stop below is measured from this pose.
void create_joints(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  dBodyID *b = rider->bodies;
  // Points up the fork, from its bottom to the steering head. The steering hinge and the fork
  // slider share it, so the fork slides along the line it steers about. The library normalises the
  // axis, so its length does not matter.
  float steer_axis[3] = {d->steering_head[0] - d->fork_bottom[0], d->steering_head[1] - d->fork_bottom[1],
                         d->steering_head[2] - d->fork_bottom[2]};
  dJointID *j = rider->joints;
  j[JOINT_FRONT_AXLE] = make_hinge(b[BODY_FORK_LOWER], b[BODY_FRONT_WHEEL], d->front_wheel.axle, 1, 0, 0);
  j[JOINT_REAR_AXLE] = make_hinge(b[BODY_SWINGARM], b[BODY_REAR_WHEEL], d->rear_wheel.axle, 1, 0, 0);
  j[JOINT_STEERING] = make_hinge(b[BODY_STEERING], b[BODY_CHASSIS], d->steering_head, steer_axis[0], steer_axis[1],
                                 steer_axis[2]);
  // The mechanical limit of the steering, 45 degrees either way from straight ahead.
  dJointSetHingeParam(j[JOINT_STEERING], dParamLoStop, -QUARTER_PI);
  dJointSetHingeParam(j[JOINT_STEERING], dParamHiStop, QUARTER_PI);

  j[JOINT_FORK] = dJointCreateSlider(physics_world, nullptr);
  dJointAttach(j[JOINT_FORK], b[BODY_STEERING], b[BODY_FORK_LOWER]);
  dJointSetSliderAxis(j[JOINT_FORK], steer_axis[0], steer_axis[1], steer_axis[2]);
  dJointSetSliderParam(j[JOINT_FORK], dParamBounce, 0);
  // The slider reads zero at rest and goes negative as the steering body sinks towards the lower
  // fork, so the travel lies below zero.
  dJointSetSliderParam(j[JOINT_FORK], dParamLoStop, -d->fork_travel);
  // The reset puts the fork exactly at full extension with every body moving
  // together; a stop sitting exactly there is a degenerate row that makes the
  // physics library's pivoting solve fail as soon as the rider coupling
  // pushes. A stop a millionth of a foot out is the same fork without that.
  dJointSetSliderParam(j[JOINT_FORK], dParamHiStop, 1e-6);

  j[JOINT_SWINGARM] = dJointCreateHinge(physics_world, nullptr);
  dJointAttach(j[JOINT_SWINGARM], b[BODY_SWINGARM], b[BODY_CHASSIS]);
  dJointSetHingeAnchor(j[JOINT_SWINGARM], d->swingarm_pivot[0], d->swingarm_pivot[1], d->swingarm_pivot[2]);
  dJointSetHingeParam(j[JOINT_SWINGARM], dParamBounce, 0);
  dJointSetHingeAxis(j[JOINT_SWINGARM], 1, 0, 0);
  // The stops are angles in radians from the rest pose. The arm rests on its upper stop at 0 and
  // swings towards -swingarm_travel as the suspension is used.
  dJointSetHingeParam(j[JOINT_SWINGARM], dParamLoStop, -d->swingarm_travel);
  dJointSetHingeParam(j[JOINT_SWINGARM], dParamHiStop, 0);

  // The far anchor makes the turn about axis 2 an almost straight up-and-down
  // travel; the suspension along axis 1 lets the rider slide on the diagonal.
  j[JOINT_RIDER] = dJointCreateHinge2(physics_world, nullptr);
  dJointAttach(j[JOINT_RIDER], b[BODY_RIDER], b[BODY_CHASSIS]);
  // The anchor lies 50 feet along -z at the rider's height. Half a foot of vertical movement is
  // then a turn of about 0.01 radian and shifts a rider near z = 0 only some 0.0025 feet along z.
  dJointSetHinge2Anchor(j[JOINT_RIDER], 0, d->rider_position[1], -50);
  const dReal axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
  dJointSetHinge2Axes(j[JOINT_RIDER], axis1, axis2);
  // Both stops at zero lock the turn about axis 1, so the rider cannot twist around the diagonal
  // he slides on.
  dJointSetHinge2Param(j[JOINT_RIDER], dParamLoStop, 0);
  dJointSetHinge2Param(j[JOINT_RIDER], dParamHiStop, 0);

  // The library keeps these pointers and writes the joint forces through them on each step, so the
  // record must stay at the same address for as long as its joints exist.
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) dJointSetFeedback(j[i], &rider->joint_feedback[i]);
}

// Only NULL selects the fallback; an empty name counts as given.
const char *pick_name(const char *given, const char *fallback) { return given ? given : fallback; }

// Returns 0 without a name, the same value load_assets takes as a texture that did not load.
int load_texture(const char *name) { return name ? texture_load(name) : 0; }

// Reads "[key%f,%f,%f" from a texture's text into a colour.
void read_plate_colour(const char *text, const char *key, unsigned char colour[3]) {
  // The key includes its opening bracket and colon, so the numbers start right after it. A missing
  // text, a missing key or fewer than three numbers leaves the caller's default colour untouched.
  const char *at = text ? strstr(text, key) : nullptr;
  if (!at) return;
  float v[3];
  if (sscanf(at + strlen(key), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3) return;
  for (int i = 0; i < 3; i++) {
    // A NaN becomes 0 and the rest is clamped to 0..1 before the cast, because converting a float
    // outside the range of unsigned char is undefined. 0.5 gives 127 and 2.0 gives 255.
    float c = v[i] != v[i] ? 0 : (v[i] < 0 ? 0 : (v[i] > 1 ? 1 : v[i]));
    colour[i] = (unsigned char)(c * 255);
  }
}

// Looks for maps beside the texture in use first, then under the stem of the default texture. With
// default "@bike.png" and name "skins/bike-red-7.png" the second stem is "@bike-red".
void load_maps(const char *default_name, const char *name, int *normal, int *specular) {
  // The variant only lends its stem: the map names are made from it.
  char *variant = bike_variant_file_name(default_name, name, ".foo");
  // Without a tag in the name there is no variant, and the plain default texture supplies the
  // second stem.
  const char *other = variant ? variant : default_name;
  *normal = bike_load_normal_map(name, other);
  *specular = bike_load_specular_map(name, other);
  free(variant);
}

// Loads everything by the requested names, then checks group by group and reloads a failed group
// from the definition. The name parameters are overwritten on a fallback, so they end up naming
// what was really loaded. The fallback is tried once; if it fails too, the texture stays 0 or the
// model null.
void load_assets(RiderRecord *rider, const BikeDefinition *d, const char *body_name, const char *head_name,
                 const char *bike_name, const char *wheel_name) {
  rider->bike_texture = load_texture(bike_name);
  rider->wheel_texture = load_texture(wheel_name);
  rider->body_texture = load_texture(body_name);
  rider->head_texture = load_texture(head_name);

  // The bike's models are loaded through one function so that the fallback repeats exactly the
  // same set with another texture name.
  auto load_bike_models = [&](const char *texture) {
    rider->frame_model = bike_load_model_variant(d->frame_model, texture, 1);
    rider->side_plates_model = bike_load_model_variant(d->side_plates_model, texture, 1);
    rider->fork_upper_model = bike_load_model_variant(d->fork_upper_model, texture, 1);
    rider->front_plate_model = bike_load_model_variant(d->front_plate_model, texture, 1);
    rider->fork_lower_model = bike_load_model_variant(d->fork_lower_model, texture, 1);
    rider->swingarm_model = bike_load_model_variant(d->swingarm_model, texture, 1);
  };
  auto load_wheel_models = [&](const char *texture) {
    rider->front_wheel_model = bike_load_model_variant(d->front_wheel_model, texture, 1);
    rider->rear_wheel_model = bike_load_model_variant(d->rear_wheel_model, texture, 1);
  };
  load_bike_models(bike_name);
  load_wheel_models(wheel_name);
  rider->rider_plate_model = bike_load_model_variant(d->rider_plate_model, body_name, 0);
  rider->body_model = bike_load_model_variant(d->body_model, body_name, 1);
  rider->body_fp_model = bike_load_model_variant(d->body_fp_model, body_name, 0);
  rider->head_model = bike_load_model_variant(d->head_model, head_name, 1);

  // Each group falls back to the bike's own colours on its own.
  if (!rider->bike_texture || !rider->frame_model) {
    // Texture and models are replaced together even if just one of them failed, because models are
    // picked by the texture's tag and a mixed pair would not fit. Of the bike's models, only a
    // missing frame triggers this.
    bike_name = d->bike_texture;
    rider->bike_texture = load_texture(bike_name);
    load_bike_models(bike_name);
  }
  // One missing wheel model is enough to replace both wheels and their texture, which keeps front
  // and rear a matching pair.
  if (!rider->wheel_texture || !rider->front_wheel_model || !rider->rear_wheel_model) {
    wheel_name = d->wheel_texture;
    rider->wheel_texture = load_texture(wheel_name);
    load_wheel_models(wheel_name);
  }
  // The rider plate and body_fp models are optional: they load without a warning, and their
  // absence does not cause a fallback.
  if (!rider->body_texture || !rider->body_model) {
    body_name = d->body_texture;
    rider->body_texture = load_texture(body_name);
    rider->rider_plate_model = bike_load_model_variant(d->rider_plate_model, body_name, 0);
    rider->body_model = bike_load_model_variant(d->body_model, body_name, 1);
    rider->body_fp_model = bike_load_model_variant(d->body_fp_model, body_name, 0);
  }
  if (!rider->head_texture || !rider->head_model) {
    head_name = d->head_texture;
    rider->head_texture = load_texture(head_name);
    rider->head_model = bike_load_model_variant(d->head_model, head_name, 1);
  }
  // Recorded after the fallbacks, so the names match the loaded textures. bike_create derives the
  // normal and specular map names from these fields.
  rider->bike_texture_name = bike_name ? string_intern(bike_name) : nullptr;
  rider->wheel_texture_name = wheel_name ? string_intern(wheel_name) : nullptr;
  rider->body_texture_name = body_name ? string_intern(body_name) : nullptr;
  rider->head_texture_name = head_name ? string_intern(head_name) : nullptr;
}

// Must run after load_assets, since the plate colours come from the text of the bike texture
// finally chosen. Without such text the plate is black digits on white.
void make_number_plate(RiderRecord *rider, const char *number) {
  unsigned char plate[3] = {255, 255, 255}, digits[3] = {0, 0, 0};
  const char *text = rider->bike_texture ? texture_text(rider->bike_texture) : nullptr;
  read_plate_colour(text, "[numberbackground:", plate);
  read_plate_colour(text, "[numberforeground:", digits);
  // Cuts a long number to the size of the field and ends it with a zero, so "12345678" is kept as
  // "1234567". The plate is drawn from this copy and shows the same digits.
  snprintf(rider->number, sizeof rider->number, "%s", number ? number : "");
  rider->number_plate_texture = texture_number_plate(rider->number, 128, 128, plate, digits);
}

}  // namespace

// An unknown name containing "125" gets the first definition whose name also contains "125"; any
// other unknown name looks for "250f". If neither pattern matches a row, the first row is used, so
// the null-terminated table must hold at least one. model_name must not be null.
const BikeDefinition *bike_definition_for(const char *model_name) {
  const BikeDefinition *d = bike_definition_find(model_name);
  if (d) return d;
  const char *pattern = strstr(model_name, "125") ? "125" : "250f";
  d = bike_definitions[0];
  for (int i = 0; bike_definitions[i]; i++)
    if (strstr(bike_definitions[i]->model_name, pattern)) {
      d = bike_definitions[i];
      break;
    }
  console_messagef("bike info for '%.20s' not found using '%.20s' instead", model_name, d->model_name);
  return d;
}

// Builds a wheel as a solid hub sphere plus 16 small spheres around the rim, each with a sixteenth
// of the tyre mass. Putting that mass at ring_radius gives the wheel the inertia of a ring rather
// than of a ball.
void bike_set_wheel_mass(dBodyID body, const BikeWheelDefinition *wheel) {
  dMass total, tyre;
  dMassSetSphereTotal(&total, wheel->hub_mass, wheel->hub_radius);
  dMassSetSphereTotal(&tyre, wheel->tyre_mass / 16, wheel->tube_radius);
  dMassTranslate(&tyre, 0, wheel->ring_radius, 0);
  dMatrix3 step;
  dRFromAxisAndAngle(step, 1, 0, 0, EIGHTH_PI);
  for (int i = 0; i < 16; i++) {
    // Rotating the mass moves its centre as well as its inertia, so the same sphere is added again
    // 22.5 degrees further round the axle. 16 * 22.5 = 360 closes the ring; the rounding gathered
    // on the way is removed by centre_mass.
    dMassAdd(&total, &tyre);
    dMassRotate(&tyre, step);
  }
  centre_mass(&total);
  dBodySetMass(body, &total);
}

// The tag runs from the first dash of the texture's file name up to, but not including, the
// second. Path "@bikes/frame.zm" with texture "skins/bike-red-7.png" and ".zm" gives
// "@bikes/frame-red.zm". A texture such as "bike-red.png" has one dash and so no tag. The caller
// frees the result.
char *bike_variant_file_name(const char *path, const char *texture_name, const char *extension) {
  if (!path || !texture_name) return nullptr;
  const char *slash = strrchr(path, '/');
  // Searching from the last slash on keeps a dot in a folder name from being taken for the start
  // of the extension.
  const char *dot = strrchr(slash ? slash : path, '.');
  if (!dot) return nullptr;
  const char *texture_slash = strrchr(texture_name, '/');
  const char *tag = strchr(texture_slash ? texture_slash : texture_name, '-');
  if (!tag) return nullptr;
  const char *tag_end = strchr(tag + 1, '-');
  if (!tag_end) return nullptr;
  size_t stem = (size_t)(dot - path), tag_length = (size_t)(tag_end - tag), ext = strlen(extension);
  char *out = static_cast<char *>(xmalloc(stem + tag_length + ext + 1));
  memcpy(out, path, stem);
  memcpy(out + stem, tag, tag_length);
  // The extra byte copies the extension's terminating zero.
  memcpy(out + stem + tag_length, extension, ext + 1);
  return out;
}

// Tries the tagged name beside the plain model first, then the same file name in the texture's own
// folder: "@bikes/frame-red.zm", then "skins/frame-red.zm". warn is 0 for models a bike can do
// without. Returns null if nothing loads.
ModelMesh *bike_load_model_variant(const char *path, const char *texture_name, int warn) {
  // A tagged texture names its own models: the plain ones would wear it
  // wrongly, so they are never tried for it.
  char *variant = bike_variant_file_name(path, texture_name, ".zm");
  if (variant) {
    ModelMesh *model = model_load(variant);
    if (!model) {
      const char *texture_slash = strrchr(texture_name, '/');
      if (texture_slash) {
        const char *variant_slash = strrchr(variant, '/');
        // Strips the variant down to its bare file name. A name without folders may still begin
        // with '@', which belongs at the front of a whole path and must not land behind the
        // texture's folder.
        const char *file = variant_slash ? variant_slash + 1 : (variant[0] == '@' ? variant + 1 : variant);
        // Counts the slash too, so "skins/" is 6 and the file name can be copied straight after
        // it.
        size_t folder = (size_t)(texture_slash - texture_name) + 1;
        char *in_folder = static_cast<char *>(xmalloc(folder + strlen(file) + 1));
        memcpy(in_folder, texture_name, folder);
        strcpy(in_folder + folder, file);
        model = model_load(in_folder);
        if (!model && warn) console_messagef("Warning: Can't load %.450s or %.450s", variant, in_folder);
        free(in_folder);
      } else if (warn) {
        console_messagef("Warning: Can't load %.900s", variant);
      }
    }
    free(variant);
    return model;
  }
  free(variant);
  ModelMesh *model = model_load(path);
  if (!model && warn) console_messagef("Warning: Can't load %.900s", path);
  return model;
}

namespace {

// Tries all three suffixes on the texture's own name before turning to the other name, so a map
// made for this texture wins over a shared one whatever its format. A null name or one without a
// dot is skipped. Returns 0 if none loads, and also when shaders are off, without touching any
// file.
int load_map(const char *name, const char *other, const char *const suffixes[3]) {
  if (!shaders_active) return 0;
  const char *names[2] = {name, other};
  for (const char *n : names) {
    if (!n) continue;
    const char *dot = strrchr(n, '.');
    if (!dot) continue;
    for (int i = 0; i < 3; i++) {
      char *candidate = string_replace_suffix(n, dot, suffixes[i]);
      if (!candidate) continue;
      int texture = texture_load(candidate);
      free(candidate);
      if (texture) return texture;
    }
  }
  return 0;
}

}  // namespace

int bike_load_normal_map(const char *name, const char *other_name) {
  static const char *const suffixes[3] = {"_norm.seq", "_norm.png", "_norm.ppm"};
  return load_map(name, other_name, suffixes);
}

int bike_load_specular_map(const char *name, const char *other_name) {
  static const char *const suffixes[3] = {"_spec.seq", "_spec.png", "_spec.ppm"};
  return load_map(name, other_name, suffixes);
}

// The caller owns the returned record and releases it with bike_free. The bodies and joints go
// into physics_world, which must exist by then.
RiderRecord *bike_create(const char *model_name, int slot, const char *number, const char *body_texture,
                         const char *head_texture, const char *bike_texture, const char *wheel_texture) {
  const BikeDefinition *d = bike_definition_for(model_name);
  RiderRecord *rider = static_cast<RiderRecord *>(xmalloc(sizeof(RiderRecord)));
  // Later steps count on the zeros: fields with no assignment here, such as the other two parts of
  // the wheel axles, start out as 0 or null.
  memset(rider, 0, sizeof *rider);

  const char *shape_names[7] = {d->frame_shape, d->fork_upper_shape,  d->fork_lower_shape, d->swingarm_shape,
                                d->rider_shape, d->front_wheel_shape, d->rear_wheel_shape};
  CollisionShape **shapes[7] = {&rider->frame_shape,     &rider->fork_upper_shape, &rider->fork_lower_shape,
                                &rider->swingarm_shape,  &rider->rider_shape,      &rider->front_wheel_shape,
                                &rider->rear_wheel_shape};
  // A part without a shape name keeps a null shape, which bike_free can pass to free as it is.
  for (int i = 0; i < 7; i++) *shapes[i] = shape_names[i] ? shape_instance_new(shape_names[i]) : nullptr;

  load_assets(rider, d, pick_name(body_texture, d->body_texture), pick_name(head_texture, d->head_texture),
              pick_name(bike_texture, d->bike_texture), pick_name(wheel_texture, d->wheel_texture));
  make_number_plate(rider, number);
  load_maps(d->bike_texture, rider->bike_texture_name, &rider->bike_normal_map, &rider->bike_specular_map);
  load_maps(d->wheel_texture, rider->wheel_texture_name, &rider->wheel_normal_map, &rider->wheel_specular_map);
  load_maps(d->body_texture, rider->body_texture_name, &rider->body_normal_map, &rider->body_specular_map);
  load_maps(d->head_texture, rider->head_texture_name, &rider->head_normal_map, &rider->head_specular_map);

  // Has to come before create_joints, bike_set_defaults and bike_reset, which read the copy in the
  // record and not d.
  rider->def = *d;
  rider->engine_inertia = d->engine_inertia;

  for (int i = 0; i < BIKE_BODY_COUNT; i++) rider->bodies[i] = dBodyCreate(physics_world);
  // Wheels spin fast, and the library's default orientation update loses accuracy at high angular
  // speed. The finite mode costs more per step, so just the two wheels use it.
  dBodySetFiniteRotationMode(rider->bodies[BODY_FRONT_WHEEL], 1);
  dBodySetFiniteRotationMode(rider->bodies[BODY_REAR_WHEEL], 1);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) place_at_rest(rider->bodies[i], rest_position(d, i));
  bike_set_rider_mass_distribution(rider, 1.0f / 3.0f);
  bike_set_wheel_mass(rider->bodies[BODY_FRONT_WHEEL], &d->front_wheel);
  bike_set_wheel_mass(rider->bodies[BODY_REAR_WHEEL], &d->rear_wheel);
  set_fork_mass(rider->bodies[BODY_STEERING], d);
  set_fork_mass(rider->bodies[BODY_FORK_LOWER], d);
  set_swingarm_mass(rider->bodies[BODY_SWINGARM], d);

  WheelState *wheels[2] = {&rider->front, &rider->rear};
  const BikeWheelDefinition *wheel_defs[2] = {&d->front_wheel, &d->rear_wheel};
  for (int i = 0; i < 2; i++) {
    wheels[i]->body = rider->bodies[i == 0 ? BODY_FRONT_WHEEL : BODY_REAR_WHEEL];
    // Together with the zeroed record this makes the axle (1, 0, 0), the direction of the axle
    // hinges in create_joints.
    wheels[i]->axle[0] = 1;
    wheels[i]->ring_radius = wheel_defs[i]->ring_radius;
    wheels[i]->tube_radius = wheel_defs[i]->tube_radius;
  }
  create_joints(rider);

  // The stamp and line arrays start small; a failed allocation leaves an
  // empty array that the first push tries to grow again.
  vorl_array_create(&rider->gate_steps, sizeof(int), 16);
  vorl_array_create(&rider->line_recordings[0], sizeof(LinePoint), 16);
  vorl_array_create(&rider->line_recordings[1], sizeof(LinePoint), 16);
  vorl_array_create(&rider->autopilot_path, sizeof(LinePoint), 16);

  bike_set_defaults(rider);
  // Summed from the masses the library holds, once all of them are set, so it includes both fork
  // bodies and both swingarm bars as they were built.
  rider->total_mass = 0;
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dMass m;
    dBodyGetMass(rider->bodies[i], &m);
    rider->total_mass += (float)m.mass;
  }
  // Needed even on a fresh record, because several fields start at values other than zero, such as
  // the -1 markers and a land_damping of 1.
  bike_reset(rider);
  rider->slot = slot;
  return rider;
}

RiderRecord *bike_create_for(const RiderIdentity *identity, int slot) {
  return bike_create(bike_model_alias(identity->model), slot, identity->number, identity->body_texture,
                     identity->head_texture, identity->bike_texture, identity->wheel_texture);
}

// Accepts null. Joints go before the bodies they connect, and the record goes last because the
// joints' feedback pointers lead into it. The shape instances belong to the rider and are freed
// with it.
void bike_free(RiderRecord *rider) {
  if (!rider) return;
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) dJointDestroy(rider->joints[i]);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodyDestroy(rider->bodies[i]);
  vorl_array_free(&rider->gate_steps);
  vorl_array_free(&rider->line_recordings[0]);
  vorl_array_free(&rider->line_recordings[1]);
  vorl_array_free(&rider->autopilot_path);
  // Only a plate that was made counted its memory.
  if (rider->number_plate_texture) {
    texture_delete(rider->number_plate_texture);
    // One plate counts 128 * 128 * 4 = 65536 bytes plus about a third for its mips, 87381 in all.
    // The count stops at 0 instead of wrapping round if it holds less than that.
    texture_memory_used = texture_memory_used >= NUMBER_PLATE_BYTES ? texture_memory_used - NUMBER_PLATE_BYTES : 0;
  }
  free(rider->frame_shape);
  free(rider->fork_upper_shape);
  free(rider->fork_lower_shape);
  free(rider->swingarm_shape);
  free(rider->rider_shape);
  free(rider->front_wheel_shape);
  free(rider->rear_wheel_shape);
  free(rider);
}

// Gives a setup that can be ridden before bike_apply_setup is called. It reads rider->def, so the
// definition must have been copied in already.
void bike_set_defaults(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  // At least three teeth on either sprocket keeps the ratio finite and above zero, even for a
  // definition that holds 0. With 50 rear and 13 front teeth final_drive is about 3.85.
  float rear = d->rear_teeth < 3 ? 3 : d->rear_teeth, front = d->countershaft_teeth < 3 ? 3 : d->countershaft_teeth;
  rider->final_drive = rear / front;
  rider->fork_compression = d->fork_compression_base;
  rider->fork_rebound = d->fork_rebound_base;
  // Springs and preloads start midway through the definition's range, while the oil level starts
  // at its minimum.
  rider->fork_spring = (d->fork_spring_min + d->fork_spring_max) * 0.5f;
  rider->fork_preload = (d->fork_preload_min + d->fork_preload_max) * 0.5f;
  rider->fork_oil = d->fork_oil_min;
  rider->shock_compression = d->shock_compression_base;
  rider->shock_rebound = d->shock_rebound_base;
  rider->shock_spring = (d->shock_spring_min + d->shock_spring_max) * 0.5f;
  rider->shock_preload = (d->shock_preload_min + d->shock_preload_max) * 0.5f;
  // Rider springs and damping are fractions here; bike_apply_setup reaches the same 0.5 from a
  // setup value of 50.
  rider->rider_vertical_spring = 0.5f;
  rider->rider_vertical_damping = 0.5f;
  rider->rider_forward_spring = 0.5f;
  rider->rider_forward_damping = 0.5f;
  rider->roll_damping = 60;
  rider->leveling = 20;
  rider->roll_limit_factor = 10;
  rider->roll_limit_angle = (float)QUARTER_PI;
  rider->steering_damping = 45;
  rider->steering_strength = 75;
  rider->max_steering_force = 400;
  rider->direct_steering = 1;
  rider->slow_damping_speed = 0;
  rider->slow_damping_factor = 1;
  rider->land_damping_falloff = 0.25f;
  rider->land_damping_factor = 2;
  rider->auto_clutch_rpms = 5000;
  rider->front_brake_torque = 250;
  rider->rear_brake_torque = 250;
  rider->max_dab_speed = 15 + 15;
  rider->full_lock_speed = 10;
  rider->restricted_lock_speed = 50;
  // 5 degrees in radians, the unit bike_apply_setup converts to as well.
  rider->restricted_lock_angle = 0.0872665f;
  // Assigns the whole flag word, so any option set earlier is switched off unless it is named
  // here.
  rider->options = OPTION_UNLOADED_STEERING | OPTION_STOP_WHEELIES_BRAKE | OPTION_FRONT_ANTILOCK;
}

// Clears the race, autopilot, control and engine state and puts the bodies at rest. The values
// from bike_set_defaults or bike_apply_setup and the slot survive, so a bike can be reset without
// applying its setup again.
void bike_reset(RiderRecord *rider) {
  rider->gates_passed = 0;
  rider->gear = 0;
  rider->last_shift_request = 0;
  // Setting the counts to zero empties the arrays but keeps their storage for the next run.
  rider->gate_steps.count = 0;
  rider->line_recordings[0].count = 0;
  rider->line_recordings[1].count = 0;
  rider->line_spoiled_mask = 0;
  rider->autopilot_path.count = 0;
  rider->next_plan_section = 0;
  rider->path_cursor = 0;
  rider->last_cursor_step = 0;
  rider->recovery_countdown = 0;
  rider->personality = 0;
  rider->start_timer = 0;
  rider->throttle_limiter = 0;
  rider->throttle = rider->clutch = rider->front_brake = rider->rear_brake = 0;
  rider->steer = rider->dab = rider->dab_pose = rider->back_up = rider->lean = 0;
  rider->engine_angle = 0;
  rider->engine_speed = 0;
  memset(rider->picked_line_ids, 0, sizeof rider->picked_line_ids);
  rider->set_down_spot[0] = rider->set_down_spot[1] = 0;
  rider->set_down_gates = -1;
  // A step far in the past, so the start of a run does not look as if a slowdown had just
  // happened; 0 would be a real step.
  rider->last_lean_slowdown_step = -1000000;
  rider->roll_hold = 0;
  rider->last_bike_contact_step = -1;
  rider->finished = 0;
  rider->mishap = 0;
  rider->land_damping = 1;
  bike_rest_pose(rider);
  memset(rider->ruts, 0, sizeof rider->ruts);
  rider->rut_tail = rider->rut_head = 0;
}

// Moves every body and not just the chassis, because joints only hold together what already fits:
// a single body put back alone would be dragged by the others.
void bike_rest_pose(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  for (int i = 0; i < BIKE_BODY_COUNT; i++) place_at_rest(rider->bodies[i], rest_position(d, i));
  // Seated again: no crash runs on, and nothing remembered of the old pose
  // (velocities, joint forces, bike contacts) is read as a jolt.
  rider->crash_timer = 0;
  rider->at_field_wall = 0;
  memset(rider->rider_velocity_ring, 0, sizeof rider->rider_velocity_ring);
  rider->contact_partner = rider->contact_since = rider->contact_seen = -1;

  dBodyID chassis = rider->bodies[BODY_CHASSIS], body = rider->bodies[BODY_RIDER];
  dVector3 seat;
  // The rider's offset is expressed relative to the chassis, so the seat follows the chassis's
  // position and rotation. At rest, with no rotation, this comes to rider_position itself.
  dBodyGetRelPointPos(chassis, d->rider_position[0] - d->chassis_position[0],
                      d->rider_position[1] - d->chassis_position[1], d->rider_position[2] - d->chassis_position[2],
                      seat);
  dBodySetPosition(body, seat[0], seat[1], seat[2]);
  dBodySetRotation(body, dBodyGetRotation(chassis));
  // Couples the rider to the chassis again if the joint had been released. Both bodies are back in
  // the pose the joint was built in, so it has no error to pull on.
  dJointAttach(rider->joints[JOINT_RIDER], body, chassis);

  // Taken after the rider is seated, so the stored positions are those of the final rest pose.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(rider->bodies[i]);
    for (int k = 0; k < 3; k++) rider->last_placed_positions[i][k] = (float)p[k];
  }
  memset(rider->joint_feedback, 0, sizeof rider->joint_feedback);
}

// Converts the setup's units on the way in: degrees to radians, percentages to fractions and miles
// per hour to feet per second. Values go through the bike_set functions rather than straight into
// the fields.
void bike_apply_setup(RiderRecord *rider, const BikeSetup *s) {
  const double degrees = PI / 180;
  bike_set_leveling(rider, s->leveling);
  bike_set_roll_damping(rider, s->roll_damping);
  bike_set_roll_limit_angle(rider, (float)(s->roll_limit_angle * degrees));
  bike_set_roll_limit_factor(rider, s->roll_limit_factor);
  bike_set_steering_damping(rider, s->steering_damping);
  bike_set_steering_strength(rider, s->steering_strength);
  bike_set_max_steering_force(rider, s->max_steering_force);
  // no_arcade overrides whatever level of arcade physics the setup asks for.
  bike_set_arcade_physics(rider, s->no_arcade ? 0 : s->arcade_physics);
  bike_set_front_antilock(rider, s->front_brake);
  bike_set_rear_antilock(rider, s->rear_brake);
  static const int stop_wheelies_modes[3] = {0, 3, 2};
  int choice = s->stop_wheelies;
  // The setup's choices 0, 1 and 2 map to modes 0, 3 and 2. A choice outside the table is checked
  // before the look-up and becomes 0.
  bike_set_stop_wheelies(rider, choice >= 0 && choice < 3 ? stop_wheelies_modes[choice] : 0);
  bike_set_auto_shift(rider, s->automatic_shifting);
  bike_set_auto_dab(rider, s->dab_when_stopped);
  bike_set_direct_steering(rider, s->direct_steering);
  bike_set_slow_damping_speed(rider, s->slow_damping_speed);
  bike_set_slow_damping_factor(rider, s->slow_damping_factor);
  bike_set_land_damping_falloff(rider, s->land_damping_falloff);
  bike_set_land_damping_factor(rider, s->land_damping_factor);
  bike_set_full_lock_speed(rider, s->full_lock_speed);
  bike_set_restricted_lock_speed(rider, s->restricted_lock_speed);
  bike_set_restricted_lock_angle(rider, (float)(s->restricted_lock_angle * degrees));
  bike_set_auto_clutch_rpms(rider, s->auto_clutch_rpms);
  bike_set_front_brake_torque(rider, s->front_brake_torque);
  bike_set_rear_brake_torque(rider, s->rear_brake_torque);
  // 5280 feet over 3600 seconds: 30 mph becomes 44 feet per second.
  bike_set_max_dab_speed(rider, (float)(s->max_dab_speed_mph * 1.4666666666666666));
  bike_set_sprocket_adjustment(rider, s->countershaft_sprocket, s->rear_sprocket);
  // An exponential scale centred on 50: a setting of 0 gives 0.5, 50 gives 1 and 100 gives 2, so
  // equal steps of the setting change the damping by equal ratios.
  auto damping = [](float v) { return (float)pow(2.0, v * 0.02 - 1); };
  bike_set_fork_setup(rider, damping(s->fork_compression), damping(s->fork_rebound), s->fork_spring * 0.01f,
                      s->fork_preload * 0.01f, s->fork_oil_level * 0.01f);
  bike_set_shock_setup(rider, damping(s->shock_compression), damping(s->shock_rebound), s->shock_spring * 0.01f,
                       s->shock_preload * 0.01f);
  bike_set_rider_springs(rider, s->rider_vertical_spring * 0.01f, s->rider_forward_spring * 0.01f);
  bike_set_rider_damping(rider, s->rider_vertical_damping * 0.01f, s->rider_forward_damping * 0.01f);
  // Passed on unscaled, unlike the percentages above; bike_create starts from one third.
  bike_set_rider_mass_distribution(rider, s->rider_mass_distribution);
}

namespace {

// The last guard before the physics library, which aborts on a NaN: a pose
// built from a bad number is refused and the bike stays where it was.
bool pose_ok(const char *operation, std::initializer_list<float> values) {
  // Infinities are refused as well as NaN. The log line carries the operation's name, so a bad
  // pose can be traced to its caller.
  for (float v : values) {
    if (std::isfinite(v)) continue;
    vorl_log("%s: refusing a non-finite pose\n", operation);
    return false;
  }
  return true;
}

}  // namespace

// Shifts all bodies by the same amount, so their relative poses, and with them the joints, stay as
// they were. Velocities are not touched.
void bike_translate(RiderRecord *rider, float dx, float dy, float dz) {
  if (!pose_ok("bike_translate", {dx, dy, dz})) return;
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(rider->bodies[i]);
    dBodySetPosition(rider->bodies[i], p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

// Each try starts over from a reset, because bike_rotate_about_origin needs a fresh pose and
// bike_translate adds to the present one. From y = 10 the heights are 10, 10.25, 10.5 and so on;
// the last possible try is 1023.75 feet above the first. The resets also clear the race state.
void bike_stand_on_ground(RiderRecord *rider, float x, float y, float z, float yaw) {
  const int max_raises = 4096;
  for (int step = 0; step < max_raises; step++) {
    bike_reset(rider);
    bike_rotate_about_origin(rider, 0, 1, 0, yaw);
    bike_translate(rider, x, y, z);
    // Raised for the next try before the result is known; the bike itself still stands at the old
    // height when the loop ends.
    y += 0.25f;
    int touching = bike_collide_terrain(rider);
    // Throws away the contact joints of this probe, so they neither pile up over the tries nor act
    // in the next physics step.
    dJointGroupEmpty(contact_group);
    if (!touching) break;
  }
}

// Sets each orientation to R instead of multiplying R onto the old one, so a second call would
// turn the positions twice but not the orientations. A yaw of 90 degrees about y takes a point at
// (0, 0, 1) to (1, 0, 0).
void bike_rotate_about_origin(RiderRecord *rider, float ax, float ay, float az, float angle) {
  const float axis[3] = {ax, ay, az};
  // An axis of zero length has no direction to turn about, so the bike is left as it is.
  if (!pose_ok("bike_rotate_about_origin", {ax, ay, az, angle}) || !(dot3(axis, axis) > 0)) return;
  dMatrix3 r;
  dRFromAxisAndAngle(r, ax, ay, az, angle);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(rider->bodies[i]);
    dVector3 q;
    // p points at the body's own position, so the product goes into a separate vector; writing in
    // place would spoil coordinates still to be read.
    dMultiply0_331(q, r, p);
    dBodySetRotation(rider->bodies[i], r);
    dBodySetPosition(rider->bodies[i], q[0], q[1], q[2]);
  }
}

// All bodies are disabled together because the library wakes a disabled body that is joined to an
// enabled one. For a finished rider this is what makes bike_is_parked true.
void bike_disable_bodies(RiderRecord *rider) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodyDisable(rider->bodies[i]);
}

void bike_enable_bodies(RiderRecord *rider) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodyEnable(rider->bodies[i]);
}

// out must have room for all 51 floats. Body i starts at i * 7 with x, y, z, followed by the
// quaternion with its scalar part first; throttle is at index 49 and rpm at 50.
void bike_snapshot_floats(const RiderRecord *rider, float *out) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(rider->bodies[i]);
    const dReal *q = dBodyGetQuaternion(rider->bodies[i]);
    for (int k = 0; k < 3; k++) *out++ = (float)p[k];
    for (int k = 0; k < 4; k++) *out++ = (float)q[k];
  }
  *out++ = rider->throttle;
  *out = (float)(rider->engine_speed * RPM_PER_RADIAN_PER_SECOND);
}
