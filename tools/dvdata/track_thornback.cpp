// "thornback", a steep hillside. The whole field climbs to the north. One
// lap from the gate at (170, 150) heading +x along the foot of the hill:
//   - a start straight across the slope, a row of twenty gates wide;
//   - a right-hand turn onto the long uphill up the east side;
//   - the ridge straight west along the top, with a big double well before
//     its end;
//   - a left-hand turn into the downhill down the west side;
//   - a wide turn onto a traverse east across the slope, a tight hairpin
//     and a traverse back west to a last turn onto the start straight.
#include "core/vec.h"
#include "tools/dvdata/track_desc.h"

namespace {

// Hard clay on the line (the most grip), loose shale in the turns and over
// the rollers (slides and ruts), scrub beyond.
const char CLAY[] =
    "friction 1.05 1\n"
    "friction 1.0 40\n"
    "friction 0.92 100\n"
    "roll_resist 4 12 1\n"
    "roll_resist 5 14 60\n"
    "roost count=12 dig=1.1 size=0.25 r=150 g=96 b=64\n"
    "erode_depth 0.7\n";
const char SHALE[] =
    "friction 0.97 1\n"
    "friction 0.9 60\n"
    "roll_resist 6 18 1\n"
    "roost count=16 dig=1.4 size=0.3 grow=4 r=116 g=104 b=92\n"
    "erode_depth 1.2\n"
    "erode_radius 5\n";
const char SCRUB[] =
    "friction 0.82 1\n"
    "friction 0.7 50\n"
    "roll_resist 8 20 1\n"
    "roost count=5 dig=0.4 size=0.2 r=96 g=98 b=56\n"
    "erode_depth 0.3\n";

TrackDesc describe(void) {
  TrackDesc d = {};
  d.folder = "thornback";
  d.name = "Thornback Ridge";
  d.long_name = "Thornback Ridge: up the hill, a big double on the ridge, and down again";
  d.control = {
      {170, 150}, {380, 150}, {560, 150},  // start straight
      {690, 175}, {765, 255},              // turn onto the hill
      {780, 380}, {770, 530},              // uphill
      {735, 645}, {650, 725},              // turn onto the ridge
      {520, 748}, {380, 748}, {260, 738},  // ridge and big double
      {190, 690},                          // turn down
      {178, 600}, {182, 520},              // downhill
      {205, 450}, {270, 405},              // a wide turn onto the slope
      {400, 392}, {530, 385},              // traverse east
      {600, 345}, {590, 290}, {520, 265},  // hairpin
      {400, 262}, {270, 268}, {160, 260},  // traverse west
      {100, 215}, {115, 165},              // last turn
  };
  d.track_width = 26.0f;
  d.shoulder = 16.0f;
  d.start = {170.0f, 150.0f};
  d.start_heading = 0.0f;
  // Twenty gates; a field of forty starts in two rows, the second behind
  // the gates with none of its own. A bike of the second row that tipped
  // onto a gate of its own before the drop held that gate up (a gate leaned
  // on does not fall) and never left the start.
  d.start_gates = 20;
  d.start_rows = 1;
  d.start_gate_spacing = 3.3f, d.start_row_spacing = 0;
  d.apron_behind = 30.0f, d.apron_full = 60.0f, d.apron_end = 300.0f;

  // The hillside: one in seventeen to the north, with low swells across it
  // (steeper, robots slowed on the climb fell over on its cross-slope).
  d.swells = {{WAVE_TILT, 1.0f, 0, 0, 0.06f, 0},
              {WAVE_SIN_X_COS_Z, 2.0f, 0.0057f, 1.3f, 0.0043f, 0.4f},
              {WAVE_SIN_X_SIN_Z, 1.0f, 0.029f, 0, 0.023f, 0}};
  d.edge_bank_height = 6.0f, d.edge_bank_reach = 60.0f;
  d.hills = {{{470, 560}, 110, 16.0f}};
  d.grade_reach = 12;

  d.jumps = {
      // The big double: steep faces, a wide flat gap, a long landing face,
      // and the ridge straight running on long after it.
      {{540, 744}, {{0, 0}, {24, 8}, {32, 0}, {62, 0}, {70, 8}, {108, 0}}},
  };
  d.bank_gain = 45, d.bank_limit = 0.5f;

  d.grounds = {{"clay", {150, 96, 64}, false, CLAY},
               {"shale", {118, 104, 90}, false, SHALE},
               {"scrub", {92, 98, 54}, true, SCRUB}};
  d.ground_track = 0, d.ground_berm = 1, d.ground_rollers = 1, d.ground_edge = 1, d.ground_off = 2;
  d.berm_ground_bank = 0.2f;
  d.decals = {{182.0f, 150.0f, (float)HALF_PI, 6.0f, 4.0f, "startline"},
              {690.0f, 190.0f, 0.5f, 12.0f, 0.5f, "tyremarks"},
              {585.0f, 330.0f, 1.8f, 10.0f, 0.5f, "tyremarks"},
              {112.0f, 225.0f, 1.5f, 10.0f, 0.5f, "tyremarks"}};

  // The lap line stands where the start's lanes have closed in within the
  // gates' reach: 40 ft on, a robot from an outer gate still rode wider than
  // it, missed it and had a whole lap to ride before its race began. The
  // gates reach 30 ft: a robot that ran wide of a bend rode past a gate of
  // 22 ft and rode a whole lap again to reach it.
  d.lap_line_distance = 120.0f, d.gate_spacing = 130.0f, d.gate_radius = 30.0f;

  d.tree_seed = 8191;
  d.tree_spacing = 70, d.tree_clearance = 45, d.tree_size_min = 20, d.tree_size_range = 16;
  d.flag_first = 200, d.flag_spacing = 240, d.flag_offset = 19;
  d.banners = 6, d.banner_first = 40, d.banner_spacing = 40, d.banner_offset = 80;
  d.statue_first = 330, d.statue_spacing = 110, d.statue_offset = 24, d.tyre_every = 3;
  d.marshal_offset = 22;

  // Evening: a low, warm sun from the west over the ridge.
  d.sun_vector[0] = -0.70f, d.sun_vector[1] = 0.32f, d.sun_vector[2] = 0.30f;
  d.sun_color[0] = 1.0f, d.sun_color[1] = 0.84f, d.sun_color[2] = 0.64f;
  d.ambient[0] = 0.40f, d.ambient[1] = 0.38f, d.ambient[2] = 0.44f;
  d.global_ambient[0] = 0.2f, d.global_ambient[1] = 0.18f, d.global_ambient[2] = 0.2f;
  d.fog_color[0] = 0.8f, d.fog_color[1] = 0.7f, d.fog_color[2] = 0.62f;
  d.fog_density = 0.0007f;
  d.far_plane = 6000;
  d.sky = {true, {60, 80, 150}, {240, 170, 120}};
  return d;
}

}  // namespace

const TrackDesc &thornback_desc(void) {
  static const TrackDesc desc = describe();
  return desc;
}
