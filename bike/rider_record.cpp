/*
 * Reads and changes one bike's record: plain getters, setters that mostly limit a value before
 * storing it, and a few routines that act on the physics bodies. The sprocket, suspension and mass
 * setters work from the bike definition rather than from the current value, so repeated calls do
 * not compound. The switches share one options byte and go through two bit helpers, except for the
 * two-bit wheelie setting.
 */
#include "bike/rider_record.h"

#include <cmath>

#include "core/vec.h"

namespace {

bool crashed(const RiderRecord *rider) { return rider->crash_timer > 0; }

int option(const RiderRecord *rider, int bit) { return (rider->options & bit) ? 1 : 0; }

// Only the lowest bit of on counts, so 1 and 3 switch the option on while 0 and 2 switch it off.
void set_option(RiderRecord *rider, int bit, int on) {
  if (on & 1)
    rider->options = (unsigned char)(rider->options | bit);
  else
    rider->options = (unsigned char)(rider->options & ~bit);
}

// A ratio of 0 or less marks a gear the bike lacks: with ratios only for gears 0 to 3, a request
// for 5 steps down to 3. Gear 0 is accepted whatever its ratio, so the search ends there.
int select_gear(const RiderRecord *rider, int gear) {
  if (gear < 0) gear = 0;
  if (gear > BIKE_GEARS - 1) gear = BIKE_GEARS - 1;
  while (gear > 0 && rider->def.gear_ratios[gear] <= 0) gear--;
  return gear;
}

}  // namespace

float bike_get_clutch(const RiderRecord *rider) { return rider->clutch; }
float bike_get_throttle(const RiderRecord *rider) { return rider->throttle; }
int bike_get_gear(const RiderRecord *rider) { return rider->gear; }
dBodyID bike_get_chassis_body(const RiderRecord *rider) { return rider->bodies[BODY_CHASSIS]; }
dBodyID bike_get_rider_body(const RiderRecord *rider) { return rider->bodies[BODY_RIDER]; }
const char *bike_get_model_name(const RiderRecord *rider) { return rider->def.model_name; }
const char *bike_get_class_name(const RiderRecord *rider) { return rider->def.class_name; }
const char *bike_get_number_text(const RiderRecord *rider) { return rider->number; }
const char *bike_get_body_texture_name(const RiderRecord *rider) { return rider->body_texture_name; }
const char *bike_get_head_texture_name(const RiderRecord *rider) { return rider->head_texture_name; }
const char *bike_get_bike_texture_name(const RiderRecord *rider) { return rider->bike_texture_name; }
const char *bike_get_wheel_texture_name(const RiderRecord *rider) { return rider->wheel_texture_name; }
float bike_get_top_rpm(const RiderRecord *rider) { return rider->def.top_rpm; }

float bike_get_speed_mph(const RiderRecord *rider) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *r = dBodyGetRotation(chassis);
  const dReal *v = dBodyGetLinearVel(chassis);
  // Rotation entries 2, 6 and 10 are the body's z axis and forward is its negative, so rolling
  // backward gives a negative speed and sliding sideways adds nothing.
  double forward = -(r[2] * v[0] + r[6] * v[1] + r[10] * v[2]);
  // Feet per second to miles per hour, 3600 / 5280: 88 ft/s reads as 60.
  return (float)(forward * 0.6818181818181819);
}

