/*
 * Builds a new string from a text's kept front and another ending.
 */
#include "core/string_suffix.h"

#include <cstring>

#include "core/alloc.h"

char *string_replace_suffix(const char *text, const char *suffix, const char *new_suffix) {
  size_t length = strlen(text), suffix_length = strlen(suffix);
  // The length test comes first so the pointer cannot start before the text.
  if (suffix_length > length || strcmp(text + length - suffix_length, suffix) != 0) return nullptr;
  size_t keep = length - suffix_length, added = strlen(new_suffix);
  char *result = (char *)xmalloc(keep + added + 1);
  memcpy(result, text, keep);
  memcpy(result + keep, new_suffix, added + 1);
  return result;
}
