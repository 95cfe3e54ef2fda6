#include "tools/dvdata/track_desc.h"

const std::vector<const TrackDesc *> &track_descs(void) {
  static const std::vector<const TrackDesc *> all = {&rabbithill_desc(), &sandpiper_desc(), &thornback_desc()};
  return all;
}
