// The terrain's level of detail: per-node activation errors computed by a
// resumable pass, and the drawing that selects nodes by them.
#pragma once

struct Terrain;

// Continues the error pass for about budget units of work; 1 when the errors
// are complete for the current deform_count.
int terrain_compute_lod_errors(Terrain *terrain, int budget);
