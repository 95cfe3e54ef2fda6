// The painted art of a track's objects: the flaggers, trees, flags, banners,
// course tape, hay bales and tyre stacks. Every track folder gets the same
// set of files under the same names, so a track's object lists only need the
// folder to name them ("@<folder>/flagger-starter1.png").
#pragma once

#include <string>
#include <vector>

struct TrackPoint;

// The flagger pictures: a person in a vest with a flag or board, one picture
// per state. A flagger billboard is kArtFlaggerHeight ft tall and
// kArtFlaggerRatio times that wide.
enum ArtFlagger {
  ART_STARTER_BOARD_UP,      // the starter shows the board to the gate
  ART_STARTER_BOARD_TURNED,  // turns it away as the gate drops
  ART_STARTER_BOARD_DOWN,
  ART_STARTER_WALKING,  // walks off the line
  ART_STARTER_ASIDE,    // stands clear of the pack
  ART_FINISH_WAITING,   // the finish flagger with the flag furled
  ART_FINISH_HALFWAY,   // shows the half-way board
  ART_FINISH_LAST_LAP,  // waves the white flag
  ART_FINISH_CHEQUER,   // waves the chequered flag
  ART_MARSHAL,          // a flag marshal watching a jump
  ART_MARSHAL_ALERT,    // waving the yellow flag over a fallen rider
  ART_FLAGGER_COUNT,
};
const float kArtFlaggerHeight = 8.0f, kArtFlaggerRatio = 1.0f;
std::string art_flagger_png(ArtFlagger flagger);
// "flagger-<state>.png" of one flagger picture.
std::string art_flagger_file(ArtFlagger flagger);

// The kinds of tree and bush a track's scatter mixes: each picture stands
// `ratio` times as wide as it is tall and is drawn `scale` times the height
// the scatter picks.
struct ArtTree {
  const char *file;
  float ratio, scale;
};
// The kind of the n-th tree of a scatter: a fixed mix, so the same place
// always grows the same tree.
const ArtTree &art_tree_kind(unsigned n);

// Sponsor banners: "banner-<n>.png" for n below kArtBannerCount, each a
// cloth on two posts kArtBannerRatio times as wide as it is tall.
const int kArtBannerCount = 4;
const float kArtBannerRatio = 4.0f;
std::string art_banner_file(int n);

// Write one track folder's painted images: the flagger pictures; the trees,
// banners, turn flag "flag.png" and course tape "tape.png"; the statue skins
// "haybale.ppm" and "tyres.ppm".
void art_write_flagger_images(const std::string &folder);
void art_write_billboard_images(const std::string &folder);
void art_write_statue_skins(const std::string &folder);

// Billboard lines of course tape on stakes along both edges of a closed
// centre line, a little outside the riding width, leaving out the stretch
// from open_from to open_to ft along the lap (where the start gate's apron
// is wider than the track) and every place that would stand on another
// stretch of the track.
std::string art_course_tape(const std::string &folder, const std::vector<TrackPoint> &centre_line,
                            const std::vector<float> &centre_distance, float track_width, float open_from,
                            float open_to);
