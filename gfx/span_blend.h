// The packed-integer span routines the software terrain compositing runs its
// inner loops through: decal texels blended over a row of RGB pixels, and a
// row multiplied by the baked light. Texels are 32-bit words, red in the
// lowest byte and alpha in the highest; coordinates are 16.16 fixed point in
// texel units.
#pragma once

#include <cstdint>

// 1 once the processor test found the packed-integer instructions; the
// terrain compositing then runs its spans through the routines below, and
// through its own plain loops otherwise. "--nommx" clears it.
extern int has_mmx;

// The processor's answer to CPUID leaf 1: 1 with its EDX word, 0 where
// there is no such leaf or instruction.
int cpuid_leaf1_edx(uint32_t *edx);
typedef int (*CpuidLeaf1Read)(uint32_t *edx);

// The processor test of start-up: sets has_mmx when the answer to CPUID
// leaf 1 reports the instructions, bit 23 of EDX. Without that leaf, or
// without CPUID at all, has_mmx stays as it was. The answer comes from
// read_leaf1, the processor itself unless a test gives another.
void cpu_has_mmx(CpuidLeaf1Read read_leaf1 = cpuid_leaf1_edx);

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
