// RIPEMD-160: identifies the base archive, terrain heights, track content,
// the standard shapes, and proves the server password.
#pragma once

#include <cstdint>

struct Rmd160Context {
  uint32_t h[5];
  uint8_t digest[20];
  uint32_t byte_count[2];  // low word, high word
  uint8_t block[64];
  int fill;
};

void rmd160_init(Rmd160Context *context);
void rmd160_update(Rmd160Context *context, const void *bytes, int length);
void rmd160_final(Rmd160Context *context);
void rmd160_compress(Rmd160Context *context, const uint32_t words[16]);
// 1 when the 40 hex digits (either case) name the digest.
int rmd160_equals_hex(const char *text, const uint8_t digest[20]);
