// Independent models of what the order-based scans can see: which vertices
// the topological order holds, and the longest paths over edges that leave
// those vertices, found by plain enumeration.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphs.hpp"
#include "hop/topo_order.hpp"

namespace hop::test {

inline std::vector<bool> in_topological_order(const Graph& g) {
  std::vector<std::vector<std::int32_t>> heads(static_cast<std::size_t>(g.n));
  std::vector<std::int32_t> counts(static_cast<std::size_t>(g.n), 0);
  for (const Triple& e : g.edges) {
    heads[static_cast<std::size_t>(e.u - 1)].push_back(e.v - 1);
    ++counts[static_cast<std::size_t>(e.v - 1)];
  }
  const auto order = topological_order(g.n, counts, [&](std::int32_t u, auto&& visit) {
    for (const std::int32_t v : heads[static_cast<std::size_t>(u)]) visit(v);
  });
  std::vector<bool> in(static_cast<std::size_t>(g.n), false);
  for (const std::int32_t v : order) in[static_cast<std::size_t>(v)] = true;
  return in;
}

// Most edges on a path from `from` (0-based, in the order) whose edges weigh
// at most `threshold` and leave vertices of the order; the last vertex may lie
// outside it. The vertices of the order carry no cycle, so this ends.
inline std::int64_t longest_from(const Graph& g, const std::vector<bool>& in_order, std::int32_t from,
                                 std::int64_t threshold) {
  std::int64_t best = 0;
  for (const Triple& e : g.edges) {
    if (e.u - 1 != from || e.w > threshold) continue;
    const std::int32_t v = e.v - 1;
    const std::int64_t rest = in_order[static_cast<std::size_t>(v)] ? longest_from(g, in_order, v, threshold) : 0;
    best = std::max(best, 1 + rest);
  }
  return best;
}

inline constexpr std::int64_t kEveryEdge = std::numeric_limits<std::int64_t>::max();

// The distinct weights in ascending order.
inline std::vector<std::int32_t> distinct_weights(const Graph& g) {
  std::vector<std::int32_t> w;
  for (const Triple& e : g.edges) w.push_back(e.w);
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

// The smallest distinct weight that `accepts`, tried in ascending order, as
// the written answer.
template <class Accepts>
std::string first_accepted(const Graph& g, Accepts&& accepts) {
  for (const std::int32_t t : distinct_weights(g)) {
    if (accepts(t)) return std::to_string(t);
  }
  return "-1";
}

}  // namespace hop::test
