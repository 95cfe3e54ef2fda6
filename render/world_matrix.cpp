/*
 * Both functions transpose the row-major rotation, so each object axis ends up in consecutive
 * floats. A null position gives a zero translation, for callers that need the rotation alone.
 */
#include "render/world_matrix.h"

void world_matrix_gl(const float rotation[9], const float position[3], float out[16]) {
  for (int column = 0; column < 3; column++) {
    for (int row = 0; row < 3; row++) out[4 * column + row] = rotation[3 * row + column];
    out[4 * column + 3] = 0;
  }
  for (int row = 0; row < 3; row++) out[12 + row] = position ? position[row] : 0;
  out[15] = 1;
}

void world_matrix_axes(const float rotation[9], float out[9]) {
  for (int axis = 0; axis < 3; axis++) {
    for (int row = 0; row < 3; row++) out[3 * axis + row] = rotation[3 * row + axis];
  }
}