int bike_get_unloaded_steering(const RiderRecord *rider) { return option(rider, OPTION_UNLOADED_STEERING); }
int bike_get_stop_wheelies(const RiderRecord *rider) { return (rider->options >> 1) & 3; }
int bike_get_front_antilock(const RiderRecord *rider) { return option(rider, OPTION_FRONT_ANTILOCK); }
int bike_get_rear_antilock(const RiderRecord *rider) { return option(rider, OPTION_REAR_ANTILOCK); }
int bike_get_auto_shift(const RiderRecord *rider) { return option(rider, OPTION_AUTO_SHIFT); }
int bike_get_auto_dab(const RiderRecord *rider) { return option(rider, OPTION_AUTO_DAB); }
int bike_get_arcade_physics(const RiderRecord *rider) { return option(rider, OPTION_ARCADE); }
float bike_get_direct_steering(const RiderRecord *rider) { return rider->direct_steering; }
float bike_get_slow_damping_speed(const RiderRecord *rider) { return rider->slow_damping_speed; }
float bike_get_slow_damping_factor(const RiderRecord *rider) { return rider->slow_damping_factor; }
float bike_get_leveling(const RiderRecord *rider) { return rider->leveling; }
float bike_get_max_steering_force(const RiderRecord *rider) { return rider->max_steering_force; }
float bike_get_roll_damping(const RiderRecord *rider) { return rider->roll_damping; }
float bike_get_roll_limit_angle(const RiderRecord *rider) { return rider->roll_limit_angle; }
float bike_get_roll_limit_factor(const RiderRecord *rider) { return rider->roll_limit_factor; }
float bike_get_steering_damping(const RiderRecord *rider) { return rider->steering_damping; }
float bike_get_steering_strength(const RiderRecord *rider) { return rider->steering_strength; }

int bike_get_gate_step(const RiderRecord *rider, int i) {
  if (i < 0 || i >= rider->gate_steps.count) return -1;
  return vorl_array_items<int>(&rider->gate_steps)[i];
}

int bike_has_mishap(const RiderRecord *rider) { return rider->mishap && !rider->finished; }

// While crash_timer is above 0, throttle, dab, back-up and lean are stored as 0 whatever is asked;
// clutch, brakes and steering still take their values.
void bike_set_throttle(RiderRecord *rider, float v) { rider->throttle = crashed(rider) ? 0 : clampf(v, 0, 1); }
void bike_set_clutch(RiderRecord *rider, float v) { rider->clutch = clampf(v, 0, 1); }
void bike_set_front_brake(RiderRecord *rider, float v) { rider->front_brake = clampf(v, 0, 1); }
void bike_set_rear_brake(RiderRecord *rider, float v) { rider->rear_brake = clampf(v, 0, 1); }
void bike_set_steer(RiderRecord *rider, float v) { rider->steer = clampf(v, -1, 1); }
void bike_set_dab(RiderRecord *rider, float v) { rider->dab = crashed(rider) ? 0 : clampf(v, 0, 1); }
void bike_set_back_up(RiderRecord *rider, float v) { rider->back_up = crashed(rider) ? 0 : clampf(v, 0, 1); }
void bike_set_lean(RiderRecord *rider, float v) { rider->lean = crashed(rider) ? 0 : clampf(v, -1, 1); }
void bike_set_leveling(RiderRecord *rider, float v) { rider->leveling = clampf(v, 0, 200); }
void bike_set_roll_damping(RiderRecord *rider, float v) { rider->roll_damping = clampf(v, 0, 200); }
void bike_set_roll_limit_angle(RiderRecord *rider, float v) { rider->roll_limit_angle = clampf(v, 0, (float)PI); }
void bike_set_roll_limit_factor(RiderRecord *rider, float v) { rider->roll_limit_factor = clampf(v, 0, 64); }
void bike_set_steering_damping(RiderRecord *rider, float v) { rider->steering_damping = clampf(v, 0, 100); }
void bike_set_steering_strength(RiderRecord *rider, float v) { rider->steering_strength = clampf(v, 0, 200); }
void bike_set_max_steering_force(RiderRecord *rider, float v) { rider->max_steering_force = clampf(v, 0, 1000); }
void bike_set_direct_steering(RiderRecord *rider, float v) { rider->direct_steering = clampf(v, 0, 1); }
void bike_set_slow_damping_speed(RiderRecord *rider, float v) { rider->slow_damping_speed = clampf(v, 0, 100); }
void bike_set_slow_damping_factor(RiderRecord *rider, float v) { rider->slow_damping_factor = clampf(v, 1, 10); }
void bike_set_land_damping_falloff(RiderRecord *rider, float v) { rider->land_damping_falloff = clampf(v, 0, 1); }
void bike_set_land_damping_factor(RiderRecord *rider, float v) { rider->land_damping_factor = clampf(v, 1, 3); }
void bike_set_auto_clutch_rpms(RiderRecord *rider, float v) { rider->auto_clutch_rpms = clampf(v, 0, 5000); }
void bike_set_front_brake_torque(RiderRecord *rider, float v) { rider->front_brake_torque = clampf(v, 0, 500); }
void bike_set_rear_brake_torque(RiderRecord *rider, float v) { rider->rear_brake_torque = clampf(v, 0, 500); }
// 30 = a fixed base speed of 15 ft/s plus 15.
void bike_set_max_dab_speed(RiderRecord *rider, float v) { rider->max_dab_speed = clampf(v, 7, 15 + 15); }
// The two lock speeds have a floor of 1 and no ceiling, and the angle after them is stored as
// given.
void bike_set_full_lock_speed(RiderRecord *rider, float v) { rider->full_lock_speed = v < 1 ? 1 : v; }
void bike_set_restricted_lock_speed(RiderRecord *rider, float v) { rider->restricted_lock_speed = v < 1 ? 1 : v; }
void bike_set_restricted_lock_angle(RiderRecord *rider, float v) { rider->restricted_lock_angle = v; }
void bike_set_unloaded_steering(RiderRecord *rider, int v) { set_option(rider, OPTION_UNLOADED_STEERING, v); }
void bike_set_front_antilock(RiderRecord *rider, int v) { set_option(rider, OPTION_FRONT_ANTILOCK, v); }
void bike_set_rear_antilock(RiderRecord *rider, int v) { set_option(rider, OPTION_REAR_ANTILOCK, v); }
void bike_set_auto_shift(RiderRecord *rider, int v) { set_option(rider, OPTION_AUTO_SHIFT, v); }
void bike_set_auto_dab(RiderRecord *rider, int v) { set_option(rider, OPTION_AUTO_DAB, v); }
void bike_set_arcade_physics(RiderRecord *rider, int v) { set_option(rider, OPTION_ARCADE, v); }

