#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs.h"
#include "core/fs_scanf.h"
#include "tests/common/temp_home.h"

using namespace std::string_literals;

namespace {

class FsScanf : public TempHome {
 protected:
  void TearDown() override {
    if (stream_) fs_close(stream_);
    TempHome::TearDown();
  }

  // A stream over a fresh loose file holding the bytes.
  FileStream *open_text(const std::string &bytes) {
    if (stream_) fs_close(stream_);
    write_file(root() + "/input.txt", bytes);
    stream_ = fs_open((root() + "/input.txt").c_str(), "r");
    EXPECT_NE(stream_, nullptr);
    return stream_;
  }

  // What the reader left unread.
  std::string rest() {
    std::string out;
    for (int c; (c = fs_getc(stream_)) >= 0;) out += (char)c;
    return out;
  }

  FileStream *stream_ = nullptr;
};

// A ".saf" archive: "<size> <name>" lines, "-", then the members back to back.
std::string archive(const std::vector<std::pair<std::string, std::string>> &members) {
  std::string header, body;
  for (auto &[name, bytes] : members) {
    header += std::to_string(bytes.size()) + " " + name + "\n";
    body += bytes;
  }
  return header + "-\n" + body;
}

struct IntCase {
  const char *input;
  const char *format;
  int result;
  std::vector<int> values;  // the first values stored, in order
  const char *rest;
};

const IntCase int_cases[] = {
    {"12 x", "%d %d", 1, {12}, "x"},
    {"12345", "%3d", 1, {123}, "45"},
    {"-12", "%2d", 1, {-1}, "2"},
    {"-5", "%1d", 0, {}, "5"},  // the width spent on the sign leaves no digit
    {"+7", "%d", 1, {7}, ""},
    {"12abc", "%d", 1, {12}, "abc"},
    {"zz", "%d", 0, {}, "zz"},
    {"x", "%d", 0, {}, "x"},
    {"-x", "%d", 0, {}, "x"},
    {"-", "%d", -1, {}, ""},
    {"", "%d", -1, {}, ""},
    {" \n\t ", "%d", -1, {}, ""},
    {"4294967297", "%d", 1, {1}, ""},  // wraps, no range check
    {"2147483648", "%d", 1, {INT_MIN}, ""},
    {"0x1F", "%i", 1, {31}, ""},
    {"0X1f", "%i", 1, {31}, ""},
    {"017", "%i", 1, {15}, ""},
    {"-0x10", "%i", 1, {-16}, ""},
    {"0", "%i", 1, {0}, ""},
    {"09", "%i", 1, {0}, "9"},  // octal: 9 is not below the base
    {"0xg", "%i", 0, {}, "g"},  // "0x" without a hex digit is no number
    {"0x", "%i", -1, {}, ""},
    {"0x1F", "%3i", 1, {1}, "F"},  // the width counts "0x"
    {"0x1F", "%2i", 0, {}, "1F"},
    {"1F", "%x", 1, {31}, ""},
    {"ff", "%X", 1, {255}, ""},
    {"0x1F", "%x", 1, {0}, "x1F"},  // no prefix taken by x
    {"777", "%o", 1, {511}, ""},
    {"78", "%o", 1, {7}, "8"},
    {"7 8", "%*d %d", 1, {8}, ""},
    {"7", "%*d", 0, {}, ""},
    {"%5", "%%%d", 1, {5}, ""},
    {"x5", "%%%d", -1, {}, "x5"},
    {"a1", "a%d", 1, {1}, ""},
    {"b1", "a%d", -1, {}, "b1"},
    {"1 2", "%d,%d", -1, {1}, " 2"},  // a literal mismatch is -1 even after a store
    {"1", "%d,", -1, {1}, ""},
    {"1", "%d %d", 1, {1}, ""},
    {"1 2 3", "%d %y %d", 1, {1}, "2 3"},  // unknown letter ends the call
    {"5 6", "%d%n %d", 2, {5, 1, 6}, ""},  // %n is stored but not counted
    {"  5", " %n%d", 1, {2, 5}, ""},
    {"  5", "%n", 0, {0}, "  5"},
    {"1 2 3", "%d%d%d", 3, {1, 2, 3}, ""},
    {"12", "%0d", 1, {12}, ""},  // a zero width is no width
};

TEST_F(FsScanf, IntegerConversions) {
  for (const IntCase &c : int_cases) {
    SCOPED_TRACE("input \""s + c.input + "\" format \"" + c.format + "\"");
    FileStream *s = open_text(c.input);
    int v[3] = {-99, -99, -99};
    EXPECT_EQ(fs_scanf(s, c.format, &v[0], &v[1], &v[2]), c.result);
    for (size_t i = 0; i < c.values.size(); i++) EXPECT_EQ(v[i], c.values[i]) << "value " << i;
    EXPECT_EQ(rest(), c.rest);
  }
}

struct TextCase {
  const char *input;
  const char *format;
  int result;
  std::string first, second;  // bytes expected at the start of each buffer
  const char *rest;
};

// Buffers start filled with '~'; an expected value shows its NUL explicitly,
// and the byte after it must still be '~'.
const TextCase text_cases[] = {
    {"  \"Big Hill\" x", " \"%[^\"]\"", 1, "Big Hill\0"s, "", " x"},
    {"  name\"", " \"%[^\"]\"", -1, "", "", "name\""},
    {"#comment here\nnext", " %1[#]%*[^\n]", 1, "#\0"s, "", "\nnext"},
    {"abc def", "%s%s", 2, "abc\0"s, "def\0"s, ""},
    {"abcdef", "%3s", 1, "abc\0"s, "", "def"},
    {"", "%s", -1, "", "", ""},
    {"ab", "%*s", 0, "", "", ""},
    {"1 ab", "%*d %s", 1, "ab\0"s, "", ""},
    {"]]a-", "%[]a]", 1, "]]a\0"s, "", "-"},
    {"cat]", "%[^]]", 1, "cat\0"s, "", "]"},
    {"a-b", "%[-a]", 1, "a-\0"s, "", "b"},
    {"a-b", "%[a-]", 1, "a-\0"s, "", "b"},
    {"b-d", "%[a-c]", 1, "b\0"s, "", "-d"},
    {"ce-d", "%[a-c-e]", 1, "ce-\0"s, "", "d"},  // a "-" after a range is a member
    {"xyz", "%[a-c]", 0, "", "", "xyz"},
    {"", "%[a-c]", -1, "", "", ""},
    {"abcd", "%2[a-z]", 1, "ab\0"s, "", "cd"},
    {"ab", "%s%[a-z]", 1, "ab\0"s, "", ""},
    {"ab", "%*s%[a-z]", -1, "", "", ""},  // end of input before anything stored
    {"ab 1", "%s%[a-z]", 1, "ab\0"s, "", " 1"},
    {"hello", "%3c", 1, "hel"s, "", "lo"},  // no NUL after %c
    {"  x", "%c", 1, " "s, "", " x"},       // %c takes white space
    {"ab", "%3c", -1, "ab"s, "", ""},       // what arrived is there, but not counted
    {"a", "%*c%c", -1, "", "", ""},
    {"a b", "%c%*c%c", 2, "a"s, "b"s, ""},
    {"x y", "%s %c", 2, "x\0"s, "y"s, ""},
};

TEST_F(FsScanf, TextConversions) {
  for (const TextCase &c : text_cases) {
    SCOPED_TRACE("input \""s + c.input + "\" format \"" + c.format + "\"");
    FileStream *s = open_text(c.input);
    char a[16], b[16];
    memset(a, '~', sizeof a);
    memset(b, '~', sizeof b);
    EXPECT_EQ(fs_scanf(s, c.format, a, b), c.result);
    EXPECT_EQ(std::string(a, c.first.size()), c.first);
    EXPECT_EQ(a[c.first.size()], '~');
    EXPECT_EQ(std::string(b, c.second.size()), c.second);
    EXPECT_EQ(b[c.second.size()], '~');
    EXPECT_EQ(rest(), c.rest);
  }
}

struct FloatCase {
  const char *input;
  const char *format;
  int result;
  double value;  // exactly representable in float
  const char *rest;
};

const FloatCase float_cases[] = {
    {"1.5e3", "%f", 1, 1500.0, ""}, {"-0.25", "%f", 1, -0.25, ""},   {"7.", "%f", 1, 7.0, ""},
    {".5", "%f", 1, 0.5, ""},       {"+2E-1x", "%f", 1, 0.2f, "x"},  {"25e-2", "%f", 1, 0.25, ""},
    {"1.2.3", "%f", 1, 1.2f, ".3"},  // a second point ends the number
    {"1e", "%f", 1, 1.0, ""},       {"1ex", "%f", 1, 1.0, "x"},      {"1e+", "%f", 1, 1.0, ""},
    {"1.25", "%3f", 1, 1.2f, "5"},  {"-12", "%2f", 1, -1.0, "2"},    {"-1e2", "%3f", 1, -1.0, "2"},
    {"1e2", "%2f", 1, 1.0, "2"},    {"0e5000", "%f", 1, 0.0, ""},    {"inf", "%f", 0, 0.0, "inf"},
    {"nan", "%f", 0, 0.0, "nan"},   {"x", "%f", 0, 0.0, "x"},        {"-x", "%f", 0, 0.0, "x"},
    {".", "%f", -1, 0.0, ""},       {"-", "%f", -1, 0.0, ""},        {"", "%f", -1, 0.0, ""},
    {".e5", "%f", 0, 0.0, "e5"},    {"3 4.5", "%*f %f", 1, 4.5, ""},
};

TEST_F(FsScanf, FloatConversion) {
  for (const FloatCase &c : float_cases) {
    SCOPED_TRACE("input \""s + c.input + "\" format \"" + c.format + "\"");
    FileStream *s = open_text(c.input);
    float v = -99.0f;
    EXPECT_EQ(fs_scanf(s, c.format, &v), c.result);
    if (c.result == 1) {
      EXPECT_EQ(v, (float)c.value);
    }
    EXPECT_EQ(rest(), c.rest);
  }
}

// The digits are gathered in 80-bit arithmetic and scaled once by a power
// built from 1e1, 1e2, 1e4, ... so these values are exact or nearly so.
TEST_F(FsScanf, FloatsGatherInExtendedPrecision) {
  long double v = 0;
  ASSERT_EQ(fs_scanf(open_text("123456789012345678"), "%Lf", &v), 1);
  EXPECT_EQ(v, 123456789012345678.0L);  // needs more than double's 53 bits

  ASSERT_EQ(fs_scanf(open_text("2.5e-3"), "%Lf", &v), 1);
  EXPECT_EQ(v, 25.0L / 1e4L);

  ASSERT_EQ(fs_scanf(open_text("1e4000"), "%Lf", &v), 1);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR((double)(v / 1e4000L), 1.0, 1e-15);

  ASSERT_EQ(fs_scanf(open_text("1e-4000"), "%Lf", &v), 1);
  EXPECT_NEAR((double)(v * 1e4000L), 1.0, 1e-15);

  ASSERT_EQ(fs_scanf(open_text("1e-9000"), "%Lf", &v), 1);
  EXPECT_EQ(v, 0.0L);

  // A mantissa of many digits with an exponent of many digits still ends;
  // the infinite mantissa makes it no number at all.
  std::string longest = "1" + std::string(5000, '0') + "e-" + std::string(3000, '9');
  v = 7;
  ASSERT_EQ(fs_scanf(open_text(longest), "%Lf", &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(rest(), "");
}

// Numbers from outside files reach the physics and array indexes, so one
// that does not fit its stored type is refused like letters, never stored as
// an infinity or a NaN.
TEST_F(FsScanf, NumbersBeyondTheStoredTypeDoNotMatch) {
  struct Case {
    const char *input;
    const char *format;
    int result;
  };
  const std::string many_digits = "9" + std::string(5000, '9');
  const std::string many_digits_scaled = many_digits + "e-6000";
  const Case cases[] = {
      {"3.4e38", "%f", 1},
      {"1e39", "%f", 0},
      {"-1e39", "%f", 0},
      {"1e39", "%lf", 1},
      {"1e309", "%lf", 0},
      {"1e9000", "%Lf", 0},
      {"-1e9000", "%Lf", 0},
      {"1e-9000", "%f", 1},
      {"0e9000", "%f", 1},
      {many_digits.c_str(), "%f", 0},
      {many_digits_scaled.c_str(), "%Lf", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("input \""s + c.input + "\" format \"" + c.format + "\"");
    long double ld = 5;
    double d = 5;
    float f = 5;
    void *target = c.format[1] == 'L' ? (void *)&ld : c.format[1] == 'l' ? (void *)&d : (void *)&f;
    EXPECT_EQ(fs_scanf(open_text(c.input), c.format, target), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(ld == 5 && d == 5 && f == 5) << "nothing stored";
    }
  }
}

// Lines already read are scanned by the same reader, with the same refusal
// of numbers that are not finite; the end of the text is the end of input.
TEST(FsSscanf, ReadsTextLikeAStream) {
  float a = 0, b = 0, c = 0;
  int used = 0;
  EXPECT_EQ(fs_sscanf(" [ 1.5 -2 ] 3e2 rest", " [ %f %f ] %f %n", &a, &b, &c, &used), 3);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, -2.0f);
  EXPECT_EQ(c, 300.0f);
  EXPECT_EQ(used, 16);
  a = b = 7;
  EXPECT_EQ(fs_sscanf("0.5 1e39 2", "%f %f %f", &a, &b, &c), 1) << "the reading stops at the number beyond a float";
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(b, 7.0f);
  EXPECT_EQ(fs_sscanf("inf", "%f", &a), 0) << "no inf or nan forms";
  EXPECT_EQ(fs_sscanf("", "%f", &a), -1);
  EXPECT_EQ(fs_sscanf("x", "[", &a), -1);
  char word[8];
  EXPECT_EQ(fs_sscanf("  dirt.png  ", "%7s", word), 1);
  EXPECT_STREQ(word, "dirt.pn");
}

TEST_F(FsScanf, SizesSelectTheStoredType) {
  short h = 0;
  ASSERT_EQ(fs_scanf(open_text("70000"), "%hd", &h), 1);
  EXPECT_EQ(h, (short)4464);

  long l = 0;
  ASSERT_EQ(fs_scanf(open_text("-5000000000"), "%ld", &l), 1);
  EXPECT_EQ(l, -5000000000L);

  long long ll = 0;
  ASSERT_EQ(fs_scanf(open_text("0x7fffffffffff"), "%lli", &ll), 1);
  EXPECT_EQ(ll, 0x7fffffffffffLL);

  short hn = 0;
  ASSERT_EQ(fs_scanf(open_text("abc"), "%*s%hn", &hn), 0);
  EXPECT_EQ(hn, 3);

  double d = 0;
  ASSERT_EQ(fs_scanf(open_text("0.1"), "%lf", &d), 1);
  EXPECT_EQ(d, (double)(1.0L / 1e1L));

  for (const char *format : {"%Lf", "%qf", "%llf"}) {
    SCOPED_TRACE(format);
    long double ld = 0;
    ASSERT_EQ(fs_scanf(open_text("0.1"), format, &ld), 1);
    EXPECT_EQ(ld, 1.0L / 1e1L);
  }

  // The default float is narrowed once from the extended value.
  float f = 0;
  ASSERT_EQ(fs_scanf(open_text("16777217"), "%f", &f), 1);
  EXPECT_EQ(f, 16777216.0f);
}

TEST_F(FsScanf, ReadIntAndComments) {
  EXPECT_EQ(fs_read_int(open_text("abc")), INT_MIN);
  EXPECT_EQ(rest(), "abc");
  EXPECT_EQ(fs_read_int(open_text("  -42 7")), -42);
  EXPECT_EQ(rest(), " 7");
  EXPECT_EQ(fs_read_int(open_text("")), INT_MIN);

  fs_skip_comments(open_text("  # one\n\t#two\n\n#\n# three  \n  7 # not a comment"));
  EXPECT_EQ(rest(), "7 # not a comment");
  fs_skip_comments(open_text("x\n#"));
  EXPECT_EQ(rest(), "x\n#");
  fs_skip_comments(open_text("\n# no line feed at the end"));
  EXPECT_EQ(rest(), "");
}

// The reader goes through the stream, so it stops where an archive member
// ends, compressed or not, and reads gzip data across the decoder's buffers.
TEST_F(FsScanf, StopsAtTheEndOfAStream) {
  write_file(data_dir() + "pack.saf",
             archive({{"a.txt", "12"}, {"b.txt", "34 more"}, {"c.txt.gz", gzip_bytes("5 6 ab")}, {"d.txt", "cd 89"}}));

  FileStream *s = fs_open("@a.txt", "r");
  ASSERT_NE(s, nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(fs_scanf(s, "%d %d", &a, &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(fs_getc(s), -1);
  fs_close(s);

  s = fs_open("@c.txt", "r");
  ASSERT_NE(s, nullptr);
  char word[16];
  EXPECT_EQ(fs_scanf(s, "%d %d %s", &a, &b, word), 3);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_STREQ(word, "ab");
  EXPECT_EQ(fs_scanf(s, "%s", word), -1);
  EXPECT_EQ(fs_getc(s), -1);
  fs_close(s);
}

TEST_F(FsScanf, ReadsManyNumbersFromAGzipFile) {
  std::string text;
  long long expected = 0;
  for (int i = 0; i < 3000; i++) {
    int v = i * 7919 % 100003 - 50000;
    text += std::to_string(v) + (i % 10 == 9 ? "\n" : " ");
    expected += v;
  }
  write_file(root() + "/numbers.txt.gz", gzip_bytes(text, "numbers.txt"));
  FileStream *s = fs_open((root() + "/numbers.txt").c_str(), "r");
  ASSERT_NE(s, nullptr);
  long long sum = 0;
  int count = 0;
  for (int v; fs_scanf(s, "%d", &v) == 1; count++) sum += v;
  EXPECT_EQ(count, 3000);
  EXPECT_EQ(sum, expected);
  EXPECT_EQ(fs_getc(s), -1);
  fs_close(s);
}

}  // namespace
