// The earth-mover's bodies, joints and controls.
#include <cmath>
#include <cstdlib>

#include "bike/physics_world.h"
#include "terrain/dozer.h"

Dozer *dozer;

namespace {

const float kChassisHeight = 2;
const float kWheelHeight = 1;
const float kHalfTrack = 5;
const float kWheelbase = 10;
const float kMotorForce = 10000;

// Even wheels sit at x = -5, odd ones at +5. The four pairs are spread evenly over the wheelbase:
// pair 0 at z = -5, pair 1 at about -1.67, pair 3 at 5.
void wheel_home(int i, float out[3]) {
  int pair = i / 2;
  out[0] = (i & 1) ? kHalfTrack : -kHalfTrack;
  out[1] = kWheelHeight;
  out[2] = ((float)pair / 3 - 0.5f) * kWheelbase;
}

void place_body(dBodyID body, float x, float y, float z) {
  // ODE stores a rotation as three rows of four, the fourth value being padding.
  static const dMatrix3 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  dBodySetPosition(body, x, y, z);
  dBodySetRotation(body, identity);
  dBodySetAngularVel(body, 0, 0, 0);
}

}  // namespace

Dozer *dozer_create(void) {
  if (!physics_world) return nullptr;
  Dozer *d = static_cast<Dozer *>(calloc(1, sizeof(Dozer)));
  if (!d) return nullptr;
  dMass mass;
  d->chassis = dBodyCreate(physics_world);
  dMassSetBoxTotal(&mass, 7.8125, 10, 5, 10);
  dBodySetMass(d->chassis, &mass);
  for (int i = 0; i < DOZER_WHEELS; i++) {
    d->wheels[i] = dBodyCreate(physics_world);
    dMassSetSphereTotal(&mass, 1.25, 1.5);
    dBodySetMass(d->wheels[i], &mass);
  }
  // The bodies must stand at their home positions before the hinges are made: anchors are world
  // coordinates, and ODE takes the bodies' relative pose at that moment as the hinge's rest pose.
  dozer_reset(d);
  for (int i = 0; i < DOZER_WHEELS; i++) {
    float home[3];
    wheel_home(i, home);
    d->hinges[i] = dJointCreateHinge(physics_world, nullptr);
    dJointAttach(d->hinges[i], d->chassis, d->wheels[i]);
    dJointSetHingeAnchor(d->hinges[i], home[0], home[1], home[2]);
    dJointSetHingeAxis(d->hinges[i], 1, 0, 0);
  }
  // Gives the motors their force limit; ODE's default of 0 leaves a hinge motor off.
  dozer_drive(d, 0);
  return d;
}

void dozer_free(Dozer *d) {
  if (!d) return;
  for (int i = 0; i < DOZER_WHEELS; i++) {
    dJointDestroy(d->hinges[i]);
    dBodyDestroy(d->wheels[i]);
  }
  // Goes last, as every hinge is attached to it.
  dBodyDestroy(d->chassis);
  free(d);
}

// Leaves the hinge motors' speeds as they were until the next dozer_drive.
void dozer_reset(Dozer *d) {
  place_body(d->chassis, 0, kChassisHeight, 0);
  for (int i = 0; i < DOZER_WHEELS; i++) {
    float home[3];
    wheel_home(i, home);
    place_body(d->wheels[i], home[0], home[1], home[2]);
  }
  d->turn = 0;
  d->blade = 0.5f;
  d->blade_target = 0.5f;
  d->blade_rate = 0;
  d->mode = DOZER_CUT_PUSH;
}

// Shifts all bodies by the same amount, which keeps the hinges aligned; rotations and velocities
// are untouched.
void dozer_translate(Dozer *d, float dx, float dy, float dz) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return;
  auto move = [&](dBodyID body) {
    const dReal *p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
  };
  move(d->chassis);
  for (dBodyID wheel : d->wheels) move(wheel);
}

void dozer_drive(Dozer *d, float speed) {
  if (!std::isfinite(speed)) return;
  for (int i = 0; i < DOZER_WHEELS; i++) {
    // With speed 4 and turn 1 the left wheels run at 3 and the right at 5. The turn is read here,
    // so a new one takes effect only at the next call.
    dJointSetHingeParam(d->hinges[i], dParamVel, (i & 1) ? speed + d->turn : speed - d->turn);
    dJointSetHingeParam(d->hinges[i], dParamFMax, kMotorForce);
  }
}

void dozer_set_turn(Dozer *d, float turn) {
  if (std::isfinite(turn)) d->turn = turn;
}

void dozer_set_blade_target(Dozer *d, float target) {
  if (std::isfinite(target)) d->blade_target = target;
}

void dozer_set_blade_rate(Dozer *d, float rate) {
  if (std::isfinite(rate)) d->blade_rate = rate;
}

void dozer_set_mode(Dozer *d, int mode) {
  // Any other value leaves the current mode in place.
  if (mode >= DOZER_CUT_PUSH && mode <= DOZER_SMOOTH) d->mode = mode;
}

dBodyID dozer_chassis_body(const Dozer *d) { return d->chassis; }
