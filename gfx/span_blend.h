// The packed-integer span routines the software terrain compositing runs its
// inner loops through: decal texels blended over a row of RGB pixels, and a
// row multiplied by the baked light. Texels are 32-bit words, red in the
// lowest byte and alpha in the highest; coordinates are 16.16 fixed point in
// texel units.
#pragma once

#include <cstdint>

// 1 once the processor test found the packed-integer instructions; the
// routines below stand in for them on every processor, so the test always
// sets it. "--nommx" clears it.
extern int has_mmx;

void cpu_has_mmx(void);

// Blends the nearest texel into each of count RGB pixels, stepping (u, v) by
// (du, dv) per pixel.
void span_blend_nearest_mmx(uint8_t *destination, int count, const uint32_t *texels, int width, int height, int32_t u,
                            int32_t v, int32_t du, int32_t dv);
// The same with a bilinearly filtered texel.
void span_blend_bilinear_mmx(uint8_t *destination, int count, const uint32_t *texels, int width, int height, int32_t u,
                             int32_t v, int32_t du, int32_t dv);
// Multiplies each of count RGB pixels by twice the bilinearly filtered RGB
// shading at (u, v), u stepping by du; the caller keeps (u, v) inside the
// image, one pixel short of its right and bottom edges.
void span_modulate_bilinear_mmx(uint8_t *destination, int count, const uint8_t *shading, int width, int32_t u,
                                int32_t v, int32_t du);
