/*
 * Keeps the menu settings as global choice, slider and text widgets with their starting values,
 * and converts those values into renderer variables and a BikeSetup. The widgets are the shared
 * state: presets and setup keys write into them, and nothing here reaches the renderer until
 * settings_compute_derived runs, or a bike until settings_push_bike_setup runs. Setup values
 * arrive as key and value text through setting_set_setup_key, where the bike and stability entries
 * also reset other widgets, so the order of keys matters. Texture lists depend on the chosen bike
 * and must be rebuilt whenever that choice changes.
 */
#include "app/settings.h"

#include <cmath>
#include <cstring>

#include "app/command_line.h"
#include "app/texture_choices.h"
#include "bike/bike.h"
#include "bike/bike_definition.h"
#include "bike/bike_setup.h"
#include "core/vec.h"
#include "gfx/settings.h"

// Works only on a real array whose size is visible here. Given a pointer it would divide the
// pointer's size instead and produce a wrong option count.
#define COUNT_OF(list) ((int)(sizeof(list) / sizeof((list)[0])))
// The option count is taken from the array itself, so adding a string to a list extends the choice
// without another edit. The index is the starting option, counted from 0.
#define CHOICE(label, list, index)                     \
  {                                                    \
    label, list, COUNT_OF(list), index, { 0, 0, 0, 0 } \
  }
// The arguments read value, min, max, step, but the widget stores step ahead of min and max, so
// the initializer reorders them. Keep that in mind when comparing a SLIDER line with the struct.
#define SLIDER(label, value, min, max, step) \
  { label, value, step, min, max, {0, 0, 0, 0}, 0, 0 }
// The maximum length counts characters without the terminator, so it has to be at least one less
// than the buffer size: 127 for a 128-byte buffer, 3 for a 4-byte one.
#define FIELD(label, max_length, buffer, insert)         \
  {                                                      \
    label, max_length, buffer, 0, insert, { 0, 0, 0, 0 } \
  }

