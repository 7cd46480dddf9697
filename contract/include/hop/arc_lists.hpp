// Arcs grouped by tail over the vertices 0..count-1, and Kahn's check for a
// directed cycle over them: the one cycle check of the input validator, its
// fast path and the fuzz harness (the programs order their own lists with
// topological_order, topo_order.hpp). The storage is kept from one build to
// the next, so a caller that checks input after input reuses its pages.
// Cost: time and memory count + arcs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hop {

class ArcLists {
 public:
  // Arc i (0 <= i < arcs) runs from tail(i) to head(i); both are below count,
  // and count and arcs below 2^32.
  template <class Tail, class Head>
  void build(std::size_t count, std::size_t arcs, Tail tail, Head head) {
    first_.assign(count + 1, 0);
    left_.assign(count, 0);
    for (std::size_t i = 0; i < arcs; ++i) {
      ++first_[static_cast<std::size_t>(tail(i)) + 1];
      ++left_[static_cast<std::size_t>(head(i))];
    }
    for (std::size_t x = 0; x < count; ++x) first_[x + 1] += first_[x];
    heads_.resize(arcs);
    order_.assign(first_.begin(), first_.end() - 1);  // each tail's next slot
    for (std::size_t i = 0; i < arcs; ++i) {
      heads_[order_[static_cast<std::size_t>(tail(i))]++] = static_cast<std::uint32_t>(head(i));
    }
    order_.clear();
  }

  std::size_t count() const { return left_.size(); }

  // Kahn's method: takes away, first in first out, every vertex whose in-arcs
  // all come from vertices already taken. True when every vertex goes, that
  // is when no directed cycle exists; otherwise the vertices left are those
  // on a cycle or behind one. Uses up the in-degree counts.
  bool acyclic() {
    order_.clear();
    for (std::size_t x = 0; x < count(); ++x) {
      if (left_[x] == 0) order_.push_back(static_cast<std::uint32_t>(x));
    }
    for (std::size_t front = 0; front < order_.size(); ++front) {
      const std::uint32_t x = order_[front];
      for (std::uint32_t j = first_[x]; j < first_[x + 1]; ++j) {
        if (--left_[heads_[j]] == 0) order_.push_back(heads_[j]);
      }
    }
    return order_.size() == count();
  }

  // After acyclic(): whether vertex x was left, on or behind a cycle.
  bool left(std::size_t x) const { return left_[x] > 0; }

 private:
  std::vector<std::uint32_t> first_;  // count + 1 offsets into heads_
  std::vector<std::uint32_t> heads_;
  std::vector<std::uint32_t> left_;   // in-arcs from vertices not yet taken
  std::vector<std::uint32_t> order_;  // the queue, and the order found
};

}  // namespace hop
