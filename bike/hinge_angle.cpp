#include "bike/hinge_angle.h"

#include <cstring>

#include "bike/rider_record.h"

namespace {

bool same_orientation(const dQuaternion kept, dBodyID body) {
  return memcmp(kept, dBodyGetQuaternion(body), sizeof(dQuaternion)) == 0;
}

}  // namespace

dReal bike_hinge_angle(const RiderRecord *rider, int joint) {
  dJointID hinge = rider->joints[joint];
  dBodyID first = dJointGetBody(hinge, 0), second = dJointGetBody(hinge, 1);
  HingeAngleMemo *memo = &rider->hinge_memo[joint];
  if (memo->known && same_orientation(memo->first, first) && same_orientation(memo->second, second))
    return memo->angle;
  memo->angle = dJointGetHingeAngle(hinge);
  memcpy(memo->first, dBodyGetQuaternion(first), sizeof(dQuaternion));
  memcpy(memo->second, dBodyGetQuaternion(second), sizeof(dQuaternion));
  memo->known = true;
  return memo->angle;
}
