// The four-way heap the hop-state search uses when keys may go below the
// last key taken out (a negative weight) or do not fit one integer. Cost: a
// push or a pop is logarithmic in the keys held; memory one array of them.
// Pinned by tests/heap_sweep/frontier_test.cpp (against a set, and in the
// search against a binary heap, entry by entry).
#pragma once

#include <cstddef>

#include "hop/memory.hpp"

namespace hop::solvers::heap {

// A min-heap with four children per node: half the depth of a binary heap.
// The root sits at index 3, so the children of a node (four 8-byte keys)
// always share one cache line. Keys are unique (a key is pushed only when it
// lowers its state's entry, and entries only fall), so it yields them in
// exactly the order of any other priority queue.
template <class Key, class Less>
class QuadHeap {
 public:
  explicit QuadHeap(Less less) : a_(kRoot), less_(less) {}
  bool empty() const { return a_.size() == kRoot; }
  std::size_t size() const { return a_.size() - kRoot; }
  const Key& top() const { return a_[kRoot]; }
  // The key that becomes the top when the top is popped and nothing smaller
  // arrives: the smallest child of the root. The top itself if it is alone.
  const Key& runner_up() const {
    const std::size_t size = a_.size();
    const std::size_t child = kRoot + 1;
    if (child >= size) return a_[kRoot];
    std::size_t best = child;
    for (std::size_t j = child + 1; j < size && j < child + 4; ++j) best = less_(a_[j], a_[best]) ? j : best;
    return a_[best];
  }

  void push(const Key& key) {
    std::size_t i = a_.size();
    a_.push_back(key);
    while (i > kRoot) {
      const std::size_t parent = i / 4 + 2;
      if (!less_(key, a_[parent])) break;
      a_[i] = a_[parent];
      i = parent;
    }
    a_[i] = key;
  }

  Key pop() {
    const Key top = a_[kRoot];
    const Key last = a_.back();
    a_.pop_back();
    const std::size_t size = a_.size();
    std::size_t i = kRoot;
    for (;;) {
      const std::size_t child = 4 * i - 8;  // children of i: 4i - 8 .. 4i - 5
      if (child >= size) break;
      // The next level down is one of the sixteen grandchildren, two cache
      // lines side by side: ask for both while these four are compared.
      const std::size_t grandchild = 4 * child - 8;
      if (grandchild < size) {
        __builtin_prefetch(a_.data() + grandchild);
        __builtin_prefetch(a_.data() + grandchild + 8);
      }
      std::size_t best = child;
      if (child + 4 <= size) {
        const std::size_t b1 = less_(a_[child + 1], a_[child]) ? child + 1 : child;
        const std::size_t b2 = less_(a_[child + 3], a_[child + 2]) ? child + 3 : child + 2;
        best = less_(a_[b2], a_[b1]) ? b2 : b1;
      } else {
        for (std::size_t j = child + 1; j < size; ++j) best = less_(a_[j], a_[best]) ? j : best;
      }
      if (!less_(a_[best], last)) break;
      a_[i] = a_[best];
      i = best;
    }
    if (size > kRoot) a_[i] = last;
    return top;
  }

 private:
  static constexpr std::size_t kRoot = 3;
  Array<Key> a_;  // grows as keys arrive, never shrunk; a_[0..2] unused
  Less less_;
};

}  // namespace hop::solvers::heap
