// Texture manager services beyond loading: the text a PNG texture carries and
// the number plates painted for the bikes.
#pragma once

// The text stored with a loaded PNG texture, or NULL.
const char *texture_text(int texture);
// A plate x plate texture with the number painted on it; colours are RGB
// bytes. 0 when it cannot be made (no OpenGL context).
int texture_number_plate(const char *text, int width, int height, const unsigned char plate_colour[3],
                         const unsigned char number_colour[3]);
