// Every ordering of the vertices 2..n, in lexicographic order: each one is
// walked from vertex 1 for k hops against an ordered map of the edges. Only
// simple paths arise, since an ordering never repeats a vertex.
// Cost: (n - 1)! orderings of up to k map lookups, each log of the distinct
// pairs; memory the edge map and one ordering. Pinned by
// tests/exhaustive/e2e_test.cpp and tests/exhaustive/property_test.cpp.
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "solvers/solvers.hpp"

namespace hop::solvers {

namespace {

// Keyed by the (tail, head) numbers as they stand in the input; numbers
// outside 1..n are kept but never looked up.
using EdgeMap = std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t>;

// 2, 3, ..., n; empty when n <= 1.
std::vector<std::int32_t> first_ordering(std::int32_t n) {
  std::vector<std::int32_t> order;
  if (n <= 1) return order;
  const auto count = static_cast<std::size_t>(n) - 1;
  order.resize(count);
  // Counted in 32 unsigned bits: the last value may be the largest int32.
  std::uint32_t value = 2;
  for (std::int32_t& v : order) v = static_cast<std::int32_t>(value++);
  return order;
}

}  // namespace

void lexorders(Reader& in, Writer& out) {
  const Header header = read_header(in);
  EdgeMap edges;
  read_edges(in, header, [&](const Edge& e, std::int32_t) {
    const auto [it, added] = edges.try_emplace({to_number(e.from), to_number(e.to)}, e.weight);
    if (!added && it->second > e.weight) it->second = e.weight;
  });
  if (header.k >= header.n) return write_answer(out, -1, LineEnd::yes);

  std::vector<std::int32_t> order = first_ordering(header.n);
  const std::int32_t k = header.k;  // k < n, so order holds at least k values
  bool found = false;
  std::int32_t best = 2147483647;
  do {
    if (k <= 0) {
      found = true;
      best = best > 0 ? 0 : best;
      continue;
    }
    if (edges.empty()) continue;
    std::int32_t at = 1;
    std::int32_t top = 0;
    std::int32_t hop = 0;
    for (; hop < k; ++hop) {
      const std::int32_t next = order[static_cast<std::size_t>(hop)];
      const auto it = edges.find({at, next});
      if (it == edges.end()) break;
      top = top < it->second ? it->second : top;
      at = next;
    }
    if (hop == k) {
      found = true;
      best = best > top ? top : best;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  write_answer(out, found ? best : -1, LineEnd::yes);
}

}  // namespace hop::solvers
