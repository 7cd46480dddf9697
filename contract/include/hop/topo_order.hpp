// Topological order by in-degree queue (first in, first out). Vertices on or
// behind a directed cycle never reach count 0 and are left out silently.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hop/contract.hpp"

namespace hop {

// `counts` are the working in-degree counts (used up). `for_each_head(u, f)`
// calls f(head) for every out-edge of u in list order. Every vertex enters the
// queue at most once and leaves it in the order it entered, so the order
// array itself serves as the queue.
template <class ForEachHead>
std::vector<std::int32_t> topological_order(std::int32_t n, std::span<std::int32_t> counts,
                                            ForEachHead&& for_each_head) {
  std::vector<std::int32_t> order;
  order.reserve(size_from(n));
  for (std::int32_t i = 0; i < n; ++i) {
    if (counts[static_cast<std::size_t>(i)] == 0) order.push_back(i);
  }
  for (std::size_t front = 0; front < order.size(); ++front) {
    const std::int32_t u = order[front];
    for_each_head(u, [&](std::int32_t head) {
      if (--counts[static_cast<std::size_t>(head)] == 0) order.push_back(head);
    });
  }
  return order;
}

}  // namespace hop