void bike_set_stop_wheelies(RiderRecord *rider, int v) {
  // Mask 6 clears both wheelie bits before the new pair goes in, so the other options survive.
  // Only the low two bits of v are used: 5 is stored as 1.
  rider->options = (unsigned char)((rider->options & ~6) | ((v & 3) << 1));
}

void bike_set_gear(RiderRecord *rider, int gear) { rider->gear = select_gear(rider, gear); }

void bike_request_shift(RiderRecord *rider, int request) {
  // A request held over many steps equals the last one and is dropped here. Starting re-armed in
  // gear 1, the calls +1, +1, 0, +1 end in gear 3. A call during a crash changes nothing, not even
  // the remembered request.
  if (crashed(rider) || request == rider->last_shift_request || request < -1 || request > 1) return;
  rider->last_shift_request = request;
  // Shifting up into a missing gear falls back to the current one, because select_gear searches
  // downward.
  if (request != 0) rider->gear = select_gear(rider, rider->gear + request);
}

void bike_set_sprocket_adjustment(RiderRecord *rider, int countershaft_adjust, int rear_adjust) {
  float front = rider->def.countershaft_teeth + (float)countershaft_adjust;
  float rear = rider->def.rear_teeth + (float)rear_adjust;
  // Each sprocket is held to at least 3 teeth, which keeps the ratio positive and the divisor
  // above 0. With 13 and 48 teeth, adjustments of +1 and -2 give 46 / 14, about 3.29.
  rider->final_drive = (rear < 3 ? 3 : rear) / (front < 3 ? 3 : front);
}

void bike_set_fork_setup(RiderRecord *rider, float compression, float rebound, float spring, float preload, float oil) {
  const BikeDefinition *d = &rider->def;
  // Damping settings scale the model's base, with 1 as stock and anything above 2 held to 2;
  // spring, preload and oil pick a place between the model's two limits instead.
  rider->fork_compression = d->fork_compression_base * clampf(compression, 0, 2);
  rider->fork_rebound = d->fork_rebound_base * clampf(rebound, 0, 2);
  rider->fork_spring = lerp_range(d->fork_spring_min, d->fork_spring_max, spring);
  rider->fork_preload = lerp_range(d->fork_preload_min, d->fork_preload_max, preload);
  rider->fork_oil = lerp_range(d->fork_oil_min, d->fork_oil_max, oil);
}

