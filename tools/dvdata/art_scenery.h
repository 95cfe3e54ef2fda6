// The single pictures the track's image set is made of.
#pragma once

#include <string>

#include "tools/dvdata/art.h"

const int kArtTreeKindCount = 4;
extern const ArtTree kArtTreeKinds[kArtTreeKindCount];
// The picture of one of those kinds.
std::string art_tree_png(int kind);
std::string art_turn_flag_png(void);
std::string art_banner_png(int n);
std::string art_tape_png(void);
// Statue skins: a straw bale's faces, and the tyres of a stack, wrapped
// round each tyre (across: once round the ring; down: once round the tube,
// from the tread over the top wall, the inside and the bottom wall).
std::string art_hay_bale_ppm(void);
std::string art_tyres_ppm(void);
