// Creating, resetting and freeing a bike, pushing a setup into it and moving
// all of its bodies together.
#pragma once

#include "bike/bike_setup.h"
#include "bike/rider_identity.h"
#include "bike/rider_record.h"

// Any texture name may be NULL (the definition's default is used); the
// number text keeps at most 7 characters.
RiderRecord *bike_create(const char *model_name, int slot, const char *number, const char *body_texture,
                         const char *head_texture, const char *bike_texture, const char *wheel_texture);
// The bike of a rider's identity; an old model name is taken by its alias.
RiderRecord *bike_create_for(const RiderIdentity *identity, int slot);
void bike_free(RiderRecord *rider);
void bike_set_defaults(RiderRecord *rider);
void bike_reset(RiderRecord *rider);
// Every body back to its rest pose about the origin, still, the rider seated
// and any crash over; the race and autopilot state are kept. The body-set
// operations then place it.
void bike_rest_pose(RiderRecord *rider);
void bike_apply_setup(RiderRecord *rider, const BikeSetup *setup);

void bike_translate(RiderRecord *rider, float dx, float dy, float dz);
// Stands the bike at (x, z) facing yaw, clear of the ground: reset and put
// there from height y up in quarter feet until it no longer touches the
// terrain. A bike still touching after 4096 tries (far above any terrain
// the game allows) is left at the last height.
void bike_stand_on_ground(RiderRecord *rider, float x, float y, float z, float yaw);
// For a freshly reset bike: orientations become R, positions R p.
void bike_rotate_about_origin(RiderRecord *rider, float ax, float ay, float az, float angle);
void bike_disable_bodies(RiderRecord *rider);
void bike_enable_bodies(RiderRecord *rider);
// 1 for a finished rider whose bodies are disabled: parked after the flag,
// it takes no part in collisions and is nobody's traffic. Inline: every
// rider's traffic and collision loops ask it of every other bike each step.
inline int bike_is_parked(const RiderRecord *rider) {
  return rider->finished && !dBodyIsEnabled(rider->bodies[BODY_CHASSIS]);
}
// Per body position and quaternion, then throttle and rpm: 7 * 7 + 2 floats.
void bike_snapshot_floats(const RiderRecord *rider, float *out);

// The definition row used for a model name, with the fallback and its
// console line when there is no exact match.
const BikeDefinition *bike_definition_for(const char *model_name);
void bike_set_wheel_mass(dBodyID body, const BikeWheelDefinition *wheel);
// Newly allocated "<path stem>-<tag><extension>", or NULL without a tag.
char *bike_variant_file_name(const char *path, const char *texture_name, const char *extension);
ModelMesh *bike_load_model_variant(const char *path, const char *texture_name, int warn);
int bike_load_normal_map(const char *name, const char *other_name);
int bike_load_specular_map(const char *name, const char *other_name);
