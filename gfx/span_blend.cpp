// The span routines in portable integer arithmetic, channel for channel the
// results of the 16-bit packed multiplies they were designed around: a byte b
// is widened to b * 257, and a product keeps only its high 16 bits.
#include "gfx/span_blend.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int has_mmx = 0;

namespace {

inline uint32_t widen(uint32_t byte) { return byte * 257u; }

// High half of the unsigned 16 x 16 product.
inline uint32_t mul_high(uint32_t a, uint32_t b) { return (a * b) >> 16; }

inline uint32_t add_saturated(uint32_t a, uint32_t b) { return a + b > 65535u ? 65535u : a + b; }

inline uint32_t channel(uint32_t texel, int c) { return (texel >> (8 * c)) & 0xFFu; }

void blend_texel(uint8_t *pixel, uint32_t texel) {
  uint32_t a = channel(texel, 3);
  if (a == 0) return;
  if (a == 255) {
    for (int c = 0; c < 3; c++) pixel[c] = (uint8_t)channel(texel, c);
    return;
  }
  uint32_t keep = widen(a), rest = widen(255 - a);
  for (int c = 0; c < 3; c++) {
    uint32_t sum = add_saturated(mul_high(widen(channel(texel, c)), keep), mul_high(widen(pixel[c]), rest));
    pixel[c] = (uint8_t)(sum >> 8);
  }
}

struct Weights {
  uint32_t w00, w10, w11, w01;
};

Weights bilinear_weights(uint32_t fx, uint32_t fy) {
  uint32_t nx = 65535 - fx, ny = 65535 - fy;
  return {mul_high(nx, ny), mul_high(fx, ny), mul_high(fx, fy), mul_high(nx, fy)};
}

// The saturated 16-bit sum of the four weighted corners, not yet shifted.
inline uint32_t bilinear_sum(uint32_t c00, uint32_t c10, uint32_t c11, uint32_t c01, const Weights &w) {
  uint32_t sum = mul_high(widen(c00), w.w00);
  sum = add_saturated(sum, mul_high(widen(c10), w.w10));
  sum = add_saturated(sum, mul_high(widen(c11), w.w11));
  return add_saturated(sum, mul_high(widen(c01), w.w01));
}

inline int32_t limit(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

int cpuid_leaf1_edx(uint32_t *edx) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  *edx = d;
  return 1;
#else
  (void)edx;
  return 0;
#endif
}

void cpu_has_mmx(CpuidLeaf1Read read_leaf1) {
  const uint32_t mmx_bit = 1u << 23;
  uint32_t edx = 0;
  if (read_leaf1(&edx) && (edx & mmx_bit)) has_mmx = 1;
}

void span_blend_nearest_mmx(uint8_t *destination, int count, const uint32_t *texels, int width, int height, int32_t u,
                            int32_t v, int32_t du, int32_t dv) {
  uint32_t last_column = (uint32_t)width - 1, last_row = (uint32_t)height - 1;
  for (int i = 0; i < count; i++, destination += 3) {
    // Unsigned on purpose: a coordinate just below 0 lands on the far edge.
    uint32_t column = (uint32_t)u >> 16, row = (uint32_t)v >> 16;
    if (column > last_column) column = last_column;
    if (row > last_row) row = last_row;
    blend_texel(destination, texels[row * (uint32_t)width + column]);
    u = (int32_t)((uint32_t)u + (uint32_t)du);
    v = (int32_t)((uint32_t)v + (uint32_t)dv);
  }
}

void span_blend_bilinear_mmx(uint8_t *destination, int count, const uint32_t *texels, int width, int height, int32_t u,
                             int32_t v, int32_t du, int32_t dv) {
  // Our rule: the limits bound the sample only and are not written back, so
  // a span that starts off the image still advances from where it started
  // and pixel k samples at the caller's u + k * du. An image one texel wide
  // or high has no second texel: its upper limit is 0 and the right or lower
  // neighbour is the texel itself.
  int32_t u_max = width > 1 ? (int32_t)(((uint32_t)width - 1) * 65536u - 1) : 0;
  int32_t v_max = height > 1 ? (int32_t)(((uint32_t)height - 1) * 65536u - 1) : 0;
  int32_t step_x = width > 1 ? 1 : 0, step_y = height > 1 ? width : 0;
  u = (int32_t)((uint32_t)u - 0x8000u);
  v = (int32_t)((uint32_t)v - 0x8000u);
  for (int i = 0; i < count; i++, destination += 3) {
    int32_t su = limit(u, u_max), sv = limit(v, v_max);
    const uint32_t *t00 = texels + (sv >> 16) * width + (su >> 16);
    uint32_t t10 = t00[step_x], t01 = t00[step_y], t11 = t00[step_y + step_x];
    Weights w = bilinear_weights((uint32_t)su & 0xFFFF, (uint32_t)sv & 0xFFFF);
    uint32_t texel = 0;
    for (int c = 0; c < 4; c++) {
      uint32_t sum = bilinear_sum(channel(*t00, c), channel(t10, c), channel(t11, c), channel(t01, c), w);
      texel |= (sum >> 8) << (8 * c);
    }
    blend_texel(destination, texel);
    u = (int32_t)((uint32_t)u + (uint32_t)du);
    v = (int32_t)((uint32_t)v + (uint32_t)dv);
  }
}

void span_modulate_bilinear_mmx(uint8_t *destination, int count, const uint8_t *shading, int width, int32_t u,
                                int32_t v, int32_t du) {
  const uint8_t *row = shading + (size_t)(v >> 16) * (size_t)width * 3;
  size_t below = (size_t)width * 3;
  uint32_t fy = (uint32_t)v & 0xFFFF;
  for (int i = 0; i < count; i++, destination += 3) {
    const uint8_t *s00 = row + (size_t)(u >> 16) * 3;
    Weights w = bilinear_weights((uint32_t)u & 0xFFFF, fy);
    for (int c = 0; c < 3; c++) {
      // Our rule: the light is the unshifted 16-bit sum, so 128 (half
      // intensity, the baked value of plain light) keeps the pixel and 255
      // doubles it; the shifted 8-bit value would darken everything to 0.
      uint32_t s = bilinear_sum(s00[c], s00[3 + c], s00[below + 3 + c], s00[below + c], w);
      uint32_t d = mul_high(s, widen(destination[c])) >> 7;
      destination[c] = (uint8_t)(d > 255 ? 255 : d);
    }
    u = (int32_t)((uint32_t)u + (uint32_t)du);
  }
}
