// "rabbithill", the first track. The field is 1024 x 1024 ft. One lap, in
// riding order from the start gate:
//   - start straight: from the gate at (200, 200) heading +x, about 360 ft of
//     flat hard-pack, as wide as the whole gate at first, so the field can
//     spread before the first turn;
//   - first turn: a wide right-hand berm at the east end, swinging north;
//   - rhythm section: a row of low rollers heading west across the middle;
//   - a left-hand berm at the west end climbing north;
//   - tabletop jump heading east along the north side, then a double jump
//     with a flat gap further on;
//   - a berm at the north-east corner turning south;
//   - step-up jump on the east side heading south;
//   - the long back straight west along the south edge and a hairpin berm
//     at the south-west corner back onto the start straight.
// Rabbit Hill itself, the grassy hump that gives the track its name, sits in
// the infield between the rhythm section and the jumps.
#include "core/vec.h"
#include "tools/dvdata/track_desc.h"

namespace {

// The tileinfo format has no comments; the three ground types are: hard-packed
// track dirt (the most grip, a dark roost); loam in the turns and the rhythm
// section (softer, digs and ruts); grass off the track (slippery when fast,
// little to throw).
const char DIRT[] =
    "friction 1.05 1\n"
    "friction 1.0 40\n"
    "friction 0.92 100\n"
    "roll_resist 4 12 1\n"
    "roll_resist 5 14 60\n"
    "roost count=12 dig=1.2 size=0.25 r=118 g=90 b=62\n"
    "erode_depth 0.8\n";
const char LOAM[] =
    "friction 0.98 1\n"
    "friction 0.9 60\n"
    "roll_resist 6 18 1\n"
    "roost count=18 dig=1.6 size=0.3 grow=5 r=92 g=70 b=48\n"
    "erode_depth 1.4\n"
    "erode_radius 5\n";
const char GRASS[] =
    "friction 0.82 1\n"
    "friction 0.7 50\n"
    "roll_resist 8 20 1\n"
    "roost count=5 dig=0.4 size=0.2 r=70 g=104 b=44\n"
    "erode_depth 0.3\n";

TrackDesc describe(void) {
  TrackDesc d = {};
  d.folder = "rabbithill";
  d.name = "Rabbit Hill";
  d.long_name = nullptr;
  d.control = {
      {200, 200},                          // start gate
      {380, 200},                          // start straight
      {560, 200}, {700, 232},              // first turn, right-hand berm
      {782, 322}, {762, 432}, {640, 482},  // rhythm section
      {480, 500}, {340, 520}, {232, 600},  // left-hand berm
      {250, 720}, {380, 782},              // tabletop
      {560, 792},                          // double
      {720, 800}, {850, 740},              // north-east berm
      {900, 560}, {900, 300},              // step-up
      {870, 120}, {600, 90},               // back straight
      {300, 90},  {140, 112},              // south-west hairpin
      {118, 182},
  };
  d.track_width = 26.0f;
  d.shoulder = 16.0f;
  d.start = {200.0f, 200.0f};
  d.start_heading = 0.0f;
  // Far enough apart that neighbours' bars clear each other off the line.
  d.start_gates = 20;
  d.start_rows = 1;
  d.start_gate_spacing = 3.3f, d.start_row_spacing = 0;
  d.apron_behind = 30.0f, d.apron_full = 60.0f, d.apron_end = 260.0f;

  // Gentle swells, a low bank round the field's edge and the hill in the
  // infield.
  d.swells = {{WAVE_SIN_X_COS_Z, 4.0f, 0.0061f, 0.7f, 0.0049f, 0.2f},
              {WAVE_SIN_DIAGONAL, 2.5f, 0.0093f, 0, 0, 0},
              {WAVE_SIN_X_SIN_Z, 1.2f, 0.031f, 0, 0.027f, 0}};
  d.edge_bank_height = 9.0f, d.edge_bank_reach = 70.0f;
  d.hills = {{{520, 650}, 110, 22.0f}};
  d.grade_reach = 10;

  // Low and long: a bike rolls them at pace; taller, shorter ones kick the
  // rear up off every crest and put the nose into the next face.
  d.rollers = {{{626, 485}, {356, 517}, 1.5f, 24, 12}};
  d.jumps = {
      // Tabletop: takeoff face, a table long enough to case safely, and a
      // landing slope.
      {{392, 785}, {{0, 0}, {24, 6}, {64, 6}, {100, 0}}},
      // Double: a steep takeoff, a flat gap to clear, and a long landing face.
      {{590, 794}, {{0, 0}, {22, 7}, {30, 0}, {62, 0}, {70, 7}, {102, 0}}},
      // Step-up: up a short face onto a plateau, then a long run back down.
      {{900, 470}, {{0, 0}, {18, 5}, {88, 5}, {150, 0}}},
  };
  d.bank_gain = 45, d.bank_limit = 0.5f;

  // Dirt on the racing line, loam where bikes dig (berms, rollers, the
  // edges), grass beyond.
  d.grounds = {{"dirt", {134, 101, 70}, false, DIRT},
               {"loam", {98, 74, 52}, false, LOAM},
               {"grass", {78, 114, 48}, true, GRASS}};
  d.ground_track = 0, d.ground_berm = 1, d.ground_rollers = 1, d.ground_edge = 1, d.ground_off = 2;
  d.berm_ground_bank = 0.2f;
  // The start line across the straight in front of the gate, and braking
  // marks into the first turn and the hairpin.
  d.decals = {{212.0f, 200.0f, (float)HALF_PI, 6.0f, 4.0f, "startline"},
              {672.0f, 222.0f, 0.2f, 12.0f, 0.5f, "tyremarks"},
              {760.0f, 300.0f, 0.9f, 10.0f, 0.5f, "tyremarks"},
              {170.0f, 96.0f, -0.2f, 12.0f, 0.5f, "tyremarks"}};

  d.lap_line_distance = 40.0f, d.gate_spacing = 130.0f, d.gate_radius = 22.0f;

  d.tree_seed = 12345;
  d.tree_spacing = 90, d.tree_clearance = 45, d.tree_size_min = 18, d.tree_size_range = 14;
  d.flag_first = 200, d.flag_spacing = 240, d.flag_offset = 19;
  d.banners = 4, d.banner_first = 60, d.banner_spacing = 40, d.banner_offset = 34;
  d.statue_first = 160, d.statue_spacing = 110, d.statue_offset = 24, d.tyre_every = 3;
  d.marshal_offset = 22;

  // Late afternoon, under a light haze; the shared sky is drawn with this sun.
  d.sun_vector[0] = 0.62f, d.sun_vector[1] = 0.40f, d.sun_vector[2] = 0.50f;
  d.sun_color[0] = 0.95f, d.sun_color[1] = 0.92f, d.sun_color[2] = 0.85f;
  d.ambient[0] = 0.42f, d.ambient[1] = 0.44f, d.ambient[2] = 0.48f;
  d.global_ambient[0] = 0.2f, d.global_ambient[1] = 0.2f, d.global_ambient[2] = 0.22f;
  d.fog_color[0] = 0.72f, d.fog_color[1] = 0.8f, d.fog_color[2] = 0.88f;
  d.fog_density = 0.0006f;
  d.far_plane = 6000;
  d.sky.own = false;
  return d;
}

}  // namespace

const TrackDesc &rabbithill_desc(void) {
  static const TrackDesc desc = describe();
  return desc;
}
