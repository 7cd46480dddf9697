// Comparison sort of 32-bit weights: introsort whose partition has no
// data-dependent branch, so random weights cost no mispredictions. Still
// m log m comparisons, with heapsort past the depth limit; sorts in place.
// Pinned against std::sort by tests/threshold/fast_paths_test.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace hop::solvers::threshold {

namespace detail {

inline void insertion_sort(std::int32_t* first, std::int32_t* last) {
  for (std::int32_t* i = first + 1; i < last; ++i) {
    const std::int32_t x = *i;
    std::int32_t* j = i;
    for (; j > first && x < j[-1]; --j) *j = j[-1];
    *j = x;
  }
}

// Moves the median of three samples to *first.
inline void median_to_front(std::int32_t* first, std::int32_t* last) {
  std::int32_t* mid = first + (last - first) / 2;
  std::int32_t* a = first + 1;
  std::int32_t* c = last - 1;
  if (*mid < *a) std::swap(*mid, *a);
  if (*c < *mid) std::swap(*c, *mid);
  if (*mid < *a) std::swap(*mid, *a);
  std::swap(*first, *mid);
}

// Lomuto partition around the pivot *first, without branches on the data:
// every element is swapped into place and the boundary advances by the
// comparison's result. With `equal_left` the elements equal to the pivot go
// left too. Returns the pivot's final place.
template <bool equal_left>
std::int32_t* partition(std::int32_t* first, std::int32_t* last) {
  const std::int32_t pivot = *first;
  std::int32_t* lt = first + 1;
  for (std::int32_t* p = first + 1; p < last; ++p) {
    const std::int32_t x = *p;
    const bool left = equal_left ? !(pivot < x) : x < pivot;
    *p = *lt;
    *lt = x;
    lt += left;
  }
  std::swap(*first, lt[-1]);
  return lt - 1;
}

// Sorts [first, last). `lower` (when `bounded`) is an element just before
// the range, no larger than any in it: a pivot equal to it means the range
// holds many copies, which one pass sets aside.
inline void introsort(std::int32_t* first, std::int32_t* last, int depth, bool bounded, std::int32_t lower) {
  constexpr std::ptrdiff_t kSmall = 24;
  while (last - first > kSmall) {
    if (depth-- == 0) {
      std::make_heap(first, last);
      std::sort_heap(first, last);
      return;
    }
    median_to_front(first, last);
    if (bounded && !(lower < *first)) {
      // Everything equal to the pivot (the least value here) goes left and
      // is done.
      first = partition<true>(first, last) + 1;
      continue;
    }
    std::int32_t* const cut = partition<false>(first, last);
    // The smaller side recursively, the larger in this loop: stack depth
    // stays logarithmic.
    if (cut - first < last - cut) {
      introsort(first, cut, depth, bounded, lower);
      lower = *cut;
      bounded = true;
      first = cut + 1;
    } else {
      introsort(cut + 1, last, depth, true, *cut);
      last = cut;
    }
  }
  insertion_sort(first, last);
}

}  // namespace detail

inline void sort_weights(std::int32_t* first, std::int32_t* last) {
  if (last - first < 2) return;
  const int depth = 2 * std::bit_width(static_cast<std::size_t>(last - first));
  detail::introsort(first, last, depth, false, 0);
}

}  // namespace hop::solvers::threshold
