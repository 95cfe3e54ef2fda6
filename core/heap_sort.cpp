/*
 * Adapts untyped arrays to the shared index sort, turning each index into a byte address.
 */
#include "core/heap_sort.h"

namespace {

void swap_bytes(unsigned char *a, unsigned char *b, size_t size) {
  // The sort's last exchange swaps element 0 with itself, which this loop leaves unchanged.
  for (size_t i = 0; i < size; i++) {
    unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace

void heap_sort(void *base, int count, size_t element_size, int (*compare)(const void *, const void *)) {
  unsigned char *bytes = static_cast<unsigned char *>(base);
  auto at = [&](int i) { return bytes + (size_t)i * element_size; };
  heap_sort_indices(
      count, [&](int i, int j) { return compare(at(i), at(j)); },
      [&](int i, int j) { swap_bytes(at(i), at(j), element_size); });
}
