/*
 * Builds the stock bikes' table at compile time and answers lookups into it. Each bike starts as a
 * copy of the shared geometry; row() then lays a chassis template, a drive template and a set of
 * asset names over it, and the torque curves are worked out from a few numbers in the drive. The
 * finished rows are constants with static storage, so the pointers handed out stay valid for the
 * whole run and nobody frees them. Two tables list the same rows in different orders, one for
 * lookup and one for display. The functions at the end search by name or turn a setting fraction
 * into the units shown to the player.
 */
#include "bike/bike_definition.h"

#include <cstring>

#include "core/vec.h"

// Bind-pose pivots of the rider's bones: forearms, upper arms, shins, thighs
// and torso, arms straight out along x and legs straight down.
const float rider_joint_points[9][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},   {-0.556f, 0.875f, 0.01f},
    {0.556f, 0.875f, 0.01f},  {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f},
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},   {0.0f, -0.88f, 0.01f},
};

namespace {

// Engine braking is the same on every engine: it holds 1500 rpm with the
// clutch open and grows by 1 lb-ft per 1000 rpm above that.
constexpr void fill_closed_throttle(float *curve) {
  // The index is engine speed in steps of 500 rpm, so these four entries cover 0 to 1500 rpm.
  // Positive torque below 1500 pushes the idle up and the 0 at index 3 is where it settles.
  curve[0] = 2;
  curve[1] = 2;
  curve[2] = 1;
  curve[3] = 0;
  // The integer division makes pairs of equal steps: indices 4 and 5 (2000 and 2500 rpm) give -1,
  // 6 and 7 give -2, and the last, 49, gives -23.
  for (int i = 4; i < BIKE_TORQUE_POINTS; i++) curve[i] = (float)-(1 + (i - 4) / 2);
}

// Every full-throttle curve has one shape: flat low end to 2000 rpm, a
// rising flank to the peak, a falling flank to the top speed, where it
// crosses 0, and engine drag beyond. The 450 curve is the reference (5 lb-ft
// low, 31 at the peak, 14.4 the point before the top, then -10 falling by 1).
constexpr void fill_full_throttle(float *curve, float peak, int peak_index, int zero_index) {
  // Everything but the peak itself is scaled from the 450, so a 15.97 peak gets a low end of about
  // 2.58 and a last point of about 7.42.
  const float scale = peak / 31.0f;
  const float low = 5.0f * scale;
  const float last = 14.4f * scale;
  // Callers must keep 4 < peak_index < zero_index < BIKE_TORQUE_POINTS. The flanks are written
  // between those indices, and zero_index itself is written without a check.
  for (int i = 0; i <= 4; i++) curve[i] = low;
  // An upside-down parabola that leaves the low end steeply and arrives level at the peak. For the
  // 450 (peak index 14) index 5 has t = 0.1 and gives 5 + 26 * 0.19 = 9.94; index 14 has t = 1 and
  // gives exactly 31.
  for (int i = 5; i <= peak_index; i++) {
    float t = (float)(i - 4) / (float)(peak_index - 4);
    curve[i] = low + (peak - low) * (1.0f - (1.0f - t) * (1.0f - t));
  }
  // The mirror idea on the way down: level at the peak, then ever steeper. With the 450's zero
  // index of 24, index 15 has t = 1/9 and is still about 30.8, while index 23 has t = 1 and lands
  // on 14.4. When the peak is right before the zero point the loop does not run, so the divisor is
  // never 0.
  for (int i = peak_index + 1; i < zero_index; i++) {
    float t = (float)(i - peak_index) / (float)(zero_index - 1 - peak_index);
    curve[i] = peak + (last - peak) * t * t;
  }
  curve[zero_index] = 0;
  // Drag starts at -10 times the scale right after the zero point, a deliberate jump and not a
  // continuation of the flank. On the 450 index 25 is -10 and index 49 is -34.
  for (int i = zero_index + 1; i < BIKE_TORQUE_POINTS; i++) curve[i] = -(float)(10 + (i - zero_index - 1)) * scale;
}

// Geometry shared by every stock row.
constexpr BikeDefinition geometry(void) {
  // The empty braces zero every field, which leaves names, masses and gearing as null or 0 until
  // row() fills them. They also give the constexpr function an initialised object to work on.
  BikeDefinition d{};
  // The values follow the member order of BikeWheelDefinition: axle, ring radius, tube radius,
  // tyre mass, hub radius, hub mass. Along z the bike runs from front to rear, from 1.11 at the
  // front axle to 6.0 at the rear one.
  d.front_wheel = {{0, 1.09f, 1.11f}, 0.8333f, 0.3333f, 0.40625f, 0.5f, 0.15625f};
  d.rear_wheel = {{0, 1.04f, 6.0f}, 0.75f, 0.3333f, 0.46875f, 0.5f, 0.3125f};
  const float chassis[3] = {0, 1.98f, 3.6f}, size[3] = {0.8333f, 1.6667f, 1.6667f};
  const float head[3] = {0, 2.9f, 2.16f}, arm[3] = {0, 1.34f, 4.99f};
  const float pivot[3] = {0, 1.58f, 4.17f}, bottom[3] = {0, 1.77f, 1.59f};
  for (int i = 0; i < 3; i++) {
    d.chassis_position[i] = chassis[i];
    d.chassis_size[i] = size[i];
    d.steering_head[i] = head[i];
    d.swingarm_position[i] = arm[i];
    d.swingarm_pivot[i] = pivot[i];
    d.fork_bottom[i] = bottom[i];
  }
  d.fork_spacing = 0.8333f;
  d.fork_length_factor = 3.0f;
  d.fork_preload_min = 0;
  d.fork_preload_max = 0.0833f;
  // The minimum is the larger number on purpose: a higher setting means a smaller air gap, from
  // about 127 mm down to 76.2 mm.
  d.fork_oil_min = 0.4167f;
  d.fork_oil_max = 0.25f;
  d.fork_compression_base = 60;
  d.fork_travel = 1.0f;
  d.shock_preload_min = 0;
  d.shock_preload_max = 0.0275f;
  d.shock_compression_base = 800;
  d.swingarm_travel = 0.55f;
  d.linkage_ratio_extended = 0.6154f;
  d.linkage_ratio_compressed = 0.6154f;
  // Default clutch for the larger engines; row() replaces both values for the 50 cc bikes.
  d.clutch_spring = 7500;
  d.clutch_damper = 0.75f;
  fill_closed_throttle(d.closed_throttle_torque);
  d.rider_travel_direction[0] = 0;
  d.rider_travel_direction[1] = 0.0833f;
  d.rider_travel_direction[2] = 0.0833f;
  d.rider_position[0] = 0;
  d.rider_position[1] = 4.5f;
  d.rider_position[2] = 4.12f;
  d.rider_travel_min = -0.6667f;
  d.rider_travel_max = 0.5f;
  // These nine points pair up by position with the targets below, so both lists must change
  // together. They are not in one common frame: head, shoulders and hips are in the rider's, grips
  // in the steering body's and pegs in the chassis frame. Negative x is the left side.
  const float points[9][3] = {
      {0, 0.8084f, -0.9434f},     {-0.556f, 0.580f, -0.654f}, {0.556f, 0.580f, -0.654f},
      {-0.269f, -0.571f, 0.671f}, {0.269f, -0.571f, 0.671f},  {-1.097f, 1.145f, 0.753f},
      {1.097f, 1.145f, 0.753f},   {-0.6f, -0.557f, 0.584f},   {0.6f, -0.557f, 0.584f},
  };
  float *targets[9] = {d.head_point, d.left_shoulder, d.right_shoulder, d.left_hip, d.right_hip,
                       d.left_grip,  d.right_grip,    d.left_peg,       d.right_peg};
  for (int p = 0; p < 9; p++)
    for (int i = 0; i < 3; i++) targets[p][i] = points[p][i];
  d.upper_arm = 0.9f;
  d.forearm = 1.15f;
  d.thigh = 1.328f;
  d.shin = 1.701f;
  // Every stock row points at the same array and does not own it.
  d.joint_points = rider_joint_points;
  return d;
}

// Engine and gearing of one family of bikes, filled by position, so the member order must match
// the drive_ constants below. The peak is in lb-ft and peak_index is its place on the 500 rpm
// grid: 14 means 7000 rpm.
struct Drive {
  float primary, countershaft, rear;
  float gears[BIKE_GEARS];
  float inertia;
  float downshift, upshift, top;
  float peak;
  int peak_index;
};

constexpr void set_drive(BikeDefinition &d, const Drive &v) {
  d.primary_reduction = v.primary;
  d.countershaft_teeth = v.countershaft;
  d.rear_teeth = v.rear;
  // Copied as they are, including the -1 that marks a missing sixth gear.
  for (int i = 0; i < BIKE_GEARS; i++) d.gear_ratios[i] = v.gears[i];
  d.engine_inertia = v.inertia;
  d.downshift_rpm = v.downshift;
  d.upshift_rpm = v.upshift;
  d.top_rpm = v.top;
  // The curve crosses 0 at the first point at or above the top speed.
  int zero_index = (int)((v.top + 499.0f) / 500.0f);
  // Adding 499 before the division rounds up for whole-number speeds: 12000 gives index 24
  // exactly, while 12750 gives 13249 / 500, cut to 26, which is 13000 rpm. A top speed above 24500
  // rpm would put the index outside the curve.
  fill_full_throttle(d.full_throttle_torque, v.peak, v.peak_index, zero_index);
}

// The masses and spring and damping figures that differ between classes. It is also filled by
// position, and since every member is a float, swapped values would compile without complaint.
struct Chassis {
  float chassis_mass, fork_mass, fork_spring_min, fork_spring_max, fork_rebound;
  float plate_mass, shock_spring_min, shock_spring_max, shock_rebound, rider_mass;
};

constexpr void set_chassis(BikeDefinition &d, const Chassis &c) {
  d.chassis_mass = c.chassis_mass;
  d.fork_mass = c.fork_mass;
  d.fork_spring_min = c.fork_spring_min;
  d.fork_spring_max = c.fork_spring_max;
  d.fork_rebound_base = c.fork_rebound;
  d.swingarm_plate_mass = c.plate_mass;
  d.shock_spring_min = c.shock_spring_min;
  d.shock_spring_max = c.shock_spring_max;
  d.shock_rebound_base = c.shock_rebound;
  d.rider_mass = c.rider_mass;
}

// The five class templates; each is its class's reference row.
constexpr Chassis chassis_450 = {4.735f, 0.7538f, 376.30f, 913.88f, 32, 0.5894f, 2486.29f, 5174.16f, 650, 5.46875f};
constexpr Chassis chassis_250 = {4.3656f, 0.7412f, 351.20f, 852.95f, 32, 0.5600f, 2320.54f, 4829.22f, 650, 5.46875f};
constexpr Chassis chassis_250f = {4.24f, 0.7276f, 326.13f, 792.03f, 30, 0.5400f, 2154.78f, 4484.27f, 600, 4.6875f};
constexpr Chassis chassis_125 = {3.6538f, 0.7031f, 301.04f, 731.10f, 30, 0.5025f, 1989.03f, 4139.33f, 600, 4.6875f};
constexpr Chassis chassis_50 = {3.34125f, 0.7031f, 250.87f, 609.25f, 30, 0.5025f, 1657.53f, 3449.44f, 600, 4.6875f};

constexpr Drive drive_450 = {2.7391f, 13,    48, {1.8f, 1.4706f, 1.2353f, 1.05f, 0.9091f, -1}, 0.00885f, 6000, 10500,
                             12000,   31.0f, 14};
// Differs from the 450 only in its lighter engine inertia and in a lower peak that comes one step
// later, at 7500 rpm.
constexpr Drive drive_350 = {2.7391f, 13,    48, {1.8f, 1.4706f, 1.2353f, 1.05f, 0.9091f, -1}, 0.00684f, 6000, 10500,
                             12000,   27.5f, 15};
constexpr Drive drive_250 = {2.7692f, 13,     48, {2.0f, 1.6f, 1.3333f, 1.1429f, 0.9545f, -1}, 0.00684f, 6000, 9000,
                             10500,   32.58f, 16};
constexpr Drive drive_250f = {
    3.1667f, 13, 49, {2.3571f, 1.8824f, 1.55f, 1.3333f, 1.1364f, -1}, 0.00488f, 8000, 12500, 13250, 18.65f, 22};
// Against the other 250f engines this one has a sixth gear, its own ratios and a slightly higher
// peak; inertia and shift speeds are the same.
constexpr Drive drive_250sxf = {
    3.0417f, 13, 50, {2.4615f, 2.0f, 1.6471f, 1.3684f, 1.1905f, 1.0909f}, 0.00488f, 8000, 12500, 13250, 18.87f, 22};
constexpr Drive drive_125 = {
    3.15f, 13, 52, {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1}, 0.00488f, 9400, 12000, 12750, 15.97f, 21};
// The same first five gears as the other 125s, plus a sixth, with the peak and the top speed both
// further up.
constexpr Drive drive_125sx = {
    3.15f, 13, 52, {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, 1.0f}, 0.00488f, 9400, 12000, 13750, 16.2f, 22};
constexpr Drive drive_50 = {3.7143f, 12,    55, {3.0909f, 2.0f, 1.5f, 1.2f, 1.0455f, 0.9565f}, 0.00119f, 9400, 12000,
                            12750,   4.31f, 20};

struct Files {
  const char *frame_model, *bike_texture, *fork_upper_model, *fork_lower_model, *swingarm_model, *side_plates_model,
      *front_plate_model;
};

// Adjacent string literals are joined by the compiler, so both arguments must be literals:
// "crf450v2013" gives "@crf450v2013_frame.zm". The texture is separate from the stem so that one
// bike can wear another's models in its own colours.
#define BIKE_FILES(stem, texture)                                                                   \
  Files {                                                                                           \
    "@" stem "_frame.zm", "@" texture ".png", "@" stem "_fork_upper.zm", "@" stem "_fork_lower.zm", \
        "@" stem "_swingarm.zm", "@" stem "_side_plates.zm", "@" stem "_front_plate.zm"             \
  }

constexpr BikeDefinition row(const char *name, const char *class_name, const Chassis &c, const Drive &v,
                             const Files &f) {
  // Must come first, because it sets the whole object; the later steps overwrite only their own
  // fields. The class name is merely stored and selects neither the chassis nor the drive.
  BikeDefinition d = geometry();
  d.model_name = name;
  d.class_name = class_name;
  set_chassis(d, c);
  set_drive(d, v);
  // The peak torque tells the engines apart here: the 50 has 4.31 and the next weakest drive
  // 15.97. A new drive with a peak under 10 would get this clutch too.
  if (v.peak < 10) {  // the 50 cc clutch is lighter and softer
    d.clutch_spring = 1200;
    d.clutch_damper = 1.0f;
  }
  d.frame_model = f.frame_model;
  d.frame_shape = "@generic_frame.shp";
  d.bike_texture = f.bike_texture;
  d.fork_upper_model = f.fork_upper_model;
  d.fork_upper_shape = "@generic_fork_upper.shp";
  d.fork_lower_model = f.fork_lower_model;
  d.fork_lower_shape = "@generic_fork_lower.shp";
  d.swingarm_model = f.swingarm_model;
  d.swingarm_shape = "@generic_swingarm.shp";
  d.front_wheel_model = "@front_wheel.zm";
  d.front_wheel_shape = "@front_wheel.shp";
  d.rear_wheel_model = "@rear_wheel.zm";
  d.rear_wheel_shape = "@rear_wheel.shp";
  d.wheel_texture = "@wheels.png";
  d.head_model = "@rider_head.zm";
  d.head_texture = "@rider_head.png";
  d.body_model = "@rider_body.zm";
  d.body_fp_model = "@rider_body_fp.zm";
  d.rider_shape = "@generic_rider.shp";
  d.body_texture = "@rider_body.png";
  d.side_plates_model = f.side_plates_model;
  d.front_plate_model = f.front_plate_model;
  d.rider_plate_model = "@rider_plate.zm";
  return d;
}

// The 350s ride on the 450 chassis with the rider of the smaller classes.
constexpr float kLightRiderMass = 4.6875f;
constexpr Chassis with_light_rider(Chassis c) {
  c.rider_mass = kLightRiderMass;
  return c;
}

// A 2011 chassis carries a little more weight than its 2013 successor.
constexpr Chassis heavier(Chassis c, float extra) {
  // The parameter is a copy, so the class template stays as it was. A 450 with 0.06 extra comes to
  // 4.795.
  c.chassis_mass += extra;
  return c;
}

// Uses one stem for both models and texture. Calls such as heavier(chassis_450, 0.06f) can be
// passed because their commas sit inside parentheses; a bare braced list would be split into
// several arguments.
#define ROW(var, name, cls, chassis, drive, stem) \
  constexpr BikeDefinition var = row(name, cls, chassis, drive, BIKE_FILES(stem, stem))

ROW(crf450_2013, "crf450(2013)", "450f", chassis_450, drive_450, "crf450v2013");
ROW(kx450f_2013, "kx450f(2013)", "450f", chassis_450, drive_450, "kx450fv2013");
ROW(rmz450_2013, "rmz450(2013)", "450f", chassis_450, drive_450, "rmz450v2013");
ROW(yz450f_2013, "yz450f(2013)", "450f", chassis_450, drive_450, "yz450fv2013");
ROW(sxf450_2013, "450sxf(2013)", "450f", chassis_450, drive_450, "450sxfv2013");
ROW(sxf350_2013, "350sxf(2013)", "250f", with_light_rider(chassis_450), drive_350, "350sxfv2013");
ROW(crf450_2011, "crf450(2011)", "450f", heavier(chassis_450, 0.06f), drive_450, "crf450v2011");
ROW(kx450f_2011, "kx450f(2011)", "450f", heavier(chassis_450, 0.06f), drive_450, "kx450fv2011");
ROW(rmz450_2011, "rmz450(2011)", "450f", heavier(chassis_450, 0.06f), drive_450, "rmz450v2011");
ROW(yz450f_2011, "yz450f(2011)", "450f", heavier(chassis_450, 0.06f), drive_450, "yz450fv2011");
ROW(sxf450_2011, "450sxf(2011)", "450f", heavier(chassis_450, 0.06f), drive_450, "450sxfv2011");
ROW(sxf350_2011, "350sxf(2011)", "450f", with_light_rider(heavier(chassis_450, 0.06f)), drive_350, "350sxfv2011");
ROW(sx250_2012, "250sx(2012)", "250", chassis_250, drive_250, "250sxv2012");
ROW(cr250_2007, "cr250(2007)", "250", chassis_250, drive_250, "cr250v2007");
ROW(kx250_2006, "kx250(2006)", "250", chassis_250, drive_250, "kx250v2006");
ROW(rm250_2008, "rm250(2008)", "250", chassis_250, drive_250, "rm250v2008");
ROW(yz250_2012, "yz250(2012)", "250", chassis_250, drive_250, "yz250v2012");
ROW(crf250_2013, "crf250(2013)", "250f", chassis_250f, drive_250f, "crf250v2013");
ROW(kx250f_2013, "kx250f(2013)", "250f", chassis_250f, drive_250f, "kx250fv2013");
ROW(rmz250_2013, "rmz250(2013)", "250f", chassis_250f, drive_250f, "rmz250v2013");
ROW(yz250f_2013, "yz250f(2013)", "250f", chassis_250f, drive_250f, "yz250fv2013");
ROW(sxf250_2013, "250sxf(2013)", "250f", chassis_250f, drive_250sxf, "250sxfv2013");
// Within the 250f class the extra weight grows with age: 0.05 for 2009, 0.08 for 2008 and 0.1 for
// 2007.
ROW(crf250_2009, "crf250(2009)", "250f", heavier(chassis_250f, 0.05f), drive_250f, "crf250v2009");
ROW(kx250f_2009, "kx250f(2009)", "250f", heavier(chassis_250f, 0.05f), drive_250f, "kx250fv2009");
ROW(rmz250_2009, "rmz250(2009)", "250f", heavier(chassis_250f, 0.05f), drive_250f, "rmz250v2009");
ROW(yz250f_2009, "yz250f(2009)", "250f", heavier(chassis_250f, 0.05f), drive_250f, "yz250fv2009");
ROW(sxf250_2009, "250sxf(2009)", "250f", heavier(chassis_250f, 0.05f), drive_250sxf, "250sxfv2009");
ROW(crf250_2008, "crf250(2008)", "250f", heavier(chassis_250f, 0.08f), drive_250f, "crf250v2008");
ROW(kx250f_2008, "kx250f(2008)", "250f", heavier(chassis_250f, 0.08f), drive_250f, "kx250fv2008");
ROW(rmz250_2008, "rmz250(2008)", "250f", heavier(chassis_250f, 0.08f), drive_250f, "rmz250v2008");
ROW(yz250f_2008, "yz250f(2008)", "250f", heavier(chassis_250f, 0.08f), drive_250f, "yz250fv2008");
ROW(cr125, "cr125", "125", chassis_125, drive_125, "cr125");
ROW(kx125, "kx125", "125", chassis_125, drive_125, "kx125");
ROW(rm125, "rm125", "125", chassis_125, drive_125, "rm125");
ROW(yz125, "yz125", "125", chassis_125, drive_125, "yz125");
ROW(sx125, "125sx", "125", chassis_125, drive_125sx, "125sx");
ROW(crf250_2007, "crf250(2007)", "250f", heavier(chassis_250f, 0.1f), drive_250f, "crf250v2007");
ROW(kx250f_2007, "kx250f(2007)", "250f", heavier(chassis_250f, 0.1f), drive_250f, "kx250fv2007");
ROW(rmz250_2007, "rmz250(2007)", "250f", heavier(chassis_250f, 0.1f), drive_250f, "rmz250v2007");
ROW(yz250f_2007, "yz250f(2007)", "250f", heavier(chassis_250f, 0.1f), drive_250f, "yz250fv2007");
// The special edition is the 2007 bike in other colours.
constexpr BikeDefinition yz250f_se_2006 = row("yz250f_se(2006)", "250f", heavier(chassis_250f, 0.1f), drive_250f,
                                              BIKE_FILES("yz250fv2007", "yz250f_sev2006"));
// The 50 cc bikes are drawn with the 125 frames and colours.
ROW(rs50cr, "rs50cr", "50", chassis_50, drive_50, "cr125");
ROW(rs50kx, "rs50kx", "50", chassis_50, drive_50, "kx125");
ROW(rs50rm, "rs50rm", "50", chassis_50, drive_50, "rm125");
ROW(rs50yz, "rs50yz", "50", chassis_50, drive_50, "yz125");

#undef ROW
#undef BIKE_FILES

}  // namespace