void bike_set_shock_setup(RiderRecord *rider, float compression, float rebound, float spring, float preload) {
  const BikeDefinition *d = &rider->def;
  rider->shock_compression = d->shock_compression_base * clampf(compression, 0, 2);
  rider->shock_rebound = d->shock_rebound_base * clampf(rebound, 0, 2);
  rider->shock_spring = lerp_range(d->shock_spring_min, d->shock_spring_max, spring);
  rider->shock_preload = lerp_range(d->shock_preload_min, d->shock_preload_max, preload);
}

void bike_set_rider_springs(RiderRecord *rider, float vertical, float forward) {
  rider->rider_vertical_spring = clampf(vertical, 0, 1);
  rider->rider_forward_spring = clampf(forward, 0, 1);
}

void bike_set_rider_damping(RiderRecord *rider, float vertical, float forward) {
  rider->rider_vertical_damping = clampf(vertical, 0, 1);
  rider->rider_forward_damping = clampf(forward, 0, 1);
}

void bike_set_rider_mass_distribution(RiderRecord *rider, float x) {
  const BikeDefinition *d = &rider->def;
  // A NaN or infinity is refused before it can reach the masses and spread through the simulation.
  // x is not clamped, and ODE needs positive masses, so it has to be above 0.
  if (!std::isfinite(x)) return;
  dMass m;
  // The share x of the rider's mass stays on the rider body and the rest moves to the chassis, so
  // the total is constant. With a chassis of 220, a rider of 180 and x = 0.6, the two get 292 and
  // 108.
  dMassSetBoxTotal(&m, d->chassis_mass + (1 - x) * d->rider_mass, d->chassis_size[0], d->chassis_size[1],
                   d->chassis_size[2]);
  dBodySetMass(rider->bodies[BODY_CHASSIS], &m);
  dMassSetSphereTotal(&m, x * d->rider_mass, 1);
  dBodySetMass(rider->bodies[BODY_RIDER], &m);
}

float bike_lean_angle(dBodyID body) {
  const dReal *r = dBodyGetRotation(body);
  // Columns of the rotation are the body axes: up = y column, forward = -z.
  double up[3] = {r[1], r[5], r[9]};
  // Dropping the vertical part keeps the side vector below horizontal, so climbing or diving does
  // not count as lean.
  double fx = -r[2], fz = -r[10];
  double length = sqrt(fx * fx + fz * fz);
  if (!(length > 1e-9)) return 0;  // forward axis vertical: no defined lean
  double s[3] = {-fz / length, 0, fx / length};
  double d = up[0] * s[0] + up[1] * s[1] + up[2] * s[2];
  // Rounding can carry the dot product just past 1, where acos returns NaN.
  if (d < -1) d = -1;
  if (d > 1) d = 1;
  // Upright gives acos(0) - pi/2 = 0, and 30 degrees toward +x gives acos(0.5) - pi/2 = -0.52. The
  // result stays within a quarter turn either way, so a level bike lying upside down also reads 0.
  return (float)(acos(d) - HALF_PI);
}

void bike_pull_body_toward(dBodyID body, float strength, const float target_velocity[3]) {
  const dReal *v = dBodyGetLinearVel(body);
  double d[3] = {v[0] - target_velocity[0], v[1] - target_velocity[1], v[2] - target_velocity[2]};
  double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // Within 0.25 of the target velocity no force is applied, which also keeps the later division by
  // a away from 0.
  if (d2 < 0.0625) return;
  double a = sqrt(d2);
  // The pull ramps from 0 at a difference of 0.25 to full strength at 1.5; a difference of 1 gets
  // 0.6 of it.
  double k = (a - 0.25) * 0.8;
  if (k < 0) k = 0;
  if (k > 1) k = 1;
  // The vertical difference counts toward a but yields no force, so a falling body is pulled less
  // sideways. ODE clears added forces after a world step, so a lasting pull needs a call for each
  // step.
  dBodyAddForce(body, -d[0] / a * k * strength, 0, -d[2] / a * k * strength);
}
