// In-place heap sort of count elements of the given size, ascending by
// compare; not stable.
#pragma once

#include <cstddef>
#include <utility>

// The one order of comparisons and exchanges of every heap sort here, on
// element indices: greater(i, j) is above 0 when element i sorts after
// element j, exchange(i, j) swaps them.
template <typename Greater, typename Exchange>
void heap_sort_indices(int count, Greater greater, Exchange exchange) {
  auto sift_down = [&](int a, int n) {
    for (;;) {
      int child = 2 * a + 1;
      if (child >= n) return;
      if (child + 1 < n && greater(child + 1, child) > 0) child++;
      if (greater(child, a) <= 0) return;
      exchange(child, a);
      a = child;
    }
  };
  for (int parent = count / 2 - 1; parent >= 0; parent--) sift_down(parent, count);
  for (int n = count; n > 0;) {
    n--;
    exchange(0, n);
    sift_down(0, n);
  }
}

void heap_sort(void *base, int count, size_t element_size, int (*compare)(const void *, const void *));

// The same sort of an array of T, with a comparison the compiler can see
// through: the same comparisons and exchanges, so the same order, ties and
// all, as heap_sort with the same comparison.
template <typename T, typename Compare>
void heap_sort_of(T *items, int count, Compare compare) {
  heap_sort_indices(
      count, [&](int i, int j) { return compare(items[i], items[j]); },
      [&](int i, int j) { std::swap(items[i], items[j]); });
}
