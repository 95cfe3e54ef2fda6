// The formatted reader. It looks at one character at a time through the
// stream's single pushback (fs_peekc) and takes it with fs_getc only when it
// is used, so a failed conversion leaves the offending character unread and
// an archive member is never read beyond its end.
#include "core/fs_scanf.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>

#include "core/fs.h"

// Without a width a conversion may take this many characters.
static const int SCAN_DEFAULT_WIDTH = 1000000;

// Powers 10^(2^i); with 1e4096 applied once per 4096 of magnitude they build
// any decimal scale in 80-bit arithmetic.
static const long double scan_powers[] = {1e1L,   1e2L,   1e4L,   1e8L,    1e16L,   1e32L,  1e64L,
                                          1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
static const int SCAN_POWER_COUNT = (int)(sizeof(scan_powers) / sizeof(scan_powers[0]));

// Past this the scale is already beyond the range of long double both ways;
// the cap keeps a run of a million exponent digits from overflowing.
static const long SCAN_EXPONENT_CAP = 1000000;

enum ScanSize { SCAN_SIZE_INT, SCAN_SIZE_SHORT, SCAN_SIZE_LONG, SCAN_SIZE_LONG_LONG };

// A stream, or a text in memory when the stream is null.
struct ScanInput {
  FileStream *stream;
  const char *text;
  int consumed;  // characters taken since the call began, for "%n"
};

static int scan_peek(ScanInput *in) {
  if (!in->stream) return *in->text ? (unsigned char)*in->text : -1;
  return fs_peekc(in->stream);
}

static int scan_take(ScanInput *in) {
  int c = in->stream ? fs_getc(in->stream) : (*in->text ? (unsigned char)*in->text++ : -1);
  if (c >= 0) in->consumed++;
  return c;
}

static int scan_is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

static void scan_skip_space(ScanInput *in) {
  while (scan_is_space(scan_peek(in))) scan_take(in);
}

// Letters count as digits above 9 in every base; the caller compares the
// value with the base.
static int scan_digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The integer conversions d, i, o, x. Returns 1 with *value set, 0 when the
// input holds no number here, -1 when the input ended where a character was
// needed. The value wraps: it is gathered modulo 2^64 and cut down to the
// stored type later.
static int scan_integer(ScanInput *in, int letter, int width, uint64_t *value) {
  int left = width;
  int negative = 0;
  int c = scan_peek(in);
  if (c < 0) return -1;
  if (c == '+' || c == '-') {
    negative = c == '-';
    scan_take(in);
    left--;
  }

  int base = letter == 'o' ? 8 : letter == 'x' || letter == 'X' ? 16 : 10;
  int digits = 0;
  uint64_t v = 0;
  if (letter == 'i') {
    if (left <= 0) return 0;
    c = scan_peek(in);
    if (c < 0) return -1;
    if (c == '0') {
      scan_take(in);
      left--;
      base = 8;
      digits = 1;
      c = left > 0 ? scan_peek(in) : 0;
      if (c == 'x' || c == 'X') {
        scan_take(in);
        left--;
        base = 16;
        digits = 0;  // "0x" alone is not a number
      }
    }
  }

  while (left > 0) {
    c = scan_peek(in);
    if (c < 0) {
      if (digits == 0) return -1;
      break;
    }
    int d = scan_digit_value(c);
    if (d >= base) break;
    scan_take(in);
    left--;
    v = v * (uint64_t)base + (uint64_t)d;
    digits++;
  }
  if (digits == 0) return 0;
  *value = negative ? (uint64_t)0 - v : v;
  return 1;
}

// 10^magnitude from the binary digits of the magnitude, smallest factor first.
static long double scan_power_of_ten(long magnitude) {
  long double power = 1.0L;
  for (int i = 0; i < SCAN_POWER_COUNT - 1; i++) {
    if (magnitude & (1L << i)) power *= scan_powers[i];
  }
  for (long n = magnitude >> (SCAN_POWER_COUNT - 1); n > 0; n--) power *= scan_powers[SCAN_POWER_COUNT - 1];
  return power;
}

// 1 when the value is finite in the stored type: 0 float, 1 double, 2 long
// double.
static int scan_fits(long double value, int type) {
  if (!std::isfinite(value)) return 0;
  long double magnitude = value < 0 ? -value : value;
  if (type == 0) return magnitude <= (long double)FLT_MAX;
  if (type == 1) return magnitude <= (long double)DBL_MAX;
  return 1;
}

// The f conversion, same results as scan_integer. The digits are gathered into
// an 80-bit value and scaled once by the decimal exponent.
static int scan_float(ScanInput *in, int width, long double *value) {
  int left = width;
  int negative = 0;
  int c = scan_peek(in);
  if (c < 0) return -1;
  if (c == '+' || c == '-') {
    negative = c == '-';
    scan_take(in);
    left--;
  }

  long double gathered = 0.0L;
  int digits = 0;
  int seen_point = 0;
  long after_point = 0;
  while (left > 0) {
    c = scan_peek(in);
    if (c >= '0' && c <= '9') {
      gathered = gathered * 10.0L + (long double)(c - '0');
      digits++;
      if (seen_point) after_point++;
    } else if (c == '.' && !seen_point) {
      seen_point = 1;
    } else {
      break;
    }
    scan_take(in);
    left--;
  }
  if (digits == 0) return left > 0 && c < 0 ? -1 : 0;

  long exponent = 0;
  if (left > 0 && ((c = scan_peek(in)) == 'e' || c == 'E')) {
    scan_take(in);
    left--;
    int exponent_negative = 0;
    if (left > 0 && ((c = scan_peek(in)) == '+' || c == '-')) {
      exponent_negative = c == '-';
      scan_take(in);
      left--;
    }
    while (left > 0 && (c = scan_peek(in)) >= '0' && c <= '9') {
      scan_take(in);
      left--;
      if (exponent < SCAN_EXPONENT_CAP) exponent = exponent * 10 + (c - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  exponent -= after_point;

  // A zero mantissa stays zero: scaling it by an overflowed power would make
  // "0e5000" not a number.
  long double result = gathered;
  if (gathered != 0.0L && exponent > 0) result = gathered * scan_power_of_ten(exponent);
  if (gathered != 0.0L && exponent < 0) result = gathered / scan_power_of_ten(-exponent);
  *value = negative ? -result : result;
  return 1;
}

// Parses the set after "[" into member[256]; returns the format just after
// the closing "]", or nullptr when the set is never closed.
static const unsigned char *scan_parse_set(const unsigned char *f, unsigned char member[256]) {
  int negate = 0;
  if (*f == '^') {
    negate = 1;
    f++;
  }
  for (int i = 0; i < 256; i++) member[i] = 0;
  int previous = -1;  // the member a following "-" would start a range from
  if (*f == ']') {
    member[']'] = 1;
    previous = ']';
    f++;
  }
  while (*f != ']') {
    if (*f == 0) return nullptr;
    if (*f == '-' && previous >= 0 && f[1] != ']' && f[1] != 0) {
      int low = previous, high = f[1];
      if (low > high) {
        int t = low;
        low = high;
        high = t;
      }
      for (int i = low; i <= high; i++) member[i] = 1;
      previous = -1;  // "a-c-e" takes the second "-" as a member
      f += 2;
      continue;
    }
    member[*f] = 1;
    previous = *f;
    f++;
  }
  if (negate) {
    for (int i = 0; i < 256; i++) member[i] = !member[i];
  }
  return f + 1;
}

static void scan_store_integer(va_list *args, ScanSize size, uint64_t value) {
  switch (size) {
    case SCAN_SIZE_SHORT: *va_arg(*args, short *) = (short)(uint16_t)value; break;
    case SCAN_SIZE_LONG: *va_arg(*args, long *) = (long)value; break;
    case SCAN_SIZE_LONG_LONG: *va_arg(*args, long long *) = (long long)value; break;
    default: *va_arg(*args, int *) = (int)(uint32_t)value; break;
  }
}

// The whole reader. in->consumed tells the caller how far it got even when
// the result is -1 (fs_skip_comments needs that).
static int scan_stream(ScanInput *in, const char *format, va_list *args) {
  const unsigned char *f = (const unsigned char *)format;
  int stored = 0;
  int at_end_result;  // what an end of input in a conversion returns

  while (*f) {
    if (scan_is_space(*f)) {
      scan_skip_space(in);
      f++;
      continue;
    }
    if (*f != '%') {
      if (scan_peek(in) != *f) return -1;
      scan_take(in);
      f++;
      continue;
    }

    f++;
    int suppress = 0;
    if (*f == '*') {
      suppress = 1;
      f++;
    }
    int width = 0;
    while (*f >= '0' && *f <= '9') {
      if (width < SCAN_DEFAULT_WIDTH) width = width * 10 + (*f - '0');
      f++;
    }
    int has_width = width > 0;
    if (!has_width) width = SCAN_DEFAULT_WIDTH;

    ScanSize size = SCAN_SIZE_INT;
    int long_double = 0;
    if (*f == 'h') {
      size = SCAN_SIZE_SHORT;
      f++;
    } else if (*f == 'l') {
      size = SCAN_SIZE_LONG;
      f++;
      if (*f == 'l') {
        size = SCAN_SIZE_LONG_LONG;
        long_double = 1;
        f++;
      }
    } else if (*f == 'L' || *f == 'q') {
      size = SCAN_SIZE_LONG_LONG;
      long_double = 1;
      f++;
    }

    int letter = *f;
    if (letter == 0) return stored;
    f++;
    at_end_result = stored > 0 ? stored : -1;

    switch (letter) {
      case '%':
        if (scan_peek(in) != '%') return -1;
        scan_take(in);
        break;

      case 'd':
      case 'i':
      case 'o':
      case 'x':
      case 'X': {
        scan_skip_space(in);
        uint64_t value = 0;
        int r = scan_integer(in, letter, width, &value);
        if (r < 0) return at_end_result;
        if (r == 0) return stored;
        if (!suppress) {
          scan_store_integer(args, size, value);
          stored++;
        }
        break;
      }

      case 'f': {
        scan_skip_space(in);
        long double value = 0.0L;
        int r = scan_float(in, width, &value);
        if (r < 0) return at_end_result;
        if (r == 0) return stored;
        // Outside files feed the physics and array indexes: a number too
        // large for the type it is stored in does not match, like letters.
        if (!scan_fits(value, long_double ? 2 : size == SCAN_SIZE_LONG ? 1 : 0)) return stored;
        if (!suppress) {
          if (long_double) {
            *va_arg(*args, long double *) = value;
          } else if (size == SCAN_SIZE_LONG) {
            *va_arg(*args, double *) = (double)value;
          } else {
            *va_arg(*args, float *) = (float)value;
          }
          stored++;
        }
        break;
      }

      case 's': {
        scan_skip_space(in);
        if (scan_peek(in) < 0) return at_end_result;
        char *out = suppress ? nullptr : va_arg(*args, char *);
        int n = 0;
        int c;
        while (n < width && (c = scan_peek(in)) >= 0 && !scan_is_space(c)) {
          scan_take(in);
          if (out) out[n] = (char)c;
          n++;
        }
        if (out) {
          out[n] = 0;
          stored++;
        }
        break;
      }

      case 'c': {
        if (!has_width) width = 1;
        char *out = suppress ? nullptr : va_arg(*args, char *);
        for (int n = 0; n < width; n++) {
          int c = scan_take(in);
          if (c < 0) return at_end_result;
          if (out) out[n] = (char)c;
        }
        if (out) stored++;
        break;
      }

      case '[': {
        unsigned char member[256];
        f = scan_parse_set(f, member);
        if (!f) return stored;
        char *out = suppress ? nullptr : va_arg(*args, char *);
        int n = 0;
        int c = 0;
        while (n < width && (c = scan_peek(in)) >= 0 && member[c]) {
          scan_take(in);
          if (out) out[n] = (char)c;
          n++;
        }
        if (n == 0) return c < 0 ? at_end_result : stored;
        if (out) {
          out[n] = 0;
          stored++;
        }
        break;
      }

      case 'n':
        if (!suppress) scan_store_integer(args, size, (uint64_t)(int64_t)in->consumed);
        break;

      default: return stored;
    }
  }
  return stored;
}

int fs_scanf(FileStream *stream, const char *format, ...) {
  ScanInput in = {stream, nullptr, 0};
  va_list args;
  va_start(args, format);
  int result = scan_stream(&in, format, &args);
  va_end(args);
  return result;
}

int fs_sscanf(const char *text, const char *format, ...) {
  ScanInput in = {nullptr, text, 0};
  va_list args;
  va_start(args, format);
  int result = scan_stream(&in, format, &args);
  va_end(args);
  return result;
}

int fs_read_int(FileStream *stream) {
  int value = 0;
  return fs_scanf(stream, "%d", &value) == 1 ? value : INT_MIN;
}

// The same directive as the text formats' own comment skipping; the call's
// result says nothing useful (an empty "#" line stores nothing), so whether it
// took any character decides whether to go on.
static int scan_skip_one_comment(FileStream *stream, ...) {
  ScanInput in = {stream, nullptr, 0};
  va_list args;
  va_start(args, stream);
  scan_stream(&in, " #%*[^\n]%n", &args);
  va_end(args);
  return in.consumed;
}

void fs_skip_comments(FileStream *stream) {
  int ignored = 0;
  while (scan_skip_one_comment(stream, &ignored) > 0) {
  }
}
