// One bike with its rider on the track, and the accessors through which the
// rest of the program reads and changes it.
#pragma once

#include <ode/ode.h>

#include "bike/bike_definition.h"
#include "platform/vorl_array.h"

struct CollisionShape;
struct ModelMesh;

// Body and joint order of every loop over a bike.
enum {
  BODY_CHASSIS,
  BODY_FRONT_WHEEL,
  BODY_REAR_WHEEL,
  BODY_STEERING,
  BODY_FORK_LOWER,
  BODY_SWINGARM,
  BODY_RIDER,
  BIKE_BODY_COUNT
};
enum { JOINT_FRONT_AXLE, JOINT_REAR_AXLE, JOINT_STEERING, JOINT_FORK, JOINT_SWINGARM, JOINT_RIDER, BIKE_JOINT_COUNT };

// Option bits.
enum {
  OPTION_UNLOADED_STEERING = 1 << 0,
  OPTION_STOP_WHEELIES_CUT = 1 << 1,    // cut engine torque while the front is up
  OPTION_STOP_WHEELIES_BRAKE = 1 << 2,  // release the front brake while the rear is up
  OPTION_FRONT_ANTILOCK = 1 << 3,
  OPTION_REAR_ANTILOCK = 1 << 4,
  OPTION_AUTO_SHIFT = 1 << 5,
  OPTION_AUTO_DAB = 1 << 6,
  OPTION_ARCADE = 1 << 7,
};

enum { BIKE_CRASH_STEPS = 512, RUT_RING_SIZE = 1024 };

// One ground or part contact: also the result record of a sphere pair test.
struct ContactRecord {
  float point[3];
  float velocity[3];  // of the contact point
  float normal[3];    // unit, out of the ground or from the first object
  float depth;        // above 0 while touching
  dJointFeedback feedback;
};

struct WheelState {
  dBodyID body;
  float axle[3];  // wheel frame
  float ring_radius;
  float tube_radius;
  ContactRecord contact;
};

// A point of a racing line (chassis position, speed negated while both
// wheels are off the ground, lean).
struct LinePoint {
  float x, y, z;
  float speed;
  float lean;
};

struct RutEntry {
  float x, z;
  float fx, fz;
};

// A hinge's angle as the physics library gave it, with the joint's two
// bodies and the orientations it was taken at.
struct HingeAngleMemo {
  dBodyID first_body, second_body;
  dQuaternion first, second;
  dReal angle;
  bool known;
};

struct RiderRecord {
  BikeDefinition def;
  dBodyID bodies[BIKE_BODY_COUNT];
  dJointID joints[BIKE_JOINT_COUNT];
  dJointFeedback joint_feedback[BIKE_JOINT_COUNT];
  WheelState front;
  WheelState rear;

  // Inputs.
  float throttle;
  float clutch;  // 1 engaged
  float front_brake;
  float rear_brake;
  float steer;  // positive steers left
  float dab;    // sit/dab
  float dab_pose;
  float back_up;
  float lean;  // positive leans back

  // Drivetrain.
  int gear;  // 0 = first
  int last_shift_request;
  float engine_angle;  // engine side of the clutch, within +-pi
  float engine_speed;  // rad/s
  float engine_inertia;
  float final_drive;

  float fork_compression, fork_rebound, fork_spring, fork_preload, fork_oil;
  float shock_compression, shock_rebound, shock_spring, shock_preload;
  float rider_vertical_spring, rider_vertical_damping, rider_forward_spring, rider_forward_damping;

  int gates_passed;
  GrowableArray gate_steps;          // int
  GrowableArray line_recordings[2];  // LinePoint
  int line_spoiled_mask;

  GrowableArray autopilot_path;  // LinePoint
  int next_plan_section;
  int path_cursor;
  int last_cursor_step;
  int recovery_countdown;
  int personality;
  float start_timer;
  float throttle_limiter;
  int last_lean_slowdown_step;
  int picked_line_ids[4];
  // Where the autopilot last set the bike down on its path, and the gates it
  // had passed then (-1: not since the reset).
  float set_down_spot[2];
  int set_down_gates;

  float total_mass;

