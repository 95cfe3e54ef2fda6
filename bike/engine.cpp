/*
 * Advances shifting, engine, clutch and brakes by one step, in that order. Engine torque comes
 * from the rpm and throttle; the clutch torque comes from the angle between engine and rear wheel
 * and from their speed difference. That torque drives the wheel, reacts on the chassis and slows
 * the engine. engine_angle is kept at wheel scale, already divided by the gearing, so the two
 * angles can be subtracted directly.
 */
#include "bike/engine.h"

#include <cmath>

#include "bike/hinge_angle.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"

namespace {

float wrap_angle(float a) {
  // Infinity would keep the loops below running forever, and NaN would pass straight through.
  if (!std::isfinite(a)) return 0;
  while (a > (float)PI) a -= (float)TWO_PI;
  while (a < (float)-PI) a += (float)TWO_PI;
  return a;
}

float contact_speed2(const WheelState *wheel) {
  const float *v = wheel->contact.velocity;
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// The motor aims for zero wheel speed with at most this torque, so a torque of 0 releases the
// brake.
void brake(dJointID axle, float torque) {
  dJointSetHingeParam(axle, dParamVel, 0);
  dJointSetHingeParam(axle, dParamFMax, torque);
}

}  // namespace

float bike_engine_rpm(const RiderRecord *rider) { return (float)(rider->engine_speed * RPM_PER_RADIAN_PER_SECOND); }

float bike_engine_torque(const RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  // The map has a point every 500 rpm: 1250 rpm gives 2.5, halfway between entries 2 and 3. Beyond
  // either end of the map the end value holds.
  float x = clampf(rider->engine_speed * (float)RPM_PER_RADIAN_PER_SECOND * 0.002f, 0, BIKE_TORQUE_POINTS - 1);
  int i = (int)floorf(x);
  float f = x - (float)i;
  int next = i + 1 < BIKE_TORQUE_POINTS ? i + 1 : BIKE_TORQUE_POINTS - 1;
  const float *closed = d->closed_throttle_torque, *full = d->full_throttle_torque;
  float a = closed[i] + (closed[next] - closed[i]) * f;
  float b = full[i] + (full[next] - full[i]) * f;
  float torque = a + (b - a) * rider->throttle;
  if ((rider->options & OPTION_STOP_WHEELIES_CUT) && rider->front.contact.depth <= 0 && rider->rear.contact.depth > 0 &&
      torque > 0) {
    dVector3 w;
    const dReal *world = dBodyGetAngularVel(rider->bodies[BODY_CHASSIS]);
    // In chassis axes the x component is the pitch rate, whatever way the bike is heading.
    dBodyVectorFromWorld(rider->bodies[BODY_CHASSIS], world[0], world[1], world[2], w);
    if (w[0] > -0.03125) torque = 0;  // unless the nose is already dropping
  }
  return torque;
}

void bike_drivetrain_step(RiderRecord *rider) {
  const BikeDefinition *d = &rider->def;
  dJointID rear_axle = rider->joints[JOINT_REAR_AXLE];
  const float P = d->primary_reduction;

  // Tried once in 32 ticks, and only with the rear wheel off the ground or sliding at 2 feet per
  // second or less, since a spinning wheel would give a misleading rpm.
  if ((rider->options & OPTION_AUTO_SHIFT) && bike_hinge_angle(rider, JOINT_SWINGARM) < -0.01 && (sim_tick & 31) == 0 &&
      (rider->rear.contact.depth <= 0 || contact_speed2(&rider->rear) <= 4)) {
    float rpm = d->gear_ratios[rider->gear] * P * rider->final_drive * (float)dJointGetHingeAngleRate(rear_axle) *
                (float)RPM_PER_RADIAN_PER_SECOND;
    int gear = rider->gear;
    if (rpm < d->downshift_rpm)
      gear--;
    else if (rpm > d->upshift_rpm)
      gear++;
    bike_set_gear(rider, gear);
  }

  float engine_torque = bike_engine_torque(rider);
  float wheel_angle = (float)bike_hinge_angle(rider, JOINT_REAR_AXLE);
  float wheel_rate = (float)dJointGetHingeAngleRate(rear_axle);
  // Read after any shift, so the rest of the step uses the new gear.
  float reduction = P * d->gear_ratios[rider->gear] * rider->final_drive;
  if (!(reduction > 0)) reduction = 1;  // a table row without a first gear
  // Wrapping keeps a crossing of half a turn small: engine 3.1 and wheel -3.1 differ by about
  // -0.08, not 6.2.
  float windup = wrap_angle(rider->engine_angle - wheel_angle);

  // The clutch opens by itself below the engagement speed and closes over
  // the next 2000 rpm.
  float rpm = rider->engine_speed * (float)RPM_PER_RADIAN_PER_SECOND;
  float engage = rider->auto_clutch_rpms;
  // With engagement at 1500 rpm, 2500 rpm allows 0.5, and a rider's clutch value below that still
  // wins.
  float e = rpm <= engage + 2000 ? fminf(clampf((rpm - engage) / 2000, 0, 1), rider->clutch) : rider->clutch;
  float damper = clampf((rider->engine_speed - reduction * wheel_rate) * d->clutch_damper, -500, 500);
  float clutch_torque = d->clutch_spring * windup + damper;
  if (clutch_torque < 0) e = rider->clutch;  // engine braking is never opened automatically
  clutch_torque = clampf(clutch_torque, -1000000, 1000000);

  // A full clutch holds up to 45 degrees of windup, and an open one none. Trimming the angle
  // affects the next step; this step's torque was already computed from the untrimmed windup.
  float slip = e * (float)QUARTER_PI;
  if (windup > slip)
    rider->engine_angle = wheel_angle + slip;
  else if (windup < -slip)
    rider->engine_angle = wheel_angle - slip;

  // Squared, so a half-closed clutch passes a quarter of the torque.
  float transmitted = e * e * clutch_torque;
  dBodyAddRelTorque(rider->bodies[BODY_REAR_WHEEL], -transmitted, 0, 0);
  dBodyAddRelTorque(rider->bodies[BODY_CHASSIS], transmitted, 0, 0);

  const float dt = (float)SIM_DT;
  // The wheel-side load reaches the engine divided by the gearing: 600 at a reduction of 20 costs
  // 30.
  rider->engine_speed += dt * (engine_torque - transmitted / reduction) / rider->engine_inertia;
  if (!std::isfinite(rider->engine_speed)) rider->engine_speed = 0;
  rider->engine_angle = wrap_angle(rider->engine_angle + dt * rider->engine_speed / reduction);

  bool front_down = rider->front.contact.depth > 0, rear_down = rider->rear.contact.depth > 0;
  float front = rider->front_brake_torque * rider->front_brake;
  if ((rider->options & OPTION_FRONT_ANTILOCK) && front_down && contact_speed2(&rider->front) > 4) front = 0;
  if ((rider->options & OPTION_STOP_WHEELIES_BRAKE) && front_down && !rear_down) front = 0;
  // Set in every step, even to 0, because the joint keeps its last motor setting.
  brake(rider->joints[JOINT_FRONT_AXLE], front);
  float rear = rider->rear_brake_torque * rider->rear_brake;
  if ((rider->options & OPTION_REAR_ANTILOCK) && rear_down && contact_speed2(&rider->rear) > 4) rear = 0;
  brake(rear_axle, rear);
}
