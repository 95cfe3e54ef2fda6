/*
 * Returns a hinge's angle from a memo for as long as neither joined body has turned, and otherwise
 * measures it and stores it with both orientations.
 */
#include "bike/hinge_angle.h"

#include <cstring>

#include "bike/rider_record.h"

namespace {

// Compares bytes, so the smallest turn forces a new measurement.
bool same_orientation(const dQuaternion kept, dBodyID body) {
  return memcmp(kept, dBodyGetQuaternion(body), sizeof(dQuaternion)) == 0;
}

}  // namespace

dReal bike_hinge_angle(const RiderRecord *rider, int joint) {
  dJointID hinge = rider->joints[joint];
  HingeAngleMemo *memo = &rider->hinge_memo[joint];
  if (memo->known) {
    if (same_orientation(memo->first, memo->first_body) && same_orientation(memo->second, memo->second_body))
      return memo->angle;
  } else {
    // A bike's hinges join the same two bodies from its creation on.
    memo->first_body = dJointGetBody(hinge, 0);
    memo->second_body = dJointGetBody(hinge, 1);
  }
  memo->angle = dJointGetHingeAngle(hinge);
  // Copied because the library's pointer follows the body as it turns.
  memcpy(memo->first, dBodyGetQuaternion(memo->first_body), sizeof(dQuaternion));
  memcpy(memo->second, dBodyGetQuaternion(memo->second_body), sizeof(dQuaternion));
  memo->known = true;
  return memo->angle;
}
