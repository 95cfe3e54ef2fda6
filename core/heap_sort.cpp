#include "core/heap_sort.h"

namespace {

void swap_bytes(unsigned char *a, unsigned char *b, size_t size) {
  for (size_t i = 0; i < size; i++) {
    unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

void sift_down(unsigned char *base, int a, int n, size_t size, int (*compare)(const void *, const void *)) {
  for (;;) {
    int child = 2 * a + 1;
    if (child >= n) return;
    if (child + 1 < n && compare(base + (size_t)(child + 1) * size, base + (size_t)child * size) > 0) child++;
    if (compare(base + (size_t)child * size, base + (size_t)a * size) <= 0) return;
    swap_bytes(base + (size_t)child * size, base + (size_t)a * size, size);
    a = child;
  }
}

}  // namespace

void heap_sort(void *base, int count, size_t element_size, int (*compare)(const void *, const void *)) {
  unsigned char *bytes = static_cast<unsigned char *>(base);
  for (int parent = count / 2 - 1; parent >= 0; parent--) sift_down(bytes, parent, count, element_size, compare);
  for (int n = count; n > 0;) {
    n--;
    swap_bytes(bytes, bytes + (size_t)n * element_size, element_size);
    sift_down(bytes, 0, n, element_size, compare);
  }
}
