/*
 * Keeps the copies in an array created on first use and compares stored texts before adding
 * another.
 */
#include "core/string_pool.h"

#include <cstring>

#include "core/alloc.h"
#include "platform/vorl_array.h"

namespace {

GrowableArray string_pool;
bool pool_created = false;

}  // namespace

const char *string_intern(const char *text) {
  if (!pool_created) {
    if (!vorl_array_create(&string_pool, (int)sizeof(char *), 16)) fatal_out_of_memory();
    pool_created = true;
  }
  char **pooled = vorl_array_items<char *>(&string_pool);
  for (int i = 0; i < string_pool.count; i++) {
    if (strcmp(pooled[i], text) == 0) return pooled[i];
  }
  char *copy = xstrdup(text);
  // The array holds pointers, so growing it leaves earlier results valid.
  vorl_array_push(&string_pool, &copy);
  return copy;
}
