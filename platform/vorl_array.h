// The growable array used throughout the program: a block that doubles when full.
#pragma once

struct GrowableArray {
  void *data;
  int capacity;
  int count;
  int element_size;
};

// Allocates the first block (plain malloc). 1, or 0 with the array emptied.
int vorl_array_create(GrowableArray *array, int element_size, int capacity);

// Appends one element copied from source, or zero-filled when source is null.
// Doubles the block when full; 0 with nothing changed when it cannot grow.
int vorl_array_push(GrowableArray *array, const void *source);

void vorl_array_free(GrowableArray *array);

template <typename T>
inline T *vorl_array_items(const GrowableArray *array) {
  return static_cast<T *>(array->data);
}
