// In-place heap sort of count elements of the given size, ascending by
// compare; not stable.
#pragma once

#include <cstddef>

void heap_sort(void *base, int count, size_t element_size, int (*compare)(const void *, const void *));
