// The player's setup values as bike_apply_setup pushes them into a bike.
// The settings layer fills this record from its setting records (by their
// labels); the bike reads nothing above itself.
#pragma once

struct BikeSetup {
  float leveling;                 // "Leveling"
  float roll_damping;             // "Roll Damping"
  float roll_limit_angle;         // "Roll Limit Angle", degrees
  float roll_limit_factor;        // "Roll Limit Factor"
  float steering_damping;         // "Steering Damping"
  float steering_strength;        // "Steering Strength"
  float max_steering_force;       // "Max Steering Force"
  int arcade_physics;             // "Arcade Physics" choice: 0 No, 1 Yes
  int no_arcade;                  // the server forbids arcade physics
  int front_brake;                // "Front Brake" choice: 0 Normal, 1 Antilock
  int rear_brake;                 // "Rear Brake" choice
  int stop_wheelies;              // "Stop Wheelies" choice: 0 No, 1 Yes, 2 Front Only
  int automatic_shifting;         // "Automatic Shifting" choice
  int dab_when_stopped;           // "Dab When Stopped" choice
  float direct_steering;          // "Direct Steering"
  float slow_damping_speed;       // "Slow Damping Speed"
  float slow_damping_factor;      // "Slow Damping Factor"
  float land_damping_falloff;     // "Landing Damping Falloff"
  float land_damping_factor;      // "Landing Damping Factor"
  float full_lock_speed;          // "Full Lock Speed"
  float restricted_lock_speed;    // "Restricted Lock Speed"
  float restricted_lock_angle;    // "Restricted Lock Angle", degrees
  float auto_clutch_rpms;         // "Auto Clutch RPMs"
  float front_brake_torque;       // "Braking Torque (Front)"
  float rear_brake_torque;        // "Braking Torque (Rear)"
  float max_dab_speed_mph;        // "Max Dab Speed (MPH)"
  int countershaft_sprocket;      // "Countershaft Sprocket", teeth offset -2..2
  int rear_sprocket;              // "Rear Sprocket"
  float fork_compression;         // "Fork Compression Damping", 0..100
  float fork_rebound;             // "Fork Rebound Damping"
  float fork_spring;              // "Fork Spring Rate"
  float fork_preload;             // "Fork Preload"
  float fork_oil_level;           // "Fork Oil Level"
  float shock_compression;        // "Shock Compression Damping"
  float shock_rebound;            // "Shock Rebound Damping"
  float shock_spring;             // "Shock Spring Rate"
  float shock_preload;            // "Shock Preload"
  float rider_vertical_spring;    // "Rider Vertical Spring", 0..100
  float rider_forward_spring;     // "Rider Forward Spring"
  float rider_vertical_damping;   // "Rider Vertical Damping"
  float rider_forward_damping;    // "Rider Forward Damping"
  float rider_mass_distribution;  // "Rider Mass Distribution", 0.33..0.5
};
