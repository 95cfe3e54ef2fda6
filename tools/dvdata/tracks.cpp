/*
 * Builds each list once, on its first call, from pointers to descriptions that the track functions
 * own.
 */
#include "tools/dvdata/track_desc.h"

const std::vector<const TrackDesc *> &track_descs(void) {
  static const std::vector<const TrackDesc *> all = {&rabbithill_desc(), &sandpiper_desc(), &thornback_desc()};
  return all;
}

const std::vector<const TrackDesc *> &test_track_descs(void) {
  static const std::vector<const TrackDesc *> all = {&bermlanding_desc()};
  return all;
}