// The extern declarations in the header give these const tables external linkage. A new bike needs
// a row above, an entry here and in bike_models, and a higher BIKE_DEFINITION_COUNT. The null
// entry at the end stops the search loop, and the first entry is the fallback, so its place
// matters.
const BikeDefinition *const bike_definitions[BIKE_DEFINITION_COUNT + 1] = {
    &crf450_2013,    &kx450f_2013, &rmz450_2013, &yz450f_2013, &sxf450_2013, &sxf350_2013, &crf450_2011, &kx450f_2011,
    &rmz450_2011,    &yz450f_2011, &sxf450_2011, &sxf350_2011, &sx250_2012,  &cr250_2007,  &kx250_2006,  &rm250_2008,
    &yz250_2012,     &crf250_2013, &kx250f_2013, &rmz250_2013, &yz250f_2013, &sxf250_2013, &crf250_2009, &kx250f_2009,
    &rmz250_2009,    &yz250f_2009, &sxf250_2009, &crf250_2008, &kx250f_2008, &rmz250_2008, &yz250f_2008, &cr125,
    &kx125,          &rm125,       &yz125,       &sx125,       &crf250_2007, &kx250f_2007, &rmz250_2007, &yz250f_2007,
    &yz250f_se_2006, &rs50cr,      &rs50kx,      &rs50rm,      &rs50yz,      nullptr,
};

