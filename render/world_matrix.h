// Row-major rotations (columns are the object's axes) in the two forms the
// drawing calls take.
#pragma once

// OpenGL's column-major 4 x 4 of the rotation followed by the translation.
void world_matrix_gl(const float rotation[9], const float position[3], float out[16]);
// The model calls' nine floats: the object's x, y and z axes in turn.
void world_matrix_axes(const float rotation[9], float out[9]);
