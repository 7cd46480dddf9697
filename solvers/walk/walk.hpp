// The greedy walk behind cheapfirst: k steps from vertex 1, each along the
// cheapest out-edge (smallest head on ties), reporting the largest weight
// met. Cost: m log m to sort the lists, then at most min(k, n) steps; memory
// the lists. Pinned by tests/walk/e2e_test.cpp (which counts the steps of
// the longest walk) and tests/walk/property_test.cpp (against the walk that
// takes all k steps).
#pragma once

#include <algorithm>
#include <cstdint>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "hop/problem.hpp"
#include "hop/reader.hpp"

namespace hop::solvers::walk {

struct Choice {
  std::int32_t weight;
  std::int32_t to;
};

inline bool cheaper(const Choice& a, const Choice& b) {
  return a.weight != b.weight ? a.weight < b.weight : a.to < b.to;
}

struct NoWatch {
  void operator()(std::uint32_t /*at*/) const {}
};

// Reads the problem and walks. Returns the answer: the largest weight met
// (never below 0), or -1 at a vertex without out-edges. `watch(at)` sees the
// vertex each step starts from, in order, the one without out-edges
// included (for tests).
template <class Watch = NoWatch>
std::int32_t cheapest_walk(Reader& in, Watch&& watch = {}) {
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

  if (header.k <= 0) return 0;
  if (header.n == 0) throw Failure("n = 0 leaves no vertex 1 to start the walk from");
  // Each vertex has one way on, so among the first n + 1 vertices of the
  // walk one repeats, and from there the walk goes round the same cycle for
  // good. Every edge of that cycle is taken within the first n steps, and
  // every vertex on it has a way on: after min(k, n) steps the maximum is
  // final and no dead end can follow.
  const std::int32_t steps = header.k < header.n ? header.k : header.n;
  std::uint32_t at = 0;
  std::int32_t top = 0;
  for (std::int32_t step = 0; step < steps; ++step) {
    watch(at);
    const std::uint32_t to = next[at];
    if (to == kNone) return -1;
    top = top < weight[at] ? weight[at] : top;
    at = to;
  }
  return top;
}

}  // namespace hop::solvers::walk
