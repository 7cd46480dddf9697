// Topological order by in-degree queue (first in, first out). Vertices on or
// behind a directed cycle never reach count 0 and are left out silently.
// Cost: time and memory n + m. Pinned by tests/contract/topo_order_test.cpp
// and topo_order_property_test.cpp.
#pragma once

#include <cstdint>
#include <span>
#include "hop/memory.hpp"
#include "hop/problem.hpp"

namespace hop {

struct NoLookahead {
  void operator()(std::int32_t /*far*/, std::int32_t /*near*/) const {}
};

// `counts` are the working in-degree counts (used up). `for_each_head(u, f)`
// calls f(head) for every out-edge of u in list order. Every vertex enters the
// queue at most once and leaves it in the order it entered, so the order
// array itself serves as the queue. The queue is known ahead, so
// `lookahead(far, near)` may fetch early what the vertices released soon
// will need (their list offsets for `far`, their lists for `near`).
template <class ForEachHead, class Lookahead = NoLookahead>
Array<std::int32_t> topological_order(std::int32_t n, std::span<std::int32_t> counts,
                                            ForEachHead&& for_each_head, Lookahead&& lookahead = {}) {
  // Every head is written to the back of the queue and kept only when its
  // count reaches 0, which avoids a branch that is close to a coin toss; the
  // spare slot takes the write when all n vertices are already in.
  Array<std::int32_t> order(size_from(n) + 1);
  std::size_t size = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    order[size] = i;
    size += counts[static_cast<std::size_t>(i)] == 0 ? 1 : 0;
  }
  constexpr std::size_t kFar = 8;
  constexpr std::size_t kNear = 4;
  for (std::size_t front = 0; front < size; ++front) {
    if (front + kFar < size) {
      lookahead(order[front + kFar], order[front + kNear]);
    } else if (front + 1 < size) {
      // A short queue (a deep, narrow graph): fetch for the newest and the
      // next vertex, the most it knows ahead.
      lookahead(order[size - 1], order[front + 1]);
    }
    for_each_head(order[front], [&](std::int32_t head) {
      order[size] = head;
      size += --counts[static_cast<std::size_t>(head)] == 0 ? 1 : 0;
    });
  }
  order.resize(size);
  return order;
}

}  // namespace hop
