// An optimal k-hop walk from vertex 1, recovered from a table over
// (hop count, vertex) that keeps the edge behind each entry.
#include "hopsuite/render/best_walk.hpp"

#include <algorithm>
#include <stdexcept>

#include "hop/contract.hpp"

namespace hopsuite::render {

BestWalk best_walk(const input::Problem& p, std::size_t max_entries) {
  BestWalk best;
  if (p.k < 0 || p.k >= p.n) return best;
  const auto n = static_cast<std::size_t>(p.n);
  const auto k = static_cast<std::size_t>(p.k);
  if (n > max_entries / (k + 1)) throw std::length_error("the table of hop counts by vertices is too large");
  // via[h * n + v]: the edge that last lowered entry (h, v).
  std::vector<std::int64_t> via((k + 1) * n, -1);
  std::vector<std::int32_t> cur(n, hop::INF), next(n);
  cur[0] = 0;
  for (std::size_t h = 1; h <= k; ++h) {
    std::fill(next.begin(), next.end(), hop::INF);
    for (std::size_t i = 0; i < p.edges.size(); ++i) {
      const input::Triple& e = p.edges[i];
      const std::int32_t a = cur[static_cast<std::size_t>(e.u - 1)];
      if (a == hop::INF) continue;
      const std::int32_t c = std::max(a, e.w);
      const auto v = static_cast<std::size_t>(e.v - 1);
      if (c < next[v]) {
        next[v] = c;
        via[h * n + v] = static_cast<std::int64_t>(i);
      }
    }
    cur.swap(next);
  }
  const auto end = static_cast<std::size_t>(std::min_element(cur.begin(), cur.end()) - cur.begin());
  if (cur[end] == hop::INF) return best;
  best.bottleneck = cur[end];
  std::size_t v = end;
  for (std::size_t h = k; h >= 1; --h) {
    const auto i = static_cast<std::size_t>(via[h * n + v]);
    best.edges.push_back(i);
    v = static_cast<std::size_t>(p.edges[i].u - 1);
  }
  std::reverse(best.edges.begin(), best.edges.end());
  return best;
}

}  // namespace hopsuite::render
