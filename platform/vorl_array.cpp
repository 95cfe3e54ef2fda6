/*
 * Stores equal-sized elements as raw bytes in one block, with the element at index i starting at i
 * * element_size. Creation sets the first capacity, which pushes double as needed; after a free
 * the capacity is 0, so pushes fail until the array is created again.
 */
#include "platform/vorl_array.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

int vorl_array_create(GrowableArray *array, int element_size, int capacity) {
  // A block the array already holds is not freed here.
  array->count = 0;
  array->element_size = element_size;
  array->data = nullptr;
  array->capacity = 0;
  if (element_size <= 0 || capacity <= 0) return 0;
  array->data = malloc((size_t)element_size * (size_t)capacity);
  if (!array->data) return 0;
  array->capacity = capacity;
  return 1;
}

int vorl_array_push(GrowableArray *array, const void *source) {
  if (array->count >= array->capacity) {
    // An array that never had a block stays empty instead of asking realloc
    // for zero bytes.
    if (array->capacity <= 0 || array->count > INT32_MAX / 2) return 0;
    size_t bytes = 2 * (size_t)array->count * (size_t)array->element_size;
    // Growth may move the block, so item pointers taken earlier become stale. Four 8-byte elements
    // in a full array ask for 64 bytes, giving capacity 8.
    void *grown = realloc(array->data, bytes);
    if (!grown) return 0;
    array->data = grown;
    array->capacity = 2 * array->count;
  }
  char *slot = static_cast<char *>(array->data) + (size_t)array->count * (size_t)array->element_size;
  if (source) {
    memcpy(slot, source, (size_t)array->element_size);
  } else {
    memset(slot, 0, (size_t)array->element_size);
  }
  array->count++;
  return 1;
}

void vorl_array_free(GrowableArray *array) {
  free(array->data);
  array->data = nullptr;
  array->capacity = 0;
  array->count = 0;
}