  float roll_damping;
  float leveling;
  float roll_limit_factor;
  float roll_limit_angle;
  float steering_damping;
  float steering_strength;
  float max_steering_force;
  float direct_steering;
  float slow_damping_speed;
  float slow_damping_factor;
  float land_damping_falloff;
  float land_damping_factor;
  float auto_clutch_rpms;
  float front_brake_torque;
  float rear_brake_torque;
  float max_dab_speed;
  float full_lock_speed;
  float restricted_lock_speed;
  float restricted_lock_angle;

  ModelMesh *frame_model;
  CollisionShape *frame_shape;
  int bike_texture, bike_normal_map, bike_specular_map;
  ModelMesh *fork_upper_model;
  CollisionShape *fork_upper_shape;
  ModelMesh *fork_lower_model;
  CollisionShape *fork_lower_shape;
  ModelMesh *swingarm_model;
  CollisionShape *swingarm_shape;
  ModelMesh *front_wheel_model;
  CollisionShape *front_wheel_shape;
  ModelMesh *rear_wheel_model;
  CollisionShape *rear_wheel_shape;
  int wheel_texture, wheel_normal_map, wheel_specular_map;
  ModelMesh *head_model, *body_model, *body_fp_model;
  CollisionShape *rider_shape;
  int head_texture, head_normal_map, head_specular_map;
  int body_texture, body_normal_map, body_specular_map;
  ModelMesh *side_plates_model, *front_plate_model, *rider_plate_model;
  int number_plate_texture;
  // Names the four textures in use were asked for (interned), kept even when
  // a load failed so demos and sound still know the rider's colours.
  const char *bike_texture_name, *wheel_texture_name, *body_texture_name, *head_texture_name;

  char number[8];
  int slot;

  int last_bike_contact_step;
  // The bike this one has touched on every step from contact_since up to
  // contact_seen (slot, -1 none): how long two bikes have stayed locked.
  int contact_partner;
  int contact_since;
  int contact_seen;
  int mishap;
  float land_damping;
  int crash_timer;
  // Some part of the bike met the field's wall in the last collision pass.
  int at_field_wall;

  float left_foot[3], left_foot_velocity[3];
  float right_foot[3], right_foot_velocity[3];
  float rider_velocity_ring[4][3];
  int finished;
  float roll_hold;
  float last_placed_positions[BIKE_BODY_COUNT][3];
  float saved_velocities[2 * BIKE_BODY_COUNT][3];
  RutEntry ruts[RUT_RING_SIZE];
  int rut_tail, rut_head;
  unsigned char options;
  // Kept by bike_hinge_angle, which even a reader of the bike may refresh.
  mutable HingeAngleMemo hinge_memo[BIKE_JOINT_COUNT];
};

// Getters.
float bike_get_clutch(const RiderRecord *rider);
float bike_get_throttle(const RiderRecord *rider);
int bike_get_gear(const RiderRecord *rider);
dBodyID bike_get_chassis_body(const RiderRecord *rider);
dBodyID bike_get_rider_body(const RiderRecord *rider);
const char *bike_get_model_name(const RiderRecord *rider);
const char *bike_get_class_name(const RiderRecord *rider);
const char *bike_get_number_text(const RiderRecord *rider);
const char *bike_get_body_texture_name(const RiderRecord *rider);
const char *bike_get_head_texture_name(const RiderRecord *rider);
const char *bike_get_bike_texture_name(const RiderRecord *rider);
const char *bike_get_wheel_texture_name(const RiderRecord *rider);
float bike_get_top_rpm(const RiderRecord *rider);
float bike_get_speed_mph(const RiderRecord *rider);
int bike_get_unloaded_steering(const RiderRecord *rider);
int bike_get_stop_wheelies(const RiderRecord *rider);
int bike_get_front_antilock(const RiderRecord *rider);
int bike_get_rear_antilock(const RiderRecord *rider);
int bike_get_auto_shift(const RiderRecord *rider);
int bike_get_auto_dab(const RiderRecord *rider);
int bike_get_arcade_physics(const RiderRecord *rider);
float bike_get_direct_steering(const RiderRecord *rider);
float bike_get_slow_damping_speed(const RiderRecord *rider);
float bike_get_slow_damping_factor(const RiderRecord *rider);
float bike_get_leveling(const RiderRecord *rider);
float bike_get_max_steering_force(const RiderRecord *rider);
float bike_get_roll_damping(const RiderRecord *rider);
float bike_get_roll_limit_angle(const RiderRecord *rider);
float bike_get_roll_limit_factor(const RiderRecord *rider);
float bike_get_steering_damping(const RiderRecord *rider);
float bike_get_steering_strength(const RiderRecord *rider);
// -1 outside the stamp array or for a gate without a stamp.
int bike_get_gate_step(const RiderRecord *rider, int i);
int bike_has_mishap(const RiderRecord *rider);

