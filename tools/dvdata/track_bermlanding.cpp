// "bermlanding", a test track the game does not ship: a double whose landing
// lies in a bend, raised on the berm's bank, on otherwise plain flat ground.
// One lap from the gate at (560, 580) heading -x:
//   - a start straight a row of twenty gates wide, west along the north;
//   - a wide turn south, a loop through the infield and a hairpin onto a
//     long straight (a field of forty reaches the double strung out, not in
//     the start's crowd; the lap is as long as the shipped tracks', so a
//     field is as dense on it as on theirs);
//   - a left-hand bend of 110 ft radius turning north, with the double's
//     lip where the bend begins and its landing face round the first half
//     of it (the landing turns 20 to 50 degrees from the take-off);
//   - the east straight north and a wide turn west onto the start straight.
// Robots that left their line in the air landed far outside the bend on
// such a jump and crashed there lap after lap; the races on this track keep
// that from coming back.
#include "core/vec.h"
#include "tools/dvdata/track_desc.h"

namespace {

const char DIRT[] =
    "friction 1.05 1\n"
    "friction 1.0 40\n"
    "friction 0.92 100\n"
    "roll_resist 4 12 1\n"
    "roll_resist 5 14 60\n"
    "roost count=12 dig=1.2 size=0.25 r=120 g=88 b=60\n"
    "erode_depth 0.8\n";
const char LOAM[] =
    "friction 0.97 1\n"
    "friction 0.9 60\n"
    "roll_resist 6 18 1\n"
    "roost count=18 dig=1.6 size=0.3 grow=4 r=98 g=74 b=52\n"
    "erode_depth 1.3\n"
    "erode_radius 5\n";
const char GRASS[] =
    "friction 0.82 1\n"
    "friction 0.7 50\n"
    "roll_resist 8 20 1\n"
    "roost count=5 dig=0.4 size=0.2 r=80 g=110 b=50\n"
    "erode_depth 0.3\n";

TrackDesc describe(void) {
  TrackDesc d = {};
  d.folder = "bermlanding";
  d.name = "Berm Landing";
  d.long_name = "Berm Landing: a double landing into a banked bend";
  d.control = {
      {560, 580}, {450, 580}, {300, 580},              // start straight
      {190, 565}, {115, 505},                          // a wide turn south
      {100, 450}, {130, 405}, {200, 395},              // a turn east into the infield
      {330, 405}, {460, 415},                          // the infield's north leg
      {560, 412}, {612, 390}, {628, 340}, {595, 293},  // a hairpin west
      {500, 280}, {380, 280}, {250, 285},              // the infield's south leg
      {170, 280}, {120, 240}, {105, 200}, {120, 165},  // a hairpin east
      {150, 150}, {350, 150}, {520, 150}, {640, 150},  // the straight to the double
      {668, 154}, {695, 165}, {718, 182}, {735, 205},  // the bend the double lands in
      {746, 232}, {750, 260}, {750, 350}, {750, 440},  // east straight
      {744, 515}, {710, 560}, {660, 577}, {615, 579},  // a wide turn onto the start straight
  };
  d.track_width = 26.0f;
  d.shoulder = 16.0f;
  d.start = {560.0f, 580.0f};
  d.start_heading = (float)PI;
  d.start_gates = 20;
  d.start_rows = 1;
  d.start_gate_spacing = 3.3f, d.start_row_spacing = 0;
  d.apron_behind = 30.0f, d.apron_full = 60.0f, d.apron_end = 250.0f;

  d.swells = {{WAVE_SIN_X_COS_Z, 1.0f, 0.0061f, 0.7f, 0.0049f, 0.2f}};
  d.edge_bank_height = 6.0f, d.edge_bank_reach = 60.0f;
  d.grade_reach = 12;

  d.jumps = {
      // The double: its lip where the bend begins, a short gap, and a long
      // landing face round the banked bend.
      {{630, 150}, {{0, 0}, {24, 8}, {30, 3}, {46, 3}, {54, 8}, {104, 0}}},
  };
  d.bank_gain = 45, d.bank_limit = 0.5f;

  d.grounds = {
      {"dirt", {120, 88, 60}, false, DIRT}, {"loam", {98, 74, 52}, false, LOAM}, {"grass", {80, 110, 50}, true, GRASS}};
  d.ground_track = 0, d.ground_berm = 1, d.ground_rollers = 1, d.ground_edge = 1, d.ground_off = 2;
  d.berm_ground_bank = 0.2f;
  d.decals = {{548.0f, 580.0f, (float)HALF_PI, 6.0f, 4.0f, "startline"}};

  d.lap_line_distance = 120.0f, d.gate_spacing = 130.0f, d.gate_radius = 30.0f;

  d.tree_seed = 4099;
  d.tree_spacing = 70, d.tree_clearance = 45, d.tree_size_min = 20, d.tree_size_range = 16;
  d.flag_first = 200, d.flag_spacing = 240, d.flag_offset = 19;
  d.banners = 4, d.banner_first = 40, d.banner_spacing = 40, d.banner_offset = 80;
  d.statue_first = 330, d.statue_spacing = 110, d.statue_offset = 24, d.tyre_every = 3;
  d.marshal_offset = 22;

  d.sun_vector[0] = 0.4f, d.sun_vector[1] = 0.8f, d.sun_vector[2] = 0.45f;
  d.sun_color[0] = 1.0f, d.sun_color[1] = 0.96f, d.sun_color[2] = 0.88f;
  d.ambient[0] = 0.42f, d.ambient[1] = 0.42f, d.ambient[2] = 0.46f;
  d.global_ambient[0] = 0.2f, d.global_ambient[1] = 0.2f, d.global_ambient[2] = 0.2f;
  d.fog_color[0] = 0.75f, d.fog_color[1] = 0.8f, d.fog_color[2] = 0.88f;
  d.fog_density = 0.0006f;
  d.far_plane = 6000;
  d.sky = {false, {0, 0, 0}, {0, 0, 0}};
  return d;
}

}  // namespace

const TrackDesc &bermlanding_desc(void) {
  static const TrackDesc desc = describe();
  return desc;
}
