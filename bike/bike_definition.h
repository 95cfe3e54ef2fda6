// Stock bike models: geometry, masses, suspension ranges, gearing, torque
// curves and the asset names of every model the game ships.
#pragma once

enum { BIKE_TORQUE_POINTS = 50, BIKE_GEARS = 6 };

// One wheel: axle at rest, tyre torus and hub.
struct BikeWheelDefinition {
  float axle[3];
  float ring_radius;  // axle to the centre of the tyre tube
  float tube_radius;
  float tyre_mass;
  float hub_radius;
  float hub_mass;
};

struct BikeDefinition {
  const char *model_name;
  const char *class_name;  // "450f", "250f", "250", "125" or "50"
  BikeWheelDefinition front_wheel;
  BikeWheelDefinition rear_wheel;
  float chassis_position[3];
  float chassis_mass;  // without the rider
  float chassis_size[3];
  float steering_head[3];
  float swingarm_position[3];
  float swingarm_pivot[3];
  float fork_bottom[3];
  float fork_spacing;
  float fork_length_factor;
  float fork_mass;
  float fork_spring_min, fork_spring_max;
  float fork_preload_min, fork_preload_max;
  float fork_oil_min, fork_oil_max;  // air gap; the first is the largest
  float fork_compression_base, fork_rebound_base;
  float fork_travel;
  float swingarm_plate_mass;
  float shock_spring_min, shock_spring_max;
  float shock_preload_min, shock_preload_max;
  float shock_compression_base, shock_rebound_base;
  float swingarm_travel;  // radians
  float linkage_ratio_extended, linkage_ratio_compressed;
  float primary_reduction;
  float countershaft_teeth, rear_teeth;
  float gear_ratios[BIKE_GEARS];  // 0 or below: no such gear
  float engine_inertia;
  float clutch_spring, clutch_damper;
  float closed_throttle_torque[BIKE_TORQUE_POINTS];  // one per 500 rpm
  float full_throttle_torque[BIKE_TORQUE_POINTS];
  float downshift_rpm, upshift_rpm, top_rpm;
  float rider_travel_direction[3];  // chassis frame
  float rider_position[3];
  float rider_travel_min, rider_travel_max;
  float rider_mass;
  const char *frame_model, *frame_shape, *bike_texture;
  const char *fork_upper_model, *fork_upper_shape;
  const char *fork_lower_model, *fork_lower_shape;
  const char *swingarm_model, *swingarm_shape;
  const char *front_wheel_model, *front_wheel_shape;
  const char *rear_wheel_model, *rear_wheel_shape;
  const char *wheel_texture;
  const char *head_model, *head_texture;
  const char *body_model, *body_fp_model, *rider_shape, *body_texture;
  const char *side_plates_model, *front_plate_model, *rider_plate_model;
  float head_point[3];  // rider frame
  float left_shoulder[3], right_shoulder[3];
  float left_hip[3], right_hip[3];
  float left_grip[3], right_grip[3];  // steering body frame
  float left_peg[3], right_peg[3];    // chassis frame
  float upper_arm, forearm, thigh, shin;
  const float (*joint_points)[3];  // bind-pose pivots of the nine rider bones
};

enum { BIKE_DEFINITION_COUNT = 45 };

// Null-terminated; the first is the fallback for an unknown model.
extern const BikeDefinition *const bike_definitions[BIKE_DEFINITION_COUNT + 1];
// The stock models' names in the order the Bike choice offers them.
extern const char *const bike_models[BIKE_DEFINITION_COUNT];
extern const float rider_joint_points[9][3];

// Exact, case-sensitive match on the model name; NULL when none.
const BikeDefinition *bike_definition_find(const char *name);
// Old model names that setup files and older demos may still carry, to the
// bikes now used; others as given, and "" (the stock fallback) for none.
const char *bike_model_alias(const char *model);

// Setup page values for a setting fraction (clamped to 0..1).
float bike_def_fork_spring_kgmm(const BikeDefinition *def, float x);
float bike_def_fork_preload_mm(const BikeDefinition *def, float x);
float bike_def_fork_oil_level_mm(const BikeDefinition *def, float x);
float bike_def_shock_spring_kgmm(const BikeDefinition *def, float x);
float bike_def_shock_preload_mm(const BikeDefinition *def, float x);
int bike_def_front_sprocket(const BikeDefinition *def);
int bike_def_rear_sprocket(const BikeDefinition *def);
