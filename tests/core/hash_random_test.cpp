/*
 * Checks the RIPEMD-160 digest and the Mersenne Twister against known outputs. Digest tests cut an
 * input into pieces, pass them through init, update and final in that order, and compare the
 * result as lower-case hex. The generator has no handle: its state is shared by the whole process,
 * so a test seeds or resets it before drawing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/mt.h"
#include "core/rmd160.h"

namespace {

std::string hex(const uint8_t digest[20]) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 20; i++) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

// piece must not be 0, or the loop would never advance. The last piece carries what is left:
// 1000000 bytes by 256 make 3906 full pieces and one of 64. Empty data makes no update call, so
// final follows init directly.
std::string digest_in_pieces(const std::string &data, size_t piece) {
  Rmd160Context context;
  rmd160_init(&context);
  for (size_t at = 0; at < data.size(); at += piece) {
    size_t n = data.size() - at < piece ? data.size() - at : piece;
    rmd160_update(&context, data.data() + at, (int)n);
  }
  rmd160_final(&context);
  return hex(context.digest);
}

// The bytes run 3, 10, 17 and so on and repeat only after 256, so swapping two bytes within a
// block changes the input.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = (char)((i * 7 + 3) & 255);
  return s;
}

struct DigestCase {
  std::string input;
  const char *digest;
};

}  // namespace

TEST(Rmd160, PublishedVectorsAndPaddingBoundaries) {
  const DigestCase cases[] = {
      {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
      // 55 bytes fit one final block; 56 to 63 need a second, zero-filled one.
      {pattern(55), "ced4a416d2eddc4c54a59c57fa299bc86af70de9"},
      {pattern(56), "581330764dcfaa5bbe4de58601aa56a838cc58d7"},
      {pattern(63), "f946627df85129e38a6142b694aed087f2f85d71"},
      {pattern(64), "6049fc18acb2ba0205d12fbf2ebc57628031d28c"},
      {pattern(65), "a03bc7711af42632ce8e675adbdc1d690a850f07"},
      {pattern(119), "22d9d4f2a6368b58145202e9ffa1479f0a13fd11"},
      {pattern(120), "c7ca324844fcb190fb8a9e7d843251391e2556de"},
  };
  for (const DigestCase &c : cases) {
    EXPECT_EQ(digest_in_pieces(c.input, 1 << 20), c.digest) << c.input.size() << " bytes";
    EXPECT_EQ(digest_in_pieces(c.input, 1), c.digest) << c.input.size() << " bytes, byte by byte";
  }
}

TEST(Rmd160, PieceSizeNeverChangesTheDigest) {
  std::string million(1000000, 'a');
  for (size_t piece : {1, 2, 4, 256, 1024, 1000000}) {
    EXPECT_EQ(digest_in_pieces(million, piece), "52783243c1697bdbe16d37f97f68f08325dc1528") << piece;
  }
}

TEST(Rmd160, EqualsHexReadsEitherCaseAndEveryByte) {
  Rmd160Context context;
  rmd160_init(&context);
  rmd160_update(&context, "abc", 3);
  rmd160_final(&context);
  EXPECT_EQ(rmd160_equals_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", context.digest), 1);
  EXPECT_EQ(rmd160_equals_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", context.digest), 1);
  // Only the last digit differs, so the twentieth byte has to be compared too; 38 correct digits
  // are no match either.
  EXPECT_EQ(rmd160_equals_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", context.digest), 0);
  EXPECT_EQ(rmd160_equals_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0b", context.digest), 0);
  EXPECT_EQ(rmd160_equals_hex("", context.digest), 0);
}

TEST(MersenneTwister, MatchesTheReferenceGenerator) {
  mt_seed(5489);
  EXPECT_EQ(mt_next(), 3499211612u);
  EXPECT_EQ(mt_next(), 581869302u);
  EXPECT_EQ(mt_next(), 3890346734u);

  // Far past several twists, for other seeds too.
  for (uint32_t seed : {0u, 1u, 5489u, 123456789u, 0xFFFFFFFFu}) {
    std::mt19937 reference(seed);
    mt_seed(seed);
    // 5000 draws use up the 624-word state eight times (4992) and go into a ninth.
    for (int i = 0; i < 5000; i++) ASSERT_EQ(mt_next(), reference()) << "seed " << seed << " draw " << i;
  }
}

TEST(MersenneTwister, UnseededStateDrawsZeros) {
  mt_reset_for_tests();
  // 1000 draws are more than the 624 words of state, so the twist has to keep zeros zero.
  for (int i = 0; i < 1000; i++) ASSERT_EQ(mt_next(), 0u);
}

TEST(MersenneTwister, ReseedingRepeatsTheSequence) {
  mt_seed(42);
  // 700 values reach past the 624-word state, so reseeding has to restore the read position as
  // well as the words.
  uint32_t first[700];
  for (auto &v : first) v = mt_next();
  mt_seed(42);
  for (uint32_t v : first) ASSERT_EQ(mt_next(), v);
}
