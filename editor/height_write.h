// How the height tools change the ground: one vertex at a time, with the
// terrain's bounds and flags kept, and the bookkeeping every operation ends
// with.
#pragma once

struct Terrain;

// Sets vertex (x, z) to height and widens the terrain's height bounds; a
// locked terrain (an online session) keeps its ground.
void editor_height_write(Terrain *terrain, int x, int z, float height);

// After an operation: the edit awaits a snapshot, the status line says so,
// the light is rebaked over the vertex box (inclusive) and the terrain counts
// one more deformation.
void editor_heights_changed(int x0, int z0, int x1, int z1);
