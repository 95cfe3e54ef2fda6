// What the editor's tile, gate and object tools share: distances on the
// map, selection checks and the terrain's changed flag.
#pragma once

#include <cmath>

#include "editor/editor.h"
#include "terrain/terrain.h"

// Distances on the map are measured in x and z only.
inline float editor_distance_xz(float ax, float az, float bx, float bz) { return hypotf(ax - bx, az - bz); }

// A selection names an existing entry or nothing at all.
inline bool editor_index_valid(int index, int count) { return index >= 0 && index < count; }

// The track differs from its files: saving writes it, and an online session
// reloads it before racing on it.
inline void editor_mark_modified(void) { editor_state.terrain->modified = 1; }

inline bool editor_terrain_locked(void) { return editor_state.terrain->locked != 0; }