// The order differs from bike_definitions, so an index into one table must not be used on the
// other; go through the name instead. With too few entries the array would end in null names.
const char *const bike_models[BIKE_DEFINITION_COUNT] = {
    sxf450_2013.model_name, crf450_2013.model_name, kx450f_2013.model_name, rmz450_2013.model_name,
    yz450f_2013.model_name, sxf350_2013.model_name, sxf450_2011.model_name, crf450_2011.model_name,
    kx450f_2011.model_name, rmz450_2011.model_name, yz450f_2011.model_name, sxf350_2011.model_name,
    sx250_2012.model_name,  cr250_2007.model_name,  kx250_2006.model_name,  rm250_2008.model_name,
    yz250_2012.model_name,  sxf250_2013.model_name, crf250_2013.model_name, kx250f_2013.model_name,
    rmz250_2013.model_name, yz250f_2013.model_name, sxf250_2009.model_name, crf250_2009.model_name,
    kx250f_2009.model_name, rmz250_2009.model_name, yz250f_2009.model_name, crf250_2008.model_name,
    kx250f_2008.model_name, rmz250_2008.model_name, yz250f_2008.model_name, crf250_2007.model_name,
    kx250f_2007.model_name, rmz250_2007.model_name, yz250f_2007.model_name, yz250f_se_2006.model_name,
    sx125.model_name,       cr125.model_name,       kx125.model_name,       rm125.model_name,
    yz125.model_name,       rs50cr.model_name,      rs50kx.model_name,      rs50rm.model_name,
    rs50yz.model_name,
};

