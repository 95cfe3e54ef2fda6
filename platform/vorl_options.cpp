/*
 * Looks options up by name in the VORL_OPTIONS text, fetched at the first query and kept in
 * options_text. Both queries search it for the bracketed name and parse what follows, returning
 * the caller's default when the item is absent or its value unrecognized.
 */
#include "platform/vorl_options.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vorl_log.h"

namespace {

const char *options_text = nullptr;

// Returns the text just after "[name:", or nullptr when the item is absent.
const char *find_value(const char *name) {
  if (!options_text) {
    const char *env = getenv("VORL_OPTIONS");
    options_text = env ? env : "";
  }
  char key[64];
  // The name is cut at 60 characters, so the key with its terminator fits in 63 bytes. The first
  // matching item wins.
  snprintf(key, sizeof key, "[%.60s:", name);
  const char *at = strstr(options_text, key);
  return at ? at + strlen(key) : nullptr;
}

}  // namespace

int vorl_option_bool(const char *name, int default_value) {
  const char *value = find_value(name);
  if (!value) return default_value;
  if (strncmp(value, "yes]", 4) == 0 || strncmp(value, "on]", 3) == 0) return 1;
  if (strncmp(value, "no]", 3) == 0 || strncmp(value, "off]", 4) == 0) return 0;
  vorl_log("unrecognized setting for %s\n", name);
  return default_value;
}

int vorl_option_int(const char *name, int default_value) {
  const char *value = find_value(name);
  if (!value) return default_value;
  while (*value == ' ' || *value == '\t') value++;
  bool negative = false;
  if (*value == '+' || *value == '-') negative = *value++ == '-';
  if (*value < '0' || *value > '9') {
    vorl_log("unrecognized setting for %s\n", name);
    return default_value;
  }
  long long result = 0;
  for (; *value >= '0' && *value <= '9'; value++) {
    // Digits past INT_MAX are skipped, which keeps result from overflowing; 9999999999 ends as
    // INT_MAX, or -INT_MAX after a minus sign.
    if (result < INT_MAX) result = result * 10 + (*value - '0');
  }
  if (result > INT_MAX) result = INT_MAX;
  return (int)(negative ? -result : result);
}

void vorl_options_reset_for_tests(void) { options_text = nullptr; }
