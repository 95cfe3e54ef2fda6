// "sandpiper", flat sand by the shore. One lap from the gate at (170, 160)
// heading +x:
//   - a start straight a row of twenty gates wide, narrowing into a long
//     sweeper that turns north;
//   - whoops on the east straight, rolled rather than jumped;
//   - a tight hairpin at the north-east back south;
//   - a west straight with a low tabletop well before the next turn;
//   - a tight hairpin at the west end back east, into a rhythm section;
//   - a loop round the north and down the west side to a last hairpin onto
//     the start straight.
// Low dunes ring the field and one stands in the infield.
#include "core/vec.h"
#include "tools/dvdata/track_desc.h"

namespace {

// Packed sand on the line (good grip, a pale roost), loose sand in the turns
// and over the whoops (softer, digs deep), dune grass beyond.
const char PACKED[] =
    "friction 1.0 1\n"
    "friction 0.95 40\n"
    "friction 0.88 100\n"
    "roll_resist 5 14 1\n"
    "roll_resist 6 16 60\n"
    "roost count=14 dig=1.4 size=0.25 r=196 g=176 b=132\n"
    "erode_depth 1.0\n";
const char LOOSE[] =
    "friction 0.94 1\n"
    "friction 0.86 60\n"
    "roll_resist 8 22 1\n"
    "roost count=22 dig=2.0 size=0.3 grow=6 r=210 g=190 b=146\n"
    "erode_depth 1.8\n"
    "erode_radius 6\n";
const char DUNE_GRASS[] =
    "friction 0.8 1\n"
    "friction 0.68 50\n"
    "roll_resist 9 22 1\n"
    "roost count=6 dig=0.6 size=0.2 r=170 g=160 b=110\n"
    "erode_depth 0.4\n";

TrackDesc describe(void) {
  TrackDesc d = {};
  d.folder = "sandpiper";
  d.name = "Sandpiper Flats";
  d.long_name = "Sandpiper Flats: whoops and tight hairpins on flat sand";
  d.control = {
      {170, 160}, {341, 160}, {521, 160},              // start straight
      {647, 178}, {728, 241},                          // sweeper north
      {764, 340}, {764, 484},                          // whoops
      {746, 592}, {692, 637}, {638, 601}, {629, 520},  // north-east hairpin
      {611, 439}, {548, 394},                          // bend west
      {449, 376}, {323, 376},                          // tabletop straight
      {224, 394}, {188, 457}, {224, 520},              // west hairpin
      {323, 538}, {422, 556},                          // rhythm section
      {494, 619}, {467, 691}, {359, 718},              // north loop
      {233, 709}, {143, 655},                          //
      {107, 538}, {107, 376}, {107, 259},              // west side
      {125, 187},                                      // last hairpin
  };
  d.track_width = 26.0f;
  d.shoulder = 16.0f;
  d.start = {170.0f, 160.0f};
  d.start_heading = 0.0f;
  // Twenty gates; a field of forty starts in two rows, the second behind
  // the gates with none of its own. A bike of the second row that tipped
  // onto a gate of its own before the drop held that gate up (a gate leaned
  // on does not fall) and never left the start.
  d.start_gates = 20;
  d.start_rows = 1;
  d.start_gate_spacing = 3.3f, d.start_row_spacing = 0;
  d.apron_behind = 30.0f, d.apron_full = 60.0f, d.apron_end = 300.0f;

  // Barely a swell: the flats are flat.
  d.swells = {{WAVE_SIN_X_COS_Z, 1.2f, 0.0071f, 0.3f, 0.0053f, 1.1f},
              {WAVE_SIN_DIAGONAL, 0.8f, 0.011f, 0, 0, 0},
              {WAVE_SIN_X_SIN_Z, 0.5f, 0.027f, 0, 0.031f, 0}};
  d.edge_bank_height = 12.0f, d.edge_bank_reach = 80.0f;
  d.hills = {{{470, 275}, 70, 9.0f}};
  d.grade_reach = 10;

  d.rollers = {
      // Whoops: short and close, low enough to skim at pace.
      {{764, 355}, {764, 470}, 0.9f, 16, 8},
      // A rhythm section of longer rollers.
      {{250, 525}, {400, 552}, 1.3f, 24, 12},
  };
  d.jumps = {
      // A low tabletop, the landing long before the west hairpin.
      {{500, 384}, {{0, 0}, {20, 5}, {56, 5}, {86, 0}}},
  };
  d.bank_gain = 50, d.bank_limit = 0.55f;

  d.grounds = {{"sand", {190, 168, 122}, false, PACKED},
               {"loosesand", {214, 194, 150}, false, LOOSE},
               {"dunegrass", {132, 138, 78}, true, DUNE_GRASS}};
  d.ground_track = 0, d.ground_berm = 1, d.ground_rollers = 1, d.ground_edge = 1, d.ground_off = 2;
  d.berm_ground_bank = 0.2f;
  d.decals = {{182.0f, 160.0f, (float)HALF_PI, 6.0f, 4.0f, "startline"},
              {730.0f, 600.0f, 1.6f, 12.0f, 0.5f, "tyremarks"},
              {240.0f, 388.0f, -0.1f, 12.0f, 0.5f, "tyremarks"},
              {118.0f, 230.0f, 1.5f, 10.0f, 0.5f, "tyremarks"}};

  // The lap line stands where the start's lanes have closed in within the
  // gates' reach: 40 ft on, a robot from an outer gate still rode wider than
  // it, missed it and had a whole lap to ride before its race began. The
  // gates reach 30 ft: a robot that ran wide of a bend rode past a gate of
  // 22 ft and rode a whole lap again to reach it.
  d.lap_line_distance = 120.0f, d.gate_spacing = 130.0f, d.gate_radius = 30.0f;

  d.tree_seed = 24691;
  d.tree_spacing = 135, d.tree_clearance = 55, d.tree_size_min = 12, d.tree_size_range = 10;
  d.flag_first = 200, d.flag_spacing = 220, d.flag_offset = 19;
  d.banners = 6, d.banner_first = 40, d.banner_spacing = 40, d.banner_offset = 80;
  d.statue_first = 330, d.statue_spacing = 100, d.statue_offset = 24, d.tyre_every = 4;
  d.marshal_offset = 22;

  // Midday glare off the sand under a pale, hazy sky.
  d.sun_vector[0] = 0.30f, d.sun_vector[1] = 0.85f, d.sun_vector[2] = 0.25f;
  d.sun_color[0] = 1.0f, d.sun_color[1] = 0.97f, d.sun_color[2] = 0.9f;
  d.ambient[0] = 0.48f, d.ambient[1] = 0.47f, d.ambient[2] = 0.45f;
  d.global_ambient[0] = 0.22f, d.global_ambient[1] = 0.21f, d.global_ambient[2] = 0.2f;
  d.fog_color[0] = 0.88f, d.fog_color[1] = 0.85f, d.fog_color[2] = 0.78f;
  d.fog_density = 0.0008f;
  d.far_plane = 6000;
  d.sky = {true, {110, 150, 200}, {235, 225, 205}};
  return d;
}

}  // namespace

const TrackDesc &sandpiper_desc(void) {
  static const TrackDesc desc = describe();
  return desc;
}
