/*
 * Hashes a byte stream into a 20-byte digest. Input gathers in a 64-byte block, a full block is
 * mixed into the five chaining words, and the last step pads, appends the length and writes the
 * digest. Calls go init, then update as often as needed, then final; the context carries the state
 * between them. Sixteen ready words can also go straight to the compression, which changes the
 * chaining words but neither the byte count nor the buffer.
 */
#include "core/rmd160.h"

#include <cstdio>
#include <cstring>

namespace {

// n must lie between 1 and 31, because a shift by 32 is undefined; the shift tables stay within 5
// to 15.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t f(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
  }
}

const uint32_t kLeftK[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
const uint32_t kRightK[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

const unsigned char kLeftWord[80] = {0,  1, 2,  3, 4,  5,  6, 7,  8, 9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                                     10, 6, 15, 3, 12, 0,  9, 5,  2, 14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,
                                     2,  7, 0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,  12, 4,  13, 3,  7,  15,
                                     14, 5, 6,  2, 4,  0,  5, 9,  7, 12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
const unsigned char kRightWord[80] = {5,  14, 7,  0,  9,  2,  11, 4,  13, 6, 15, 8, 1,  10, 3,  12, 6, 11, 3, 7,
                                      0,  13, 5,  10, 14, 15, 8,  12, 4,  9, 1,  2, 15, 5,  1,  3,  7, 14, 6, 9,
                                      11, 8,  12, 2,  10, 0,  4,  13, 8,  6, 4,  1, 3,  11, 15, 0,  5, 12, 2, 13,
                                      9,  7,  10, 14, 12, 15, 10, 4,  1,  5, 8,  7, 6,  2,  13, 14, 0, 3,  9, 11};
const unsigned char kLeftShift[80] = {11, 14, 15, 12, 5, 8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13,
                                      11, 9,  7,  15, 7, 12, 15, 9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15,
                                      14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,
                                      8,  6,  5,  12, 9, 15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
const unsigned char kRightShift[80] = {8,  9,  9,  11, 13, 15, 15, 5, 7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,
                                       12, 8,  9,  11, 7,  7,  12, 7, 6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14,
                                       12, 13, 5,  14, 13, 13, 7,  5, 15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,
                                       12, 5,  15, 8,  8,  5,  12, 9, 12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

void compress_block(Rmd160Context *context, const uint8_t *block) {
  uint32_t words[16];
  for (int i = 0; i < 16; i++) {
    // Low byte first on every machine: bytes 01 02 03 04 give 0x04030201.
    words[i] = (uint32_t)block[4 * i] | (uint32_t)block[4 * i + 1] << 8 | (uint32_t)block[4 * i + 2] << 16 |
               (uint32_t)block[4 * i + 3] << 24;
  }
  rmd160_compress(context, words);
}

}  // namespace

void rmd160_init(Rmd160Context *context) {
  context->h[0] = 0x67452301u;
  context->h[1] = 0xEFCDAB89u;
  context->h[2] = 0x98BADCFEu;
  context->h[3] = 0x10325476u;
  context->h[4] = 0xC3D2E1F0u;
  context->byte_count[0] = 0;
  context->byte_count[1] = 0;
  context->fill = 0;
}

void rmd160_compress(Rmd160Context *context, const uint32_t words[16]) {
  uint32_t *h = context->h;
  uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
  // Both lines start from the same chaining words and stay independent until they are joined after
  // the last step.
  uint32_t ar = h[0], br = h[1], cr = h[2], dr = h[3], er = h[4];
  for (int j = 0; j < 80; j++) {
    int round = j / 16;
    uint32_t t = rol(al + f(round, bl, cl, dl) + words[kLeftWord[j]] + kLeftK[round], kLeftShift[j]) + el;
    al = el;
    el = dl;
    dl = rol(cl, 10);
    cl = bl;
    bl = t;
    // The right line takes the functions in reverse: steps 0 to 15 use function 4, steps 64 to 79
    // function 0.
    t = rol(ar + f(4 - round, br, cr, dr) + words[kRightWord[j]] + kRightK[round], kRightShift[j]) + er;
    ar = er;
    er = dr;
    dr = rol(cr, 10);
    cr = br;
    br = t;
  }
  // The old h[0] is still needed for h[4], so its replacement waits in t until the end.
  uint32_t t = h[1] + cl + dr;
  h[1] = h[2] + dl + er;
  h[2] = h[3] + el + ar;
  h[3] = h[4] + al + br;
  h[4] = h[0] + bl + cr;
  h[0] = t;
}

void rmd160_update(Rmd160Context *context, const void *bytes, int length) {
  if (length <= 0) return;
  const uint8_t *in = static_cast<const uint8_t *>(bytes);
  uint32_t low = context->byte_count[0];
  context->byte_count[0] = low + (uint32_t)length;
  // A sum below the old value means the low word wrapped: 0xFFFFFFF0 + 0x20 gives 0x10, so one is
  // carried.
  if (context->byte_count[0] < low) context->byte_count[1]++;
  while (length > 0) {
    // With fill 60 and length 10, the first pass takes 4 bytes and compresses, the second leaves 6
    // waiting.
    int take = 64 - context->fill;
    if (take > length) take = length;
    memcpy(context->block + context->fill, in, (size_t)take);
    context->fill += take;
    in += take;
    length -= take;
    if (context->fill == 64) {
      compress_block(context, context->block);
      // Emptying a full block at once keeps fill at 0 to 63 between calls, so the final step has
      // room for its marker byte.
      context->fill = 0;
    }
  }
}

void rmd160_final(Rmd160Context *context) {
  uint8_t last[64] = {0};
  memcpy(last, context->block, (size_t)context->fill);
  last[context->fill] = 0x80;
  // The length needs bytes 56 to 63. With fill 55 the marker still fits before it; with 56 the
  // length moves to a second, otherwise zero block.
  if (context->fill > 55) {
    compress_block(context, last);
    memset(last, 0, sizeof last);
  }
  uint32_t low_bits = context->byte_count[0] << 3;
  // Bytes become bits across both words: 0x20000000 bytes give a low word of 0 and a high word of
  // 1.
  uint32_t high_bits = (context->byte_count[1] << 3) | (context->byte_count[0] >> 29);
  for (int i = 0; i < 4; i++) {
    last[56 + i] = (uint8_t)(low_bits >> (8 * i));
    last[60 + i] = (uint8_t)(high_bits >> (8 * i));
  }
  compress_block(context, last);
  for (int i = 0; i < 5; i++) {
    for (int b = 0; b < 4; b++) context->digest[4 * i + b] = (uint8_t)(context->h[i] >> (8 * b));
  }
}

// Stops at the first character that is not a hex digit, the terminator included, so a short text
// is not read past its end. Text after the 40th digit is not looked at.
int rmd160_equals_hex(const char *text, const uint8_t digest[20]) {
  for (int i = 0; i < 20; i++) {
    unsigned value = 0;
    int digits = 0;
    for (; digits < 2; digits++) {
      char c = text[2 * i + digits];
      unsigned d;
      if (c >= '0' && c <= '9') {
        d = (unsigned)(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = (unsigned)(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = (unsigned)(c - 'A' + 10);
      } else {
        break;
      }
      value = value * 16 + d;
    }
    if (digits == 0 || value != digest[i]) return 0;
    if (digits < 2) return 0;  // a short text cannot name all 20 bytes
  }
  return 1;
}
