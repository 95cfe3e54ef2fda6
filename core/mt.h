// MT19937, the one random generator of the simulation. Every draw comes from
// here in a fixed order, so races started from the same seed repeat exactly.
#pragma once

#include <cstdint>

void mt_seed(uint32_t seed);
uint32_t mt_next(void);

// Back to the unseeded state of zeros; tests only.
void mt_reset_for_tests(void);
