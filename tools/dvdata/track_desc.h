// A track as data: everything the generator needs to build one track folder
// (terrain, ground, objects, gates, flaggers, light and sky). A new track is
// a new description; the generators read nothing else about a track.
#pragma once

#include <vector>

struct TrackPoint {
  float x;
  float z;
};

// One knot of a feature's height profile along the lap.
struct TrackKnot {
  float along;  // ft from the feature's start
  float height;
};

// A jump (or any raised feature): its profile starts at the lap distance
// where the centre line passes nearest the anchor.
struct TrackJump {
  TrackPoint anchor;
  std::vector<TrackKnot> shape;
};

// A row of rollers between the lap distances nearest two points: a rhythm
// section when long and low, whoops when short and close together.
struct TrackRollers {
  TrackPoint from, to;
  float height;      // crest over trough, ft
  float wavelength;  // ft from crest to crest
  float taper;       // ft over which the first and last rollers rise to full height
};

// The land's own swells: one term of the natural ground's height.
enum TrackWaveForm {
  WAVE_SIN_X_COS_Z,   // amplitude sin(x rate_x + phase_x) cos(z rate_z + phase_z)
  WAVE_SIN_DIAGONAL,  // amplitude sin((x - z) rate_x)
  WAVE_SIN_X_SIN_Z,   // amplitude sin(x rate_x) sin(z rate_z)
  WAVE_TILT,          // amplitude (x rate_x + z rate_z): the field's slope
};
struct TrackSwell {
  TrackWaveForm form;
  float amplitude, rate_x, phase_x, rate_z, phase_z;
};

// A round hill (or, with a negative height, a hollow) of cosine profile.
struct TrackHill {
  TrackPoint centre;
  float radius, height;
};

// A ground type: its tile's look and the tileinfo lines after its texture.
struct TrackGround {
  const char *name;  // the tile image is "<name>.png" in the track folder
  float colour[3];
  bool blades;  // grass blades in the tile; clods and stones otherwise
  const char *tileinfo;
};

// A decal laid on the ground: "startline" or "tyremarks".
struct TrackDecal {
  float x, z, angle, length, width;
  const char *image;
};

struct TrackSky {
  bool own;  // false: the shared sky box every track falls back to
  float zenith[3], horizon[3];
};

struct TrackDesc {
  const char *folder;
  const char *name;       // the track list's name: the first line of "desc"
  const char *long_name;  // the second line of "desc"; none when null

  // Corners of the lap the centre line is smoothed through, from the start.
  std::vector<TrackPoint> control;
  float track_width;
  float shoulder;  // graded ground between the track edge and the natural ground

  // Start gates side by side across the start line, facing the heading
  // (radians, 0 = +x), in rows one behind the other; the straight is as wide
  // as a row from just behind it and narrows to the track's width by
  // apron_end.
  TrackPoint start;
  float start_heading;
  int start_gates;
  int start_rows;
  float start_gate_spacing, start_row_spacing;
  float apron_behind, apron_full, apron_end;

  // The land.
  std::vector<TrackSwell> swells;
  float edge_bank_height, edge_bank_reach;  // a bank round the field's edge
  std::vector<TrackHill> hills;
  int grade_reach;  // centre points either side averaged into the track's grade

  // The features along the lap, added to the graded base.
  std::vector<TrackRollers> rollers;
  std::vector<TrackJump> jumps;
  // Berms: turns lean the track into them by curvature x gain, up to limit
  // (rise over run).
  float bank_gain, bank_limit;

  // Ground types (at most 255) and where each lies.
  std::vector<TrackGround> grounds;
  int ground_track, ground_berm, ground_rollers, ground_edge, ground_off;
  float berm_ground_bank;  // bank above which the track is berm ground
  std::vector<TrackDecal> decals;

  // Timing: the lap line this far past the start, checkpoints about this
  // far apart, each this wide.
  float lap_line_distance, gate_spacing, gate_radius;

  // Objects.
  unsigned tree_seed;
  float tree_spacing, tree_clearance, tree_size_min, tree_size_range;
  float flag_first, flag_spacing, flag_offset;
  int banners;
  float banner_first, banner_spacing, banner_offset;
  float statue_first, statue_spacing, statue_offset;
  int tyre_every;  // every n-th statue is a tyre stack, the rest bales
  float marshal_offset;

  // Light: the shading is baked with it and the lighting file says the same.
  float sun_vector[3];
  float sun_color[3];
  float ambient[3];
  float global_ambient[3];
  float fog_color[3];
  float fog_density;
  float far_plane;
  TrackSky sky;
};

// Every track the data set ships, in generation order.
const std::vector<const TrackDesc *> &track_descs(void);
const TrackDesc &rabbithill_desc(void);
const TrackDesc &sandpiper_desc(void);
const TrackDesc &thornback_desc(void);
// Tracks the tests race on that the game does not ship: generated apart from
// the data set, never into the game folder.
const std::vector<const TrackDesc *> &test_track_descs(void);
const TrackDesc &bermlanding_desc(void);

// A closed line smoothed through the corners, in points every 4 ft from the
// first corner.
std::vector<TrackPoint> track_smooth_closed_line(const std::vector<TrackPoint> &corners);
// Points every 4 ft along the middle of the track, in riding order, starting
// at the start gate; the line is closed (the last point leads back to the
// first).
const std::vector<TrackPoint> &track_centre_line(const TrackDesc &desc);
// Distance along the centre line (ft) of each of its points.
const std::vector<float> &track_centre_distance(const TrackDesc &desc);
// Length of one lap of the centre line.
float track_lap_length(const TrackDesc &desc);
// The centre-line point nearest a distance along the lap, and the unit
// direction of travel there.
void track_point_at(const TrackDesc &desc, float distance, TrackPoint *point, float direction[2]);
// Start gates in a row, and of a start gate its offset (ft) from the middle
// of its row and how far its row stands behind the first.
int track_start_gates_per_row(const TrackDesc &desc);
float track_start_gate_across(const TrackDesc &desc, int gate);
float track_start_gate_behind(const TrackDesc &desc, int gate);
// Half the width of the start straight's apron, a row of gates wide and a
// little more, and half the track's width at a lap distance: the apron's
// near the start, narrowing to the track's own by apron_end.
float track_start_half_width(const TrackDesc &desc);
float track_half_width_at(const TrackDesc &desc, float s);
// Checkpoints: how many, and how far along the lap each stands.
int track_gate_count(const TrackDesc &desc);
float track_gate_distance(const TrackDesc &desc, int gate);