// Setters: each clamps to its range and stores.
void bike_set_throttle(RiderRecord *rider, float v);
void bike_set_clutch(RiderRecord *rider, float v);
void bike_set_front_brake(RiderRecord *rider, float v);
void bike_set_rear_brake(RiderRecord *rider, float v);
void bike_set_steer(RiderRecord *rider, float v);
void bike_set_dab(RiderRecord *rider, float v);
void bike_set_back_up(RiderRecord *rider, float v);
void bike_set_lean(RiderRecord *rider, float v);
void bike_set_leveling(RiderRecord *rider, float v);
void bike_set_roll_damping(RiderRecord *rider, float v);
void bike_set_roll_limit_angle(RiderRecord *rider, float v);
void bike_set_roll_limit_factor(RiderRecord *rider, float v);
void bike_set_steering_damping(RiderRecord *rider, float v);
void bike_set_steering_strength(RiderRecord *rider, float v);
void bike_set_max_steering_force(RiderRecord *rider, float v);
void bike_set_direct_steering(RiderRecord *rider, float v);
void bike_set_slow_damping_speed(RiderRecord *rider, float v);
void bike_set_slow_damping_factor(RiderRecord *rider, float v);
void bike_set_land_damping_falloff(RiderRecord *rider, float v);
void bike_set_land_damping_factor(RiderRecord *rider, float v);
void bike_set_auto_clutch_rpms(RiderRecord *rider, float v);
void bike_set_front_brake_torque(RiderRecord *rider, float v);
void bike_set_rear_brake_torque(RiderRecord *rider, float v);
void bike_set_max_dab_speed(RiderRecord *rider, float v);
void bike_set_full_lock_speed(RiderRecord *rider, float v);
void bike_set_restricted_lock_speed(RiderRecord *rider, float v);
void bike_set_restricted_lock_angle(RiderRecord *rider, float v);
void bike_set_unloaded_steering(RiderRecord *rider, int v);
void bike_set_front_antilock(RiderRecord *rider, int v);
void bike_set_rear_antilock(RiderRecord *rider, int v);
void bike_set_auto_shift(RiderRecord *rider, int v);
void bike_set_auto_dab(RiderRecord *rider, int v);
void bike_set_arcade_physics(RiderRecord *rider, int v);
void bike_set_stop_wheelies(RiderRecord *rider, int v);

// Gear selection: clamped to 0..5, then down past missing gears.
void bike_set_gear(RiderRecord *rider, int gear);
// Edge-triggered: -1 or +1 shifts once, 0 re-arms.
void bike_request_shift(RiderRecord *rider, int request);
void bike_set_sprocket_adjustment(RiderRecord *rider, int countershaft_adjust, int rear_adjust);
void bike_set_fork_setup(RiderRecord *rider, float compression, float rebound, float spring, float preload, float oil);
void bike_set_shock_setup(RiderRecord *rider, float compression, float rebound, float spring, float preload);
void bike_set_rider_springs(RiderRecord *rider, float vertical, float forward);
void bike_set_rider_damping(RiderRecord *rider, float vertical, float forward);
void bike_set_rider_mass_distribution(RiderRecord *rider, float x);

// Lean of a body about its forward axis: radians, negative toward +x; 0
// for a body pointing straight up or down.
float bike_lean_angle(dBodyID body);
// Horizontal force pulling the body's velocity toward the target.
void bike_pull_body_toward(dBodyID body, float strength, const float target_velocity[3]);
