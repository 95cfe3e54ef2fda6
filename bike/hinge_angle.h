// The angles of a bike's hinges between world steps.
#pragma once

#include <ode/ode.h>

struct RiderRecord;

// The angle of hinge joint (JOINT_STEERING, JOINT_SWINGARM or an axle), the
// same value dJointGetHingeAngle gives: the suspension, the drivetrain and
// the demo frame each ask for the same hinges in one step, and the angle
// depends only on the two bodies' orientations, so it is measured once for
// each pair of orientations.
dReal bike_hinge_angle(const RiderRecord *rider, int joint);
