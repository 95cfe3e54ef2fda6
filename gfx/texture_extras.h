// Texture manager services beyond loading: the text a PNG texture carries and
// the number plates painted for the bikes.
#pragma once

#include <cstdint>

// The text stored with a loaded PNG texture, or NULL.
const char *texture_text(int texture);
// A width x height texture for the number; colours are RGB bytes. 0 when it
// cannot be made (no OpenGL context).
int texture_number_plate(const char *text, int width, int height, const unsigned char plate_colour[3],
                         const unsigned char number_colour[3]);
// The plate's RGBA chain as uploaded, into a chain of that size.
void texture_number_plate_pixels(const char *text, uint8_t *chain, int width, int height,
                                 const unsigned char plate_colour[3], const unsigned char number_colour[3]);
