// The track folder "t" of a flat test track in the data folder: a 6-level
// field (129 x 129 samples, 2 ft apart, 256 ft a side) with every sample at
// the bottom of its -10 .. 30 ft range, even shading and one ground tile.
// Shapes, gates and objects are the case's own.
#pragma once

#include <string>

enum { FLAT_TRACK_VERTICES = (2 << 6) + 1 };

void write_flat_track(const std::string &data_dir);
// The bytes of its height file.
std::string flat_track_heights(void);
