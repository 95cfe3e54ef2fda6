// One bike and its rider drawn from the rigid bodies of its record: each
// part a model placed by its body, the skinned rider, the head, the number
// plates, then the reflection pass.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

enum {
  BIKE_VIEW_OUTSIDE = 0,
  BIKE_VIEW_FIRST_PERSON_HIDDEN = 1,  // "Hide 1st Person Rider" on
  BIKE_VIEW_FIRST_PERSON = 2,
};

// Leaves lighting off, blending GL_ONE/GL_ONE and program 0.
void render_draw_bike_and_rider(RiderRecord *rider, int view_mode, const float eye[3]);
// Pushes the modelview and moves it onto the body; the position and the
// model calls' nine rotation floats come back. The caller pops.
void render_push_body_transform(dBodyID body, float position[3], float rotation[9]);
void render_bind_model_textures(int colour, int normal_map, int specular_map);
void render_bind_env_normal_map(int normal_map);
// Inside the caller's GL_QUADS.
void render_debug_point(const float p[3], const float colour[3], float height);
