// The rider's drawn pose: nine bones bent by two-bone inverse kinematics
// (shoulders to the grips, hips to the feet), the torso, the head turned
// toward the direction of travel, and the lean-back of a rider pressed
// against the bars. Computed from the bodies for drawing only: no body is
// ever written.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

enum { RIDER_BONES = 9 };

// A body's place: position and row-major rotation (columns its axes).
struct BodyPose {
  float position[3];
  float rotation[9];
};

void body_pose_read(dBodyID body, BodyPose *pose);
// The world point of p given in the pose's frame.
void body_pose_point(const BodyPose *pose, const float p[3], float out[3]);

// The joint of a limb of lengths a (root side) and b reaching from root to
// target, bent toward pole. A target out of reach leaves the limb at 0.95
// of its length; one nearer than |a - b|, at the root, or a pole along the
// limb still give a joint a from the root.
void ik_two_bone_joint(float joint[3], const float root[3], float a, const float target[3], float b,
                       const float pole[3]);

// The rider body as drawn: turned back when the shoulders come close to
// the bars, its left hip kept in place.
void rider_drawn_body(const RiderRecord *rider, BodyPose *pose);

// Bone positions (3 floats) and rotations (9 floats: where the bind pose's
// x, y and z axes point) for the skinned draw.
void rider_pose_arms(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]);
void rider_pose_legs(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]);
void rider_pose_torso(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]);
// All nine bones.
void rider_pose_bones(const RiderRecord *rider, const BodyPose *body, float positions[][3], float rotations[][9]);

// The head's position and row-major rotation, its third column pointing
// back from the face.
void rider_head_pose(const RiderRecord *rider, const BodyPose *body, const float velocity[3], float position[3],
                     float rotation[9]);
