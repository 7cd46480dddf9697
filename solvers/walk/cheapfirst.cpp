// Greedy walk: k steps from vertex 1, each along the cheapest out-edge
// (smallest head on ties), reporting the largest weight met. Cost: m log m
// to sort the lists, then k steps; memory the lists. Pinned by
// tests/walk/e2e_test.cpp and tests/walk/property_test.cpp.
#include <algorithm>
#include <cstdint>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "solvers/solvers.hpp"

namespace hop::solvers {

namespace {

struct Choice {
  std::int32_t weight;
  std::int32_t to;
};

bool cheaper(const Choice& a, const Choice& b) {
  return a.weight != b.weight ? a.weight < b.weight : a.to < b.to;
}

}  // namespace

void cheapfirst(Reader& in, Writer& out) {
  const Header header = read_header(in);
  // Every list is sorted below and equal entries are interchangeable, so the
  // lists may be grouped in any order.
  Adjacency<Choice> adj =
      read_lists<Choice, ListOrder::any>(in, header, [](const Edge& e) { return Choice{e.weight, e.to}; });

  // Every list is sorted, also those the walk never reaches. The walk reads
  // only the first entry of each, so that entry's head replaces the list's
  // offset in place (the next offset is still unread) and its weight goes to
  // a parallel array: one dependent load per step, and no more memory than
  // grouping the lists took.
  constexpr std::uint32_t kNone = 0xffffffffu;
  const auto n = static_cast<std::size_t>(header.n);
  Array<std::uint32_t> next = std::move(adj.first);
  Array<std::int32_t> weight(n);
  for (std::size_t u = 0; u < n; ++u) {
    const auto begin = adj.items.begin() + next[u];
    const auto end = adj.items.begin() + next[u + 1];
    if (begin == end) {
      next[u] = kNone;
      continue;
    }
    std::sort(begin, end, cheaper);
    next[u] = static_cast<std::uint32_t>(begin->to);
    weight[u] = begin->weight;
  }
  Array<Choice>().swap(adj.items);

  if (header.k <= 0) return write_answer(out, 0, LineEnd::no);
  if (header.n == 0) throw Failure("n = 0 leaves no vertex 1 to start the walk from");
  std::uint32_t at = 0;
  std::int32_t top = 0;
  for (std::int32_t step = 0; step < header.k; ++step) {
    const std::uint32_t to = next[at];
    if (to == kNone) return write_answer(out, -1, LineEnd::no);
    top = top < weight[at] ? weight[at] : top;
    at = to;
  }
  write_answer(out, top, LineEnd::no);
}

}  // namespace hop::solvers
