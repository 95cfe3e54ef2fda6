// Every user setting that has a menu record, with its built-in value as the
// record's initial value; the configuration file, the menus and the console
// change them, the rest of the game reads them straight from the records.
#pragma once

#include "bike/bike_definition.h"  // bike_models
#include "gfx/settings.h"          // reflections_enabled and the model detail the graphics settings set
#include "gfx/widget.h"

struct BikeSetup;
struct RiderRecord;

enum {
  GATE_COUNT = 40,
  SERVER_HISTORY_COUNT = 16,
  SERVER_HISTORY_BYTES = 128,
  BIKE_MODEL_COUNT = BIKE_DEFINITION_COUNT,
  STABILITY_SETTING_COUNT = 15,
  GRAPHICS_PRESET_COUNT = 4,
};

// The graphics preset columns, in the order the menu offers them.
enum GraphicsPreset {
  GRAPHICS_COMPATIBILITY = 0,
  GRAPHICS_HIGH_FPS = 1,
  GRAPHICS_NORMAL = 2,
  GRAPHICS_HIGH_DETAIL = 3,
};

// Race and view.
extern const char *configured_track_name;  // the `track` key: the start track's folder
extern ChoiceWidget record_choice;
extern ChoiceWidget skill_choice;
extern SliderWidget minutes_slider;
extern SliderWidget laps_slider;
extern ChoiceWidget gate_choices[GATE_COUNT];  // option index = lineup value
extern SliderWidget ghost_fade_distance_slider;
extern ChoiceWidget time_trial_abort_choice;
extern ChoiceWidget video_mode_choice;
extern TextFieldWidget server_name_field;
extern char server_name_history[SERVER_HISTORY_COUNT][SERVER_HISTORY_BYTES];

// Graphics and sound.
extern SliderWidget ground_detail_slider;
extern SliderWidget ground_texture_detail_slider;
extern ChoiceWidget ground_texture_dim_choice;
extern ChoiceWidget ground_mipmaps_choice;
extern ChoiceWidget texture_compress_choice;
extern ChoiceWidget render_texture_choice;
extern ChoiceWidget use_shader_choice;
extern SliderWidget roost_density_slider;
extern ChoiceWidget lens_flare_choice;
extern ChoiceWidget reflections_choice;
extern ChoiceWidget hide_rider_choice;
extern ChoiceWidget rigid_camera_choice;
extern SliderWidget model_detail_slider;
extern SliderWidget model_texture_detail_slider;
extern SliderWidget fov_slider;
extern SliderWidget first_person_height_slider;
extern SliderWidget first_person_angle_slider;
extern SliderWidget third_person_height_slider;
extern SliderWidget third_person_distance_slider;
extern SliderWidget volume_slider;
extern ChoiceWidget playback_mode_choice;
// Read from old files only: "use_fbo" picks the terrain rendering method.
extern ChoiceWidget use_fbo_choice;

// The bike setup block.
extern const char *const bike_texture_prefixes[BIKE_MODEL_COUNT];
extern ChoiceWidget bike_choice;
extern TextFieldWidget name_field;
extern TextFieldWidget number_field;
extern ChoiceWidget rider_texture_choice;
extern ChoiceWidget head_texture_choice;
extern ChoiceWidget bike_texture_choice;
extern ChoiceWidget wheel_texture_choice;
extern SliderWidget stability_slider;
extern SliderWidget leveling_slider;
extern SliderWidget roll_damping_slider;
extern SliderWidget roll_limit_angle_slider;
extern SliderWidget roll_limit_factor_slider;
extern SliderWidget steering_damping_slider;
extern SliderWidget steering_strength_slider;
extern SliderWidget max_steering_force_slider;
extern SliderWidget direct_steering_slider;
extern SliderWidget slow_damping_speed_slider;
extern SliderWidget slow_damping_factor_slider;
extern SliderWidget land_damping_falloff_slider;
extern SliderWidget land_damping_factor_slider;
extern SliderWidget full_lock_speed_slider;
extern SliderWidget restricted_lock_speed_slider;
extern SliderWidget restricted_lock_slider;
extern ChoiceWidget arcade_choice;
extern ChoiceWidget front_brake_choice;
extern ChoiceWidget rear_brake_choice;
extern ChoiceWidget stop_wheelies_choice;
extern ChoiceWidget auto_shift_choice;
extern ChoiceWidget auto_dab_choice;
extern ChoiceWidget sticky_dab_choice;
extern ChoiceWidget reverse_steering_choice;
extern ChoiceWidget lean_indicator_choice;
extern SliderWidget auto_clutch_rpms_slider;
extern SliderWidget brake_torque_slider;
extern SliderWidget rear_brake_torque_slider;
extern SliderWidget max_dab_speed_slider;
extern SliderWidget front_sprocket_adjustment_slider;
extern SliderWidget rear_sprocket_adjustment_slider;
extern SliderWidget fork_compression_adjustment_slider;
extern SliderWidget fork_rebound_adjustment_slider;
extern SliderWidget fork_spring_rate_adjustment_slider;
extern SliderWidget fork_preload_adjustment_slider;
extern SliderWidget fork_oil_level_adjustment_slider;
extern SliderWidget shock_compression_adjustment_slider;
extern SliderWidget shock_rebound_adjustment_slider;
extern SliderWidget shock_spring_rate_adjustment_slider;
extern SliderWidget shock_preload_adjustment_slider;
extern SliderWidget rider_yspring_slider;
extern SliderWidget rider_ydamping_slider;
extern SliderWidget rider_zspring_slider;
extern SliderWidget rider_zdamping_slider;
extern SliderWidget rider_mass_distribution_slider;

// One key of the setup block, in the order it is written.
struct SetupKey {
  const char *key;
  ChoiceWidget *choice;  // exactly one of the three is set
  SliderWidget *slider;
  TextFieldWidget *field;
};
extern const SetupKey setup_keys[];
extern const int setup_key_count;

// Derived from the graphics records once the file is read; see
// settings_compute_derived. Declared here as the game shell's own.

// Sets the fifteen advanced stability sliders from the Stability value
// (truncated), interpolating between the preset's columns.
void setting_apply_stability_preset(int stability);

// 1 when key belongs to the setup block (whether or not the value was
// usable), 0 otherwise.
int setting_set_setup_key(const char *key, const char *value);

// Points the Bike Graphics choice at the textures of the selected model and
// resets it to "default".
void setting_rebuild_bike_textures(void);

// Start-up: the four appearance choices offer the textures the data holds.
void settings_build_texture_choices(void);

// The twelve graphics settings to one column of the presets.
void settings_apply_graphics_preset(int preset);
// 1 when every one of the twelve holds exactly that column's value.
int settings_graphics_preset_holds(int preset);

// The globals the loaders read, from the graphics records.
void settings_compute_derived(void);

// The player's setup as the bike takes it; no_arcade is the server's ban on
// arcade physics.
void settings_fill_bike_setup(BikeSetup *setup, int no_arcade);
// Pushes the player's setup into a bike (the session's local bike, a setup
// loaded from the console, the setup menus).
void settings_push_bike_setup(RiderRecord *rider, int no_arcade);
