// The chase camera behind the local rider and the orbit round another.
#pragma once

#include <ode/ode.h>

struct ChaseOrbit {
  float angle;  // radians, within [-pi, pi]
  float distance;
  float height;
};

// The horizontal direction from the target toward the eye: the bike's back
// axis, turned toward its trail as it picks up speed unless rigid.
void chase_camera_direction(const float body_back[3], const float velocity[3], int rigid, float out[3]);
// The eye distance along direction from target, height above it, and never
// less than 5 ft above the ground under it.
void chase_camera_eye(const float target[3], const float direction[3], float distance, float height, float eye[3]);
// Draws the view of the chassis's point center: behind it for the local
// rider, else from the orbit.
void camera_chase(dBodyID chassis, const float center[3], int local_rider, const ChaseOrbit *orbit);