// A linear search that passes the name straight to strcmp, so it must not be null. The fallback is
// not applied here: an unknown name gives nullptr and the caller has to take the first definition
// itself.
const BikeDefinition *bike_definition_find(const char *name) {
  for (int i = 0; bike_definitions[i]; i++)
    if (strcmp(bike_definitions[i]->model_name, name) == 0) return bike_definitions[i];
  return nullptr;
}

const char *bike_model_alias(const char *model) {
  static const char *const aliases[][2] = {
      {"crf250", "crf250(2008)"},
      {"kx250f", "kx250f(2008)"},
      {"rmz250", "rmz250(2008)"},
      {"yz250f", "yz250f(2008)"},
  };
  // Accepting null here means the result can always go on to bike_definition_find, which does not
  // accept it.
  if (!model) return "";
  for (const auto &alias : aliases) {
    // Only the whole name matches, so "crf250" becomes "crf250(2008)" while "crf250(2013)" passes
    // through unchanged.
    if (strcmp(model, alias[0]) == 0) return alias[1];
  }
  // This is the caller's own pointer, not a copy, so it lives only as long as the string passed
  // in.
  return model;
}

float bike_def_fork_spring_kgmm(const BikeDefinition *def, float x) {
  // The factor is half the one used for the shock, so the value shown is half the full conversion
  // of the stored stiffness from pounds per foot. The 450's range of 376.30 to 913.88 appears as
  // about 0.28 to 0.68.
  return lerp_range(def->fork_spring_min, def->fork_spring_max, x) * 0.0007440819724087572f;
}

