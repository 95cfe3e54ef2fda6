// The Smooth brush's target: the mean of the reference heights over a disc of
// cells around a vertex. Radii reach 1024 cells, so along a row of the brush
// box the sum is carried from one vertex to the next (each disc row loses one
// column and gains one) instead of being summed afresh.
#pragma once

enum { SMOOTH_DISC_MAX_RADIUS = 1024 };

struct SmoothDisc {
  int radius;
  int count;                                   // vertices in the disc, border ones counted as often as clamped
  int widths[2 * SMOOTH_DISC_MAX_RADIUS - 1];  // half width of each disc row
  double sum;                                  // over the disc around (last_x, last_z)
  int last_x, last_z;
};

// A disc of radius trunc(strength) cells, held to 1..1024; nothing carried.
void smooth_disc_begin(SmoothDisc *disc, float strength);
// Mean reference height over the disc around vertex (x, z); carries the sum
// when the last vertex asked was (x - 1, z).
float smooth_disc_mean(SmoothDisc *disc, const float *reference, int n, int x, int z);
