// The hop-state search shared by hopheap and its twins: the out-lists, the
// frontier entries and the expansion loop over a bottleneck table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "hop/adjacency.hpp"
#include "hop/contract.hpp"

namespace hop::solvers::heap {

struct Arc {
  std::int32_t to;
  std::int32_t weight;
};

struct Problem {
  Header h;
  Adjacency<Arc> out;
};

// Reads the problem into per-vertex out-lists of (to, weight), input order.
inline Problem read_problem(Reader& in) {
  const Header h = read_header(in);
  AdjacencyBuilder<Arc> lists(h.n);
  lists.reserve(h.m);
  read_edges(in, h, [&](const Edge& e, std::int32_t i) {
    check_vertices(e, i, h.n);
    lists.add(e.from, Arc{e.to, e.weight});
  });
  return {h, std::move(lists).build()};
}

template <class Value>
struct State {
  Value d;
  std::int32_t h;
  std::int32_t v;
};

// Min-heap order on (d, h, v), lexicographic.
template <class Value>
struct Later {
  bool operator()(const State<Value>& a, const State<Value>& b) const {
    if (a.d != b.d) return a.d > b.d;
    if (a.h != b.h) return a.h > b.h;
    return a.v > b.v;
  }
};

// Frontier entries as (d, h, v) records.
struct WideFrontier {
  using Entry = State<std::int32_t>;
  using Order = Later<std::int32_t>;
  std::size_t cols;
  Entry make(std::int32_t d, std::size_t h, std::int32_t v) const {
    return {d, static_cast<std::int32_t>(h), v};
  }
  std::int32_t d(const Entry& e) const { return e.d; }
  std::size_t h(const Entry& e) const { return static_cast<std::size_t>(e.h); }
  std::int32_t v(const Entry& e) const { return e.v; }
};

// The same entries in one 64-bit integer: d (below 2^30) in the top bits,
// the state number h * n + v (below 2^34) in the rest. The state number
// orders states as (h, v) does, so integer order is the frontier order, and
// one comparison replaces three.
struct PackedFrontier {
  using Entry = std::uint64_t;
  using Order = std::greater<std::uint64_t>;
  static constexpr int kStateBits = 34;
  std::size_t cols;
  static bool fits(std::size_t table_entries) { return table_entries <= (std::size_t{1} << kStateBits); }
  Entry make(std::int32_t d, std::size_t h, std::int32_t v) const {
    return (static_cast<std::uint64_t>(d) << kStateBits) | (h * cols + static_cast<std::size_t>(v));
  }
  std::int32_t d(Entry e) const { return static_cast<std::int32_t>(e >> kStateBits); }
  std::size_t h(Entry e) const { return state(e) / cols; }
  std::int32_t v(Entry e) const { return static_cast<std::int32_t>(state(e) % cols); }
  static std::size_t state(Entry e) { return e & ((std::uint64_t{1} << kStateBits) - 1); }
};

// Bottleneck search over a table already filled with INF but for entry (0, 0).
template <class Frontier>
void expand_all(const Problem& p, std::vector<std::int32_t>& table, Frontier f) {
  const auto k = static_cast<std::size_t>(p.h.k);
  std::vector<typename Frontier::Entry> frontier{f.make(0, 0, 0)};
  const typename Frontier::Order later;
  while (!frontier.empty()) {
    std::pop_heap(frontier.begin(), frontier.end(), later);
    const auto top = frontier.back();
    frontier.pop_back();
    const std::int32_t d = f.d(top);
    const std::size_t h = f.h(top);
    const std::int32_t v = f.v(top);
    if (table[h * f.cols + static_cast<std::size_t>(v)] < d) continue;  // outdated
    if (h == k) continue;
    std::int32_t* next = table.data() + (h + 1) * f.cols;
    for (const Arc& a : p.out.of(v)) {
      const std::int32_t c = d >= a.weight ? d : a.weight;
      if (next[a.to] <= c) continue;
      next[a.to] = c;
      frontier.push_back(f.make(c, h + 1, a.to));
      std::push_heap(frontier.begin(), frontier.end(), later);
    }
  }
}

}  // namespace hop::solvers::heap
