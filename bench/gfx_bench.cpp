// The span routines are the inner loops of every software-composited terrain
// texture: one decal span and one shading span per pixel row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/span_blend.h"

namespace {

// Pixels in one span; the row buffers hold three bytes for each, 768 in all.
constexpr int SPAN = 256;

std::vector<uint32_t> decal_texels(int side) {
  std::vector<uint32_t> texels((size_t)side * side);
  // The product is cut to 32 bits, which scatters the values, and the top bit is then forced on: i
  // = 2 gives 0x3C6EF362, stored as 0xBC6EF362.
  for (size_t i = 0; i < texels.size(); i++) texels[i] = (uint32_t)(i * 2654435761u) | 0x80000000u;
  return texels;
}

using BlendSpan = void (*)(uint8_t *, int, const uint32_t *, int, int, int32_t, int32_t, int32_t, int32_t);

void BM_SpanBlend(benchmark::State &state, BlendSpan span) {
  std::vector<uint32_t> texels = decal_texels(64);
  std::vector<uint8_t> row(SPAN * 3, 90);
  for (auto _ : state) {
    // The row is not refilled between passes, so each span works on what the last one left there.
    span(row.data(), SPAN, texels.data(), 64, 64, 0x1234, 0x5678, 0x3800, 0x0900);
    benchmark::ClobberMemory();
  }
  // An item is a pixel, so the reported rate is pixels a second, comparable between the span
  // routines.
  state.SetItemsProcessed(state.iterations() * SPAN);
}
BENCHMARK_CAPTURE(BM_SpanBlend, nearest, span_blend_nearest_mmx);
BENCHMARK_CAPTURE(BM_SpanBlend, bilinear, span_blend_bilinear_mmx);

void BM_SpanModulate(benchmark::State &state) {
  std::vector<uint8_t> shading(130 * 130 * 3);
  for (size_t i = 0; i < shading.size(); i++) shading[i] = (uint8_t)(i * 7);
  std::vector<uint8_t> row(SPAN * 3, 90);
  for (auto _ : state) {
    span_modulate_bilinear_mmx(row.data(), SPAN, shading.data(), 130, 0x8000, 0x38000, 0x8000);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SPAN);
}
BENCHMARK(BM_SpanModulate);

}  // namespace