namespace {

const char *const no_yes[] = {"No", "Yes"};
const char *const skills[] = {"Novice", "Amateur", "Expert"};
// The positions match LINEUP_EMPTY to LINEUP_AUTOPILOT_250 in app/session.h, 0 to 4, so "Robot (2
// stroke)" at 3 corresponds to LINEUP_AUTOPILOT_125. Reordering the strings would break that
// match. Remote and series riders have no option here.
const char *const lineup_kinds[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
// Each option doubles the one before, because settings_compute_derived computes the size as 32
// shifted left by the index instead of parsing the text. A new size has to keep that progression.
const char *const texture_dims[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
// The index goes unchanged into texture_compress_mode, so the order of these strings is part of
// the meaning of that variable.
const char *const compress_modes[] = {"No", "Yes", "Always"};
// The graphics presets name these by position: 0 is Software, 2 is Hardware/Direct and 4 is
// Shaders/Direct. Inserting an option means updating that table as well.
const char *const render_methods[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct"};
const char *const playback_modes[] = {"Playback Only", "Race Against"};
// Shared by both brakes. The bare index is what ends up in BikeSetup, as it is for the wheelie
// modes below.
const char *const brake_modes[] = {"Normal", "Antilock"};
const char *const wheelie_modes[] = {"No", "Yes", "Front Only"};
// What the appearance choices offer until start-up lists the textures.
const char *const default_texture[] = {"default"};
// What the Video Mode choice offers until start-up lists the display modes.
const char *const basic_video_modes[] = {"Default Fullscreen", "Windowed"};

// Wraps the array in a struct because a function can't return a plain array, and make_gate_labels
// has to return the whole set as one constant.
struct GateLabels {
  // Eight bytes hold the longest two-digit label exactly: "Gate 40" is seven characters plus the
  // terminator. A three-digit gate number would not fit.
  char text[GATE_COUNT][8];
};

// Writes "Gate 1", "Gate 2" and so on at compile time. Index 0 becomes gate 1, and index 11
// becomes number 12, written as '1' from 12 / 10 and '2' from 12 % 10. The digit code covers
// numbers up to 99.
constexpr GateLabels make_gate_labels() {
  // The zero fill supplies the terminators, since the loop below writes only the visible
  // characters.
  GateLabels labels{};
  for (int i = 0; i < GATE_COUNT; i++) {
    char *out = labels.text[i];
    const char prefix[] = "Gate ";
    int n = 0;
    for (; prefix[n]; n++) out[n] = prefix[n];
    int number = i + 1;
    // Single-digit numbers skip the tens place, which gives "Gate 7" and not "Gate 07".
    if (number >= 10) out[n++] = (char)('0' + number / 10);
    out[n++] = (char)('0' + number % 10);
  }
  return labels;
}

// Must have static lifetime, because the gate widgets keep pointers into this text instead of
// copies.
constexpr GateLabels gate_labels = make_gate_labels();

// These three buffers are writable storage behind the text fields, so they hold the current values
// and not only the defaults. Changing a size means changing the length in the matching FIELD line
// too.
char server_name_text[128] = "localhost";
char name_text[64] = "Joe Motocross";
char number_text[4] = "999";

}  // namespace

const char *configured_track_name = "rabbithill";
// For the no_yes choices index 0 is No and 1 is Yes, so the index can be used directly as a flag.
ChoiceWidget record_choice = CHOICE("Record Demo", no_yes, 0);
ChoiceWidget skill_choice = CHOICE("Robot Skill", skills, 0);
SliderWidget minutes_slider = SLIDER("Minutes", 0, 0, 60, 1);
SliderWidget laps_slider = SLIDER("Laps", 5, 0, 50, 1);

// Helper macros that exist only for the array below. Each gate starts at index 0, Empty.
#define GATE(i) CHOICE(gate_labels.text[i], lineup_kinds, 0)
#define GATES10(i)                                                                                                 \
  GATE(i), GATE(i + 1), GATE(i + 2), GATE(i + 3), GATE(i + 4), GATE(i + 5), GATE(i + 6), GATE(i + 7), GATE(i + 8), \
      GATE(i + 9)
// Spells out forty entries by hand. A smaller GATE_COUNT would fail to compile, while a larger one
// would leave the extra widgets zeroed, with no label or options, until another GATES10 is added.
ChoiceWidget gate_choices[GATE_COUNT] = {GATES10(0), GATES10(10), GATES10(20), GATES10(30)};
#undef GATES10
#undef GATE

SliderWidget ghost_fade_distance_slider = SLIDER("Ghost Fade Distance", 10, 0, 40, 1);
ChoiceWidget time_trial_abort_choice = CHOICE("Backing Up Aborts Attempt", no_yes, 1);
ChoiceWidget video_mode_choice = CHOICE("Video Mode", basic_video_modes, 0);
TextFieldWidget server_name_field = FIELD("Server", 127, server_name_text, 1);
char server_name_history[SERVER_HISTORY_COUNT][SERVER_HISTORY_BYTES];

SliderWidget ground_detail_slider = SLIDER("Ground Geometric Detail", 50, 0, 100, 1);
SliderWidget ground_texture_detail_slider = SLIDER("Ground Texture Levels", 9, 0, 10, 1);
// Index 2 starts the resolution at 128x128.
ChoiceWidget ground_texture_dim_choice = CHOICE("Ground Texture Resolution", texture_dims, 2);
ChoiceWidget ground_mipmaps_choice = CHOICE("Enable Ground Mipmaps", no_yes, 1);
ChoiceWidget texture_compress_choice = CHOICE("Compress Textures", compress_modes, 1);
ChoiceWidget render_texture_choice = CHOICE("Terrain Rendering Method", render_methods, 2);
ChoiceWidget use_shader_choice = CHOICE("Use Shader Programs", no_yes, 1);
SliderWidget roost_density_slider = SLIDER("Roost Density", 250, 0, 1000, 10);
ChoiceWidget lens_flare_choice = CHOICE("Enable Lens Flares", no_yes, 1);
ChoiceWidget reflections_choice = CHOICE("Enable Reflections", no_yes, 1);
ChoiceWidget hide_rider_choice = CHOICE("Hide 1st Person Rider", no_yes, 0);
ChoiceWidget rigid_camera_choice = CHOICE("Rigid 3rd person camera", no_yes, 0);
SliderWidget model_detail_slider = SLIDER("Model Geometric Detail", 50, 0, 100, 1);
SliderWidget model_texture_detail_slider = SLIDER("Model Texture Detail", 9, 0, 10, 1);
SliderWidget fov_slider = SLIDER("Field Of View", 110, 10, 170, 1);
// The step is 1/32, a power of two, so its multiples are represented exactly in floating point.
// The 0.125 and 0.0625 steps further down share that property.
SliderWidget first_person_height_slider = SLIDER("1st Person Height", 0, 0, 1, 0.03125);
SliderWidget first_person_angle_slider = SLIDER("1st Person Angle", 0, 0, 40, 1);
SliderWidget third_person_height_slider = SLIDER("3rd Person Height", 5, 0, 20, 1);
SliderWidget third_person_distance_slider = SLIDER("3rd Person Distance", 10, 5, 40, 1);
SliderWidget volume_slider = SLIDER("Volume", 10, 0, 10, 1);
ChoiceWidget playback_mode_choice = CHOICE("Playback Mode", playback_modes, 0);
ChoiceWidget use_fbo_choice = CHOICE("Use Framebuffer Objects", no_yes, 1);

// Indexed by bike_choice.index, so the entries must stay in the same order as bike_models. Models
// may share a prefix and therefore a set of graphics: entries 2 and 8 are both "kx450f-". A
// missing entry at the end would be a null pointer.
const char *const bike_texture_prefixes[BIKE_MODEL_COUNT] = {
    "450sxfv2013-", "crf450v2013-", "kx450f-", "rmz450-",      "yz450f-",      "350sxfv2013-", "450sxf-",
    "crf450-",      "kx450f-",      "rmz450-", "yz450f-",      "350sxf-",      "250sx-",       "cr250-",
    "kx250-",       "rm250-",       "yz250-",  "250sxfv2013-", "crf250v2010-", "kx250fv2013-", "rmz250v2010-",
    "yz250fv2010-", "250sxf-",      "crf250-", "kx250f-",      "rmz250-",      "yz250f-",      "crf250-",
    "kx250f-",      "rmz250-",      "yz250f-", "crf250-",      "kx250f-",      "rmz250-",      "yz250f-",
    "yz250f_se-",   "125sx-",       "cr125-",  "kx125-",       "rm125-",       "yz125-",       "cr125-",
    "kx125-",       "rm125-",       "yz125-",
};

// The index selects the model and also the texture prefix above. Code that changes it must call
// setting_rebuild_bike_textures afterwards, or the graphics choice still lists the previous bike's
// textures.
ChoiceWidget bike_choice = CHOICE("Bike", bike_models, 0);
TextFieldWidget name_field = FIELD("Name", 63, name_text, 1);
TextFieldWidget number_field = FIELD("Number", 3, number_text, 0);
ChoiceWidget rider_texture_choice = CHOICE("Riding Gear", default_texture, 0);
ChoiceWidget head_texture_choice = CHOICE("Helmet", default_texture, 0);
ChoiceWidget bike_texture_choice = CHOICE("Bike Graphics", default_texture, 0);
ChoiceWidget wheel_texture_choice = CHOICE("Wheel Graphics", default_texture, 0);
// Not copied into BikeSetup itself. It acts only through setting_apply_stability_preset, which
// overwrites the advanced sliders that follow.
SliderWidget stability_slider = SLIDER("Stability", 100, 0, 100, 1);
SliderWidget leveling_slider = SLIDER("Leveling", 20, 0, 100, 1);
SliderWidget roll_damping_slider = SLIDER("Roll Damping", 60, 0, 100, 1);
SliderWidget roll_limit_angle_slider = SLIDER("Roll Limit Angle", 45, 0, 180, 1);
SliderWidget roll_limit_factor_slider = SLIDER("Roll Limit Factor", 10, 0, 64, 1);
SliderWidget steering_damping_slider = SLIDER("Steering Damping", 45, 0, 100, 1);
SliderWidget steering_strength_slider = SLIDER("Steering Strength", 75, 0, 100, 1);
SliderWidget max_steering_force_slider = SLIDER("Max Steering Force", 400, 0, 1000, 5);
SliderWidget direct_steering_slider = SLIDER("Direct Steering", 1, 0, 1, 0.125);
SliderWidget slow_damping_speed_slider = SLIDER("Slow Damping Speed", 40, 0, 100, 1);
SliderWidget slow_damping_factor_slider = SLIDER("Slow Damping Factor", 2, 1, 10, 0.25);
SliderWidget land_damping_falloff_slider = SLIDER("Landing Damping Falloff", 0.25, 0, 0.5, 0.0625);
SliderWidget land_damping_factor_slider = SLIDER("Landing Damping Factor", 2, 1, 3, 0.25);
SliderWidget full_lock_speed_slider = SLIDER("Full Lock Speed", 10, 1, 100, 1);
SliderWidget restricted_lock_speed_slider = SLIDER("Restricted Lock Speed", 50, 1, 100, 1);
SliderWidget restricted_lock_slider = SLIDER("Restricted Lock Angle", 7.5, 0, 45, 0.125);
ChoiceWidget arcade_choice = CHOICE("Arcade Physics", no_yes, 1);
ChoiceWidget front_brake_choice = CHOICE("Front Brake", brake_modes, 1);
ChoiceWidget rear_brake_choice = CHOICE("Rear Brake", brake_modes, 0);
ChoiceWidget stop_wheelies_choice = CHOICE("Stop Wheelies", wheelie_modes, 0);
ChoiceWidget auto_shift_choice = CHOICE("Automatic Shifting", no_yes, 1);
ChoiceWidget auto_dab_choice = CHOICE("Dab When Stopped", no_yes, 1);
ChoiceWidget sticky_dab_choice = CHOICE("Sticky Sit/Dab", no_yes, 0);
ChoiceWidget reverse_steering_choice = CHOICE("Reversed Steering", no_yes, 1);
ChoiceWidget lean_indicator_choice = CHOICE("Lean Indicator", no_yes, 1);
SliderWidget auto_clutch_rpms_slider = SLIDER("Auto Clutch RPMs", 5000, 0, 5000, 100);
SliderWidget brake_torque_slider = SLIDER("Braking Torque (Front)", 250, 0, 500, 10);
SliderWidget rear_brake_torque_slider = SLIDER("Braking Torque (Rear)", 250, 0, 500, 10);
SliderWidget max_dab_speed_slider = SLIDER("Max Dab Speed (MPH)", 20, 5, 20, 1);
// An offset from -2 to 2, not a tooth count. It is cast to int when the setup is filled, hence the
// whole step; the rear sprocket works the same way.
SliderWidget front_sprocket_adjustment_slider = SLIDER("Countershaft Sprocket", 0, -2, 2, 1);
SliderWidget rear_sprocket_adjustment_slider = SLIDER("Rear Sprocket", 0, -2, 2, 1);
SliderWidget fork_compression_adjustment_slider = SLIDER("Fork Compression Damping", 50, 0, 100, 1);
SliderWidget fork_rebound_adjustment_slider = SLIDER("Fork Rebound Damping", 50, 0, 100, 1);
SliderWidget fork_spring_rate_adjustment_slider = SLIDER("Fork Spring Rate", 50, 0, 100, 1);
SliderWidget fork_preload_adjustment_slider = SLIDER("Fork Preload", 50, 0, 100, 1);
SliderWidget fork_oil_level_adjustment_slider = SLIDER("Fork Oil Level", 50, 0, 100, 1);
SliderWidget shock_compression_adjustment_slider = SLIDER("Shock Compression Damping", 50, 0, 100, 1);
SliderWidget shock_rebound_adjustment_slider = SLIDER("Shock Rebound Damping", 50, 0, 100, 1);
SliderWidget shock_spring_rate_adjustment_slider = SLIDER("Shock Spring Rate", 50, 0, 100, 1);
SliderWidget shock_preload_adjustment_slider = SLIDER("Shock Preload", 50, 0, 100, 1);
SliderWidget rider_yspring_slider = SLIDER("Rider Vertical Spring", 50, 0, 100, 1);
SliderWidget rider_ydamping_slider = SLIDER("Rider Vertical Damping", 50, 0, 100, 1);
SliderWidget rider_zspring_slider = SLIDER("Rider Forward Spring", 50, 0, 100, 1);
SliderWidget rider_zdamping_slider = SLIDER("Rider Forward Damping", 50, 0, 100, 1);
// Starts at its lower limit, so the rider can only raise it.
SliderWidget rider_mass_distribution_slider = SLIDER("Rider Mass Distribution", 0.33, 0.33, 0.5, 0.01);

// Each of these three macros sets exactly one of the widget pointers and leaves the other two
// null. setting_set_setup_key tells the kind of an entry by which pointer is set.
#define SETUP_CHOICE(key, record) \
  { key, &record, nullptr, nullptr }
#define SETUP_SLIDER(key, record) \
  { key, nullptr, &record, nullptr }
#define SETUP_FIELD(key, record) \
  { key, nullptr, nullptr, &record }
// Bike before its graphics and stability before the advanced values, so a
// block read back restores what the list rebuild and the preset reset.
const SetupKey setup_keys[] = {
    SETUP_CHOICE("bike", bike_choice),
    SETUP_FIELD("name", name_field),
    SETUP_FIELD("number", number_field),
    SETUP_CHOICE("rider_texture", rider_texture_choice),
    SETUP_CHOICE("head_texture", head_texture_choice),
    SETUP_CHOICE("bike_texture", bike_texture_choice),
    SETUP_CHOICE("wheel_texture", wheel_texture_choice),
    SETUP_SLIDER("stability", stability_slider),
    SETUP_SLIDER("leveling", leveling_slider),
    SETUP_SLIDER("roll_damping", roll_damping_slider),
    SETUP_SLIDER("roll_limit_angle", roll_limit_angle_slider),
    SETUP_SLIDER("roll_limit_factor", roll_limit_factor_slider),
    SETUP_SLIDER("steering_damping", steering_damping_slider),
    SETUP_SLIDER("steering_strength", steering_strength_slider),
    SETUP_SLIDER("max_steering_force", max_steering_force_slider),
    SETUP_SLIDER("direct_steering", direct_steering_slider),
    SETUP_SLIDER("slow_damping_speed", slow_damping_speed_slider),
    SETUP_SLIDER("slow_damping_factor", slow_damping_factor_slider),
    SETUP_SLIDER("land_damping_falloff", land_damping_falloff_slider),
    SETUP_SLIDER("land_damping_factor", land_damping_factor_slider),
    SETUP_SLIDER("full_lock_speed", full_lock_speed_slider),
    SETUP_SLIDER("restricted_lock_speed", restricted_lock_speed_slider),
    SETUP_SLIDER("restricted_lock", restricted_lock_slider),
    SETUP_CHOICE("arcade", arcade_choice),
    SETUP_CHOICE("front_brake", front_brake_choice),
    SETUP_CHOICE("rear_brake", rear_brake_choice),
    SETUP_CHOICE("stop_wheelies", stop_wheelies_choice),
    SETUP_CHOICE("auto_shift", auto_shift_choice),
    SETUP_CHOICE("auto_dab", auto_dab_choice),
    SETUP_CHOICE("sticky_dab", sticky_dab_choice),
    SETUP_CHOICE("reverse_steering", reverse_steering_choice),
    SETUP_CHOICE("lean_indicator", lean_indicator_choice),
    SETUP_SLIDER("auto_clutch_rpms", auto_clutch_rpms_slider),
    SETUP_SLIDER("brake_torque", brake_torque_slider),
    SETUP_SLIDER("rear_brake_torque", rear_brake_torque_slider),
    SETUP_SLIDER("max_dab_speed", max_dab_speed_slider),
    SETUP_SLIDER("front_sprocket_adjustment", front_sprocket_adjustment_slider),
    SETUP_SLIDER("rear_sprocket_adjustment", rear_sprocket_adjustment_slider),
    SETUP_SLIDER("fork_compression_adjustment", fork_compression_adjustment_slider),
    SETUP_SLIDER("fork_rebound_adjustment", fork_rebound_adjustment_slider),
    SETUP_SLIDER("fork_spring_rate_adjustment", fork_spring_rate_adjustment_slider),
    SETUP_SLIDER("fork_preload_adjustment", fork_preload_adjustment_slider),
    SETUP_SLIDER("fork_oil_level_adjustment", fork_oil_level_adjustment_slider),
    SETUP_SLIDER("shock_compression_adjustment", shock_compression_adjustment_slider),
    SETUP_SLIDER("shock_rebound_adjustment", shock_rebound_adjustment_slider),
    SETUP_SLIDER("shock_spring_rate_adjustment", shock_spring_rate_adjustment_slider),
    SETUP_SLIDER("shock_preload_adjustment", shock_preload_adjustment_slider),
    SETUP_SLIDER("rider_yspring", rider_yspring_slider),
    SETUP_SLIDER("rider_ydamping", rider_ydamping_slider),
    SETUP_SLIDER("rider_zspring", rider_zspring_slider),
    SETUP_SLIDER("rider_zdamping", rider_zdamping_slider),
    SETUP_SLIDER("rider_mass_distribution", rider_mass_distribution_slider),
};
// Taken from the table so that a new entry is found by the key search without a separate count to
// maintain.
const int setup_key_count = COUNT_OF(setup_keys);

namespace {

// The advanced values at Stability 0, 20, 40, 60, 80 and 100.
const struct {
  // One row for each advanced slider that Stability controls. The columns are 20 apart, and values
  // between them are interpolated, so a row may hold fractions.
  SliderWidget *slider;
  float column[6];
} stability_preset[STABILITY_SETTING_COUNT] = {
    {&leveling_slider, {20, 20, 20, 20, 20, 20}},
    {&roll_damping_slider, {40, 50, 60, 70, 75, 80}},
    {&roll_limit_angle_slider, {90, 45, 45, 40, 35, 35}},
    {&roll_limit_factor_slider, {0, 5, 10, 32, 32, 32}},
    {&steering_damping_slider, {45, 45, 45, 45, 45, 45}},
    {&steering_strength_slider, {75, 75, 75, 75, 75, 75}},
    {&direct_steering_slider, {1, 1, 1, 1, 1, 0}},
    {&max_steering_force_slider, {400, 400, 400, 400, 400, 400}},
    {&slow_damping_speed_slider, {40, 40, 40, 40, 40, 40}},
    {&slow_damping_factor_slider, {1, 1, 1.5f, 2, 2, 2}},
    {&land_damping_falloff_slider, {0, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f}},
    {&land_damping_factor_slider, {1, 1.5f, 2, 2, 2, 2}},
    {&full_lock_speed_slider, {10, 10, 10, 10, 10, 10}},
    {&restricted_lock_speed_slider, {50, 50, 50, 50, 50, 50}},
    {&restricted_lock_slider, {45, 15, 10, 5, 5, 5}},
};

// Compatibility, High FPS, Normal, High Detail.
const struct {
  // Each row sets exactly one of the two pointers, and the other stays null. The apply and compare
  // functions test both and handle whichever is present.
  SliderWidget *slider;
  ChoiceWidget *choice;  // the column is the option index
  // Choice rows hold option indices as doubles that are cast back to int. The texture resolution
  // row 1, 1, 2, 3 therefore means 64, 64, 128 and 256.
  double column[GRAPHICS_PRESET_COUNT];
} graphics_presets[] = {
    {&ground_detail_slider, nullptr, {70, 50, 70, 90}},
    {&ground_texture_detail_slider, nullptr, {9, 7, 9, 10}},
    {&model_detail_slider, nullptr, {50, 25, 50, 75}},
    {&model_texture_detail_slider, nullptr, {9, 7, 9, 10}},
    {&roost_density_slider, nullptr, {1000, 0, 1000, 1000}},
    {nullptr, &ground_texture_dim_choice, {1, 1, 2, 3}},
    {nullptr, &ground_mipmaps_choice, {1, 1, 1, 1}},
    {nullptr, &texture_compress_choice, {0, 1, 1, 0}},
    {nullptr, &render_texture_choice, {0, 2, 4, 4}},
    {nullptr, &use_shader_choice, {1, 0, 1, 1}},
    {nullptr, &lens_flare_choice, {1, 0, 1, 1}},
    {nullptr, &reflections_choice, {1, 0, 1, 1}},
};

}  // namespace

// Interpolates each row between the two nearest columns and overwrites any manual values in those
// sliders. Stability 50 gives x = 2.5, k = 2 and t = 0.5, so roll damping lands halfway between 60
// and 70 at 65, and the roll limit factor between 10 and 32 at 21.
void setting_apply_stability_preset(int stability) {
  // Multiplying by 5 and 0.01 turns 0 to 100 into a position from 0 to 5 on the columns. The clamp
  // keeps out-of-range input at the end columns.
  float x = clampf((float)stability * 5.0f * 0.01f, 0, 5);
  int k = (int)floorf(x);
  if (k < 0) k = 0;
  // Stops at 4 because column[k + 1] is read below. At Stability 100 this makes k = 4 and t = 1,
  // which yields the last column without reading past it.
  if (k > 4) k = 4;
  float t = x - (float)k;
  for (const auto &row : stability_preset) {
    // Writes the value directly and doesn't round it to the slider's step. Stability 5 puts the
    // landing falloff at 0.03125, half of its 0.0625 step.
    row.slider->value = row.column[k] + (row.column[k + 1] - row.column[k]) * t;
  }
}

// Builds the graphics list for the currently selected bike, so bike_choice.index has to be set
// first. The selection goes back to the first entry because an old index refers to a position in
// the previous bike's list.
void setting_rebuild_bike_textures(void) {
  texture_choices_build(&bike_texture_list.paths, &bike_texture_list.names, bike_texture_prefixes[bike_choice.index]);
  texture_choice_attach(&bike_texture_choice, &bike_texture_list);
  bike_texture_choice.index = 0;
}

// Finds the key by exact, case-sensitive match and passes the text to the widget of that entry.
// Returns 0 for an unknown key and changes nothing. A return of 1 means only that the key exists,
// since the results of the widget setters aren't checked.
int setting_set_setup_key(const char *key, const char *value) {
  const SetupKey *entry = nullptr;
  for (int i = 0; i < setup_key_count && !entry; i++) {
    if (strcmp(setup_keys[i].key, key) == 0) entry = &setup_keys[i];
  }
  if (!entry) return 0;
  // The bike and stability entries are tested before the general branches, which would also accept
  // them but would skip their side effects. A bike_texture applied before bike is lost here,
  // because the rebuild resets that choice.
  if (entry->choice == &bike_choice) {
    widget_choice_set(&bike_choice, bike_model_alias(value));
    setting_rebuild_bike_textures();
  } else if (entry->slider == &stability_slider) {
    widget_slider_set(&stability_slider, value);
    // Replaces the advanced values straight away, so any leveling or damping key has to come after
    // stability to survive.
    setting_apply_stability_preset((int)stability_slider.value);
  } else if (entry->field) {
    widget_text_set(entry->field, value);
  } else if (entry->choice) {
    widget_choice_set(entry->choice, value);
  } else {
    // The remaining entries have neither a field nor a choice, so the slider pointer is the one
    // that is set.
    widget_slider_set(entry->slider, value);
  }
  return 1;
}

// Changes only the widgets. The renderer variables keep their old values until
// settings_compute_derived is called. A preset number outside the table is ignored.
void settings_apply_graphics_preset(int preset) {
  if (preset < 0 || preset >= GRAPHICS_PRESET_COUNT) return;
  for (const auto &row : graphics_presets) {
    if (row.slider) row.slider->value = row.column[preset];
    if (row.choice) row.choice->index = (int)row.column[preset];
  }
}

// Tells whether the widgets still match a preset completely; one changed setting is enough to
// return 0, as is a preset number out of range.
int settings_graphics_preset_holds(int preset) {
  if (preset < 0 || preset >= GRAPHICS_PRESET_COUNT) return 0;
  for (const auto &row : graphics_presets) {
    // Exact comparison works because applying a preset stores these same numbers, and the column
    // values are all whole, so no rounding comes between.
    if (row.slider && row.slider->value != row.column[preset]) return 0;
    if (row.choice && row.choice->index != (int)row.column[preset]) return 0;
  }
  return 1;
}

// Recomputes the renderer variables from the widgets, and has to run again after a relevant
// setting or preset changes. It reads the widgets and never alters them.
void settings_compute_derived(void) {
  // A detail of 0 would make the tolerance infinite; the least detail the
  // slider can mean is that of 1.
  float detail = (float)ground_detail_slider.value;
  // The tolerance is inversely proportional to detail: 50 gives 0.0025 and 100 gives 0.00125,
  // while 0 and 1 both give 0.125.
  ground_lod_tolerance = 0.125f / (detail < 1 ? 1 : detail);
  // Inverts the slider, so more detail means a lower minimum level: 10 gives level 0 and the
  // default 9 gives level 1.
  ground_texture_min_level = (int)clampf(10 - (float)ground_texture_detail_slider.value, 0, 10);
  // Index 0 gives 32 and index 5 gives 1024, in step with the labels in texture_dims.
  ground_texture_size = 32 << ground_texture_dim_choice.index;
  // Runs from 2 at detail 0 down to 0 at detail 100, passing 1 at detail 50.
  float s = clampf(100 - (float)model_detail_slider.value, 0, 100) * 0.02f;
  // Cubing applies only above 1, so the lower half of the slider coarsens quickly while the upper
  // half stays linear. Detail 25 gives 1.5 and then 3.375, and detail 0 gives 8. The curve has no
  // jump at 50, as 1 cubed is still 1.
  if (s > 1) s = s * s * s;
  model_lod_scale = s;
  // Adds a bias only at low detail: 50 up to detail 10, 25 at detail 20, and 0 from detail 30
  // upward.
  model_lod_bias = 50 - 50 * clampf(((float)model_detail_slider.value - 10) * 0.05f, 0, 1);
  texture_reduce_levels = (int)clampf(10 - (float)model_texture_detail_slider.value, 0, 10);
  texture_compress_mode = texture_compress_choice.index;
  roost_frequency = (int)roost_density_slider.value;
  reflections_enabled = reflections_choice.index;
}

// Copies the widget values in the sliders' own units, without scaling. The struct is reset first,
// so a member not assigned below keeps its default and nothing from an earlier fill remains.
// Sticky dab, reversed steering and the lean indicator are not passed on here.
void settings_fill_bike_setup(BikeSetup *setup, int no_arcade) {
  *setup = BikeSetup{};
  setup->leveling = (float)leveling_slider.value;
  setup->roll_damping = (float)roll_damping_slider.value;
  setup->roll_limit_angle = (float)roll_limit_angle_slider.value;
  setup->roll_limit_factor = (float)roll_limit_factor_slider.value;
  setup->steering_damping = (float)steering_damping_slider.value;
  setup->steering_strength = (float)steering_strength_slider.value;
  setup->max_steering_force = (float)max_steering_force_slider.value;
  setup->arcade_physics = arcade_choice.index;
  // Passed beside the rider's own arcade choice instead of overriding it, so the receiver sees
  // both values.
  setup->no_arcade = no_arcade;
  setup->front_brake = front_brake_choice.index;
  setup->rear_brake = rear_brake_choice.index;
  setup->stop_wheelies = stop_wheelies_choice.index;
  setup->automatic_shifting = auto_shift_choice.index;
  setup->dab_when_stopped = auto_dab_choice.index;
  setup->direct_steering = (float)direct_steering_slider.value;
  setup->slow_damping_speed = (float)slow_damping_speed_slider.value;
  setup->slow_damping_factor = (float)slow_damping_factor_slider.value;
  setup->land_damping_falloff = (float)land_damping_falloff_slider.value;
  setup->land_damping_factor = (float)land_damping_factor_slider.value;
  setup->full_lock_speed = (float)full_lock_speed_slider.value;
  setup->restricted_lock_speed = (float)restricted_lock_speed_slider.value;
  setup->restricted_lock_angle = (float)restricted_lock_slider.value;
  setup->auto_clutch_rpms = (float)auto_clutch_rpms_slider.value;
  setup->front_brake_torque = (float)brake_torque_slider.value;
  setup->rear_brake_torque = (float)rear_brake_torque_slider.value;
  setup->max_dab_speed_mph = (float)max_dab_speed_slider.value;
  // The cast cuts off fractions toward zero, which leaves the whole steps of this slider
  // unchanged.
  setup->countershaft_sprocket = (int)front_sprocket_adjustment_slider.value;
  setup->rear_sprocket = (int)rear_sprocket_adjustment_slider.value;
  setup->fork_compression = (float)fork_compression_adjustment_slider.value;
  setup->fork_rebound = (float)fork_rebound_adjustment_slider.value;
  setup->fork_spring = (float)fork_spring_rate_adjustment_slider.value;
  setup->fork_preload = (float)fork_preload_adjustment_slider.value;
  setup->fork_oil_level = (float)fork_oil_level_adjustment_slider.value;
  setup->shock_compression = (float)shock_compression_adjustment_slider.value;
  setup->shock_rebound = (float)shock_rebound_adjustment_slider.value;
  setup->shock_spring = (float)shock_spring_rate_adjustment_slider.value;
  setup->shock_preload = (float)shock_preload_adjustment_slider.value;
  setup->rider_vertical_spring = (float)rider_yspring_slider.value;
  // The z sliders feed the forward members and the y sliders the vertical ones. The assignments
  // alternate between the two, so check the pairing when editing them.
  setup->rider_forward_spring = (float)rider_zspring_slider.value;
  setup->rider_vertical_damping = (float)rider_ydamping_slider.value;
  setup->rider_forward_damping = (float)rider_zdamping_slider.value;
  setup->rider_mass_distribution = (float)rider_mass_distribution_slider.value;
}

// Sends the current widget values to one rider's bike. The setup is a local variable, so the
// pointer given to bike_apply_setup is valid only during that call.
void settings_push_bike_setup(RiderRecord *rider, int no_arcade) {
  BikeSetup setup;
  settings_fill_bike_setup(&setup, no_arcade);
  bike_apply_setup(rider, &setup);
}

// Fills the four appearance choices, replacing the single "default" option they start with. Unlike
// setting_rebuild_bike_textures it doesn't set any selected index itself.
void settings_build_texture_choices(void) {
  const struct {
    TextureChoiceList *list;
    ChoiceWidget *choice;
    const char *prefix;
  } lists[] = {
      {&rider_texture_list, &rider_texture_choice, "rider_body-"},
      {&head_texture_list, &head_texture_choice, "rider_head-"},
      {&bike_texture_list, &bike_texture_choice, bike_texture_prefixes[bike_choice.index]},
      {&wheel_texture_list, &wheel_texture_choice, "wheels-"},
  };
  for (const auto &entry : lists) {
    // The list has to be built before it is attached, so that the widget is given the new names.
    texture_choices_build(&entry.list->paths, &entry.list->names, entry.prefix);
    texture_choice_attach(entry.choice, entry.list);
  }
}
