// Models of what the order-based scans can see, built from definitions and
// plain enumeration, sharing no code with the solvers: which vertices the
// topological order holds, and the longest paths over edges that leave them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/graphs.hpp"

namespace hop::test {

// reach[u][v]: v can be reached from u along one or more edges.
inline std::vector<std::vector<bool>> reachable(const TestGraph& g) {
  const auto n = static_cast<std::size_t>(g.n);
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (const Triple& e : g.edges) reach[static_cast<std::size_t>(e.u - 1)][static_cast<std::size_t>(e.v - 1)] = true;
  for (std::size_t via = 0; via < n; ++via) {
    for (std::size_t u = 0; u < n; ++u) {
      if (!reach[u][via]) continue;
      for (std::size_t v = 0; v < n; ++v) {
        if (reach[via][v]) reach[u][v] = true;
      }
    }
  }
  return reach;
}

// Some vertex reaches itself along one or more edges.
inline bool has_cycle(const TestGraph& g) {
  const auto reach = reachable(g);
  for (std::size_t v = 0; v < reach.size(); ++v) {
    if (reach[v][v]) return true;
  }
  return false;
}

// By definition: a vertex is in the topological order exactly when no
// directed cycle reaches it (it is on none and behind none).
inline std::vector<bool> in_topological_order(const TestGraph& g) {
  const auto n = static_cast<std::size_t>(g.n);
  const auto reach = reachable(g);
  std::vector<bool> in(n, true);
  for (std::size_t c = 0; c < n; ++c) {
    if (!reach[c][c]) continue;  // c lies on no cycle
    for (std::size_t v = 0; v < n; ++v) {
      if (v == c || reach[c][v]) in[v] = false;
    }
  }
  return in;
}

// Most edges on a path from `from` (0-based, in the order) whose edges weigh
// at most `threshold` and leave vertices of the order; the last vertex may lie
// outside it. The vertices of the order carry no cycle, so this ends.
inline std::int64_t longest_from(const TestGraph& g, const std::vector<bool>& in_order, std::int32_t from,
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
inline std::vector<std::int32_t> distinct_weights(const TestGraph& g) {
  std::vector<std::int32_t> w;
  for (const Triple& e : g.edges) w.push_back(e.w);
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

// The smallest distinct weight that `accepts`, tried in ascending order, as
// the written answer.
template <class Accepts>
std::string first_accepted(const TestGraph& g, Accepts&& accepts) {
  for (const std::int32_t t : distinct_weights(g)) {
    if (accepts(t)) return std::to_string(t);
  }
  return "-1";
}

}  // namespace hop::test
