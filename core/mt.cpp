#include "core/mt.h"

namespace {

struct MtState {
  int index;
  uint32_t words[624];
};

MtState mt_state;

}  // namespace

void mt_seed(uint32_t seed) {
  mt_state.words[0] = seed;
  for (uint32_t i = 1; i < 624; i++) {
    uint32_t prev = mt_state.words[i - 1];
    mt_state.words[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
  }
  mt_state.index = 624;
}

// One word of the twist per call instead of all 624 at once; the outputs are
// those of the reference generator.
uint32_t mt_next(void) {
  if (mt_state.index > 623) mt_state.index = 0;
  int i = mt_state.index;
  uint32_t *w = mt_state.words;
  uint32_t y = (w[i] & 0x80000000u) | (w[(i + 1) % 624] & 0x7FFFFFFFu);
  w[i] = w[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
  mt_state.index = i + 1;
  y = w[i];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

void mt_reset_for_tests(void) { mt_state = MtState{}; }
