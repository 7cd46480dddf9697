// Threshold search: a bisection over the sorted distinct edge weights asks,
// for one candidate threshold at a time, whether a probe accepts the graph of
// the edges whose weight is at most the threshold. A probe is one scan over
// the vertices with a depth table; seven settings fix everything it does, so
// each program is a ProbeSettings value and the scan is compiled once per
// program with no runtime branching on those settings. Cost: the m log m
// sort, then at most log2(distinct weights) + 1 probes of n + m each; memory
// the edge arrays, lists, order and one depth table. Pinned by
// tests/threshold/e2e_test.cpp, property_test.cpp and fast_paths_test.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <span>
#include <vector>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "hop/reader.hpp"
#include "hop/topo_order.hpp"
#include "solvers/threshold/sort.hpp"

namespace hop::solvers::threshold {

// The unreached marker of a table that keeps fewest hops.
inline constexpr std::int32_t kLargest = 2147483647;

enum class ScanOrder { topological, by_index };
enum class StartEntries { vertex_0_set_to_0, every_vertex_set_to_0, none };
enum class VertexGate { at_least_0_and_below_k, differs_from_largest, at_least_0, none };
enum class Relaxation { deepening, shortening };
enum class EarlyExit { none, new_value_at_least_k, new_value_at_least_k_minus_1 };
enum class FinalTest { some_entry_above_0, some_entry_at_most_k, reject };

struct ProbeSettings {
  ScanOrder scan_order;
  std::int32_t fill_value;
  StartEntries start_entries;
  VertexGate vertex_gate;
  Relaxation relaxation;
  EarlyExit early_exit;
  FinalTest final_test;
};

// A probe either stops early on a written value or judges the whole table.
constexpr bool well_formed(const ProbeSettings& s) {
  return (s.early_exit == EarlyExit::none) == (s.final_test != FinalTest::reject);
}

// The gate never skips a vertex: there is none, or every entry starts at 0
// and deepening only raises entries, so "at least 0" always holds. Such a
// probe visits every row entry in order, which one flat loop over the arcs
// does with the tail's slot kept beside each arc.
constexpr bool gate_admits_all(const ProbeSettings& s) {
  return s.vertex_gate == VertexGate::none ||
         (s.vertex_gate == VertexGate::at_least_0 && s.start_entries == StartEntries::every_vertex_set_to_0 &&
          s.relaxation == Relaxation::deepening);
}

// A list entry while the lists are built; it carries its edge's weight so
// that laying the rows out needs no lookup by edge index.
struct Arc {
  std::int32_t to;
  std::int32_t weight;
};

// The lists are laid out in scan order: row p holds the out-list of the p-th
// vertex the probe scans, every vertex is named by its slot in the depth
// table, which is its scan position, and every edge by its place in the
// rows, which is where its weight is kept. Renaming vertices and edges
// changes no probe's result (the scan visits the same vertices and edges in
// the same order with the same weights, and the final tests look at the
// whole table) but turns the scan into one forward pass over memory.
struct ProbeGraph {
  std::int32_t n = 0;
  std::int32_t k = 0;
  Array<std::int32_t> weight;      // every edge's weight, in no particular order
  Array<std::uint32_t> first;      // scanned + 1 offsets into the rows
  Array<std::int32_t> head;        // heads as slots, rows in scan order
  Array<std::int32_t> row_weight;  // the weight of each row entry
  Array<std::int32_t> tail;        // the row (tail slot) of each entry; flat probes only
  std::int32_t scanned = 0;        // rows: vertices in the scan order
  std::int32_t start = 0;          // slot of vertex 0
};

namespace detail {

// Rows of the vertices of `order`, in that order, with every head renamed to
// its slot: its position in the order, or for a vertex the order leaves out,
// a slot after all of them. Sets `start` to the slot of vertex 0.
inline void lay_out(ProbeGraph& g, const Adjacency<Arc>& out, const Array<std::int32_t>& order, bool with_tails) {
  const auto n = static_cast<std::size_t>(g.n);
  Array<std::int32_t> slot(n, -1);
  std::int32_t next = 0;
  for (const std::int32_t v : order) slot[static_cast<std::size_t>(v)] = next++;
  for (auto& s : slot) {
    if (s < 0) s = next++;
  }
  if (n > 0) g.start = slot[0];
  std::size_t arcs = 0;
  for (const std::int32_t u : order) arcs += out.of(u).size();
  g.first.resize(order.size() + 1);
  g.head.resize(arcs);
  g.row_weight.resize(arcs);
  if (with_tails) g.tail.resize(arcs);
  // Rows are gathered in scan order from scattered places; the offsets and
  // rows a few steps ahead are fetched early.
  constexpr std::size_t kAhead = 8;
  const auto lookahead = out.lookahead();
  std::size_t at = 0;
  for (std::size_t p = 0; p < order.size(); ++p) {
    if (p + kAhead < order.size()) lookahead(order[p + kAhead], order[p + kAhead / 2]);
    g.first[p] = static_cast<std::uint32_t>(at);
    for (const Arc& a : out.of(order[p])) {
      g.head[at] = slot[static_cast<std::size_t>(a.to)];
      g.row_weight[at] = a.weight;
      if (with_tails) g.tail[at] = static_cast<std::int32_t>(p);
      ++at;
    }
  }
  g.first[order.size()] = static_cast<std::uint32_t>(at);
  g.scanned = static_cast<std::int32_t>(order.size());
}

template <ScanOrder scan_order>
ProbeGraph read_graph(Reader& in, bool with_tails) {
  ProbeGraph g;
  const Header header = read_header(in);
  g.n = header.n;
  g.k = header.k;
  // Sized by m (the edge arrays), then by n (lists, counts), before the
  // first triple: a negative m fails first.
  Array<std::int32_t> counts;
  const Adjacency<Arc> out = read_lists<Arc>(
      in, header, [](const Edge& e) { return Arc{e.to, e.weight}; }, [&] { (void)size_from(header.m); },
      [&] {
        if constexpr (scan_order == ScanOrder::topological) counts.resize(size_from(header.n));
      });
  // The weights of all edges, for the distinct weights; their order plays
  // no part once they are sorted.
  g.weight.resize(out.items.size());
  for (std::size_t i = 0; i < out.items.size(); ++i) g.weight[i] = out.items[i].weight;
  Array<std::int32_t> order;
  if constexpr (scan_order == ScanOrder::topological) {
    count_heads(counts, out, [](const Arc& a) { return a.to; });
    // The counts are not read again, so the order may use them up.
    order = topological_order(
        g.n, counts,
        [&](std::int32_t u, auto&& visit) {
          for (const Arc& a : out.of(u)) visit(a.to);
        },
        out.lookahead());
    Array<std::int32_t>().swap(counts);
  } else {
    order.resize(size_from(g.n));
    std::iota(order.begin(), order.end(), 0);
  }
  lay_out(g, out, order, with_tails);
  return g;
}

constexpr bool byte_fill(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return (bits & 0xffu) * 0x01010101u == bits;
}

template <VertexGate gate>
inline bool admits([[maybe_unused]] std::int32_t entry, [[maybe_unused]] std::int32_t k) {
  if constexpr (gate == VertexGate::at_least_0_and_below_k) {
    return entry >= 0 && entry < k;
  } else if constexpr (gate == VertexGate::differs_from_largest) {
    return entry != kLargest;
  } else if constexpr (gate == VertexGate::at_least_0) {
    return entry >= 0;
  } else {
    return true;
  }
}

// Accepts or rejects `threshold`; changes nothing but `depth`. `flat` takes
// the one loop over the arcs (the graph must have its tails).
template <ProbeSettings S, bool flat = gate_admits_all(S)>
bool probe(const ProbeGraph& g, std::span<std::int32_t> depth, std::int32_t threshold) {
  static_assert(well_formed(S));
  static_assert(S.relaxation == Relaxation::shortening || S.fill_value < kLargest,
                "deepening adds 1 to an entry");
  const std::int32_t k = g.k;
  // 64-bit so that k - 1 holds for every 32-bit k.
  const std::int64_t exit_at =
      S.early_exit == EarlyExit::new_value_at_least_k_minus_1 ? std::int64_t{k} - 1 : k;
  std::int32_t* const entry = depth.data();

  if constexpr (S.start_entries == StartEntries::every_vertex_set_to_0) {
    // The start entries overwrite the whole fill at once.
    std::memset(entry, 0, depth.size_bytes());
  } else {
    if constexpr (byte_fill(S.fill_value)) {
      std::memset(entry, S.fill_value & 0xff, depth.size_bytes());
    } else {
      std::fill(depth.begin(), depth.end(), S.fill_value);
    }
    // Written without looking at n: a probe runs only when there is an edge,
    // and an edge names vertices from 1 to n, so n >= 1 here.
    if constexpr (S.start_entries == StartEntries::vertex_0_set_to_0) entry[g.start] = 0;
  }

  // The rows lie back to back in scan order, so the heads a few steps ahead
  // are known: their entries are fetched early, which hides the latency of
  // those scattered reads.
  const std::int32_t* const heads = g.head.data();
  const std::int32_t* const weight = g.row_weight.data();
  const std::size_t total = g.head.size();
  constexpr std::size_t kAhead = 32;
  // One list entry: the entry of u is read afresh, since a self-loop may
  // just have raised it. Whether an edge is usable is close to a coin toss,
  // so the relaxation is computed without branches and stored back
  // unchanged when it does not apply. True when the probe accepts at once.
  const auto relax = [&](std::int32_t u, std::size_t i) {
    if (i + kAhead < total) __builtin_prefetch(&entry[heads[i + kAhead]], 1);
    const std::int32_t from = entry[u];
    std::int32_t& to = entry[heads[i]];
    const std::int32_t held = to;
    const std::int32_t raised = from + 1;
    bool writes = weight[i] <= threshold;
    if constexpr (S.relaxation == Relaxation::deepening) {
      writes &= from >= held;
    } else {
      writes &= held > raised;
    }
    to = writes ? raised : held;
    if constexpr (S.early_exit != EarlyExit::none) return writes && raised >= exit_at;
    return false;
  };
  if constexpr (flat) {
    static_assert(gate_admits_all(S));
    const std::int32_t* const tail = g.tail.data();
    for (std::size_t i = 0; i < total; ++i) {
      if (relax(tail[i], i)) return true;
    }
  } else {
    const std::uint32_t* const first = g.first.data();
    for (std::int32_t u = 0; u < g.scanned; ++u) {
      if (!admits<S.vertex_gate>(entry[u], k)) continue;
      const std::size_t end = first[u + 1];
      for (std::size_t i = first[u]; i < end; ++i) {
        if (relax(u, i)) return true;
      }
    }
  }

  if constexpr (S.final_test == FinalTest::some_entry_above_0) {
    return std::any_of(depth.begin(), depth.end(), [](std::int32_t e) { return e > 0; });
  } else if constexpr (S.final_test == FinalTest::some_entry_at_most_k) {
    return std::any_of(depth.begin(), depth.end(), [k](std::int32_t e) { return e <= k; });
  } else {
    return false;
  }
}

}  // namespace detail

// The smallest distinct edge weight the probe accepts, or -1.
template <ProbeSettings S>
std::int32_t threshold_search(Reader& in) {
  ProbeGraph g = detail::read_graph<S.scan_order>(in, gate_admits_all(S));

  // The weights have no other use: sorted in place they become the
  // distinct weights.
  Array<std::int32_t> distinct = std::move(g.weight);
  sort_weights(distinct.data(), distinct.data() + distinct.size());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  // One table for every probe; each probe overwrites all of it first.
  Array<std::int32_t> depth(size_from(g.n));

  std::int32_t lo = 0;
  std::int32_t hi = static_cast<std::int32_t>(distinct.size()) - 1;
  std::int32_t answer = -1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without overflow
    const std::int32_t t = distinct[static_cast<std::size_t>(mid)];
    if (detail::probe<S>(g, depth, t)) {
      answer = t;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return answer;
}

}  // namespace hop::solvers::threshold
