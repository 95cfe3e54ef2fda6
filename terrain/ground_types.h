// The ground-type table of a track: "tileinfo" keyword files, the older
// "texturelist" form, and the transition codes the tile painting reads.
#pragma once

struct FileStream;
struct Terrain;

// Reads tileinfo into the terrain's ground-type rows; bad lines are reported
// and skipped. tile_count is the number of types stored.
void terrain_parse_tileinfo(Terrain *terrain, FileStream *stream);
// Reads a texturelist: one type per line, optionally friction, a, b first.
void terrain_read_texturelist(Terrain *terrain, FileStream *stream);

// Fills tile_transition for every stored type from the texture file names
// the two readers kept, then forgets the names.
void terrain_compute_transitions(Terrain *terrain);

// Transition code of a tile name among the names of all ground types:
// A << 16 | B << 8 | corner mask, -1 when no first type matches, -256 when
// no second type matches.
int terrain_parse_transition_name(const char *name, const char *const *names, int count);
