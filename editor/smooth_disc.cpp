/*
 * Averages reference heights over a round patch: smooth_disc_begin fixes each row's half width and
 * the divisor, and smooth_disc_mean then uses them for one vertex after another.
 */
#include "editor/smooth_disc.h"

#include <cmath>
#include <cstddef>

#include "core/vec.h"

void smooth_disc_begin(SmoothDisc *disc, float strength) {
  int r = (int)clamp_nan_low(truncf(strength), 1.0f, (float)SMOOTH_DISC_MAX_RADIUS);
  disc->radius = r;
  disc->count = 0;
  for (int k = -(r - 1); k <= r - 1; k++) {
    int w = (int)sqrt((double)r * r - (double)k * k);
    disc->widths[k + r - 1] = w;
    disc->count += 2 * w + 1;
  }
  disc->sum = 0;
  // No vertex at 0 or above follows -2, so the first mean is summed in full.
  disc->last_x = -2;
  disc->last_z = -2;
}

float smooth_disc_mean(SmoothDisc *disc, const float *reference, int n, int x, int z) {
  int r = disc->radius;
  bool carried = disc->last_z == z && disc->last_x == x - 1;
  if (!carried) disc->sum = 0;
  for (int k = -(r - 1); k <= r - 1; k++) {
    int w = disc->widths[k + r - 1];
    const float *row = reference + (size_t)clampi(z + k, 0, n - 1) * n;
    if (carried) {
      // Both columns are clamped as in the full sum, which keeps the carried sum right at the
      // border.
      disc->sum += (double)row[clampi(x + w, 0, n - 1)] - (double)row[clampi(x - w - 1, 0, n - 1)];
      continue;
    }
    for (int c = x - w; c <= x + w; c++) disc->sum += row[clampi(c, 0, n - 1)];
  }
  disc->last_x = x;
  disc->last_z = z;
  return (float)(disc->sum / disc->count);
}