float bike_def_fork_preload_mm(const BikeDefinition *def, float x) {
  // Lengths are stored in feet, and 304.8 is the number of millimetres in one: the full 0.0833
  // shows as about 25.4 mm.
  return lerp_range(def->fork_preload_min, def->fork_preload_max, x) * 304.8f;
}

float bike_def_fork_oil_level_mm(const BikeDefinition *def, float x) {
  // Falls as the fraction rises, because the stored range runs from the larger gap to the smaller.
  return lerp_range(def->fork_oil_min, def->fork_oil_max, x) * 304.8f;
}

float bike_def_shock_spring_kgmm(const BikeDefinition *def, float x) {
  // The full conversion from pounds per foot to kilograms per millimetre: the 450's 2486.29 to
  // 5174.16 appears as about 3.7 to 7.7.
  return lerp_range(def->shock_spring_min, def->shock_spring_max, x) * 0.0014881639448175144f;
}

float bike_def_shock_preload_mm(const BikeDefinition *def, float x) {
  return lerp_range(def->shock_preload_min, def->shock_preload_max, x) * 304.8f;
}

// Teeth are stored as floats and the cast cuts off any fraction; the stock counts are whole
// numbers, so nothing is lost.
int bike_def_front_sprocket(const BikeDefinition *def) { return (int)def->countershaft_teeth; }
int bike_def_rear_sprocket(const BikeDefinition *def) { return (int)def->rear_teeth; }
