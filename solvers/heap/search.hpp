// The hop-state search shared by hopheap, hopheap-bare and hopheap-total:
// one expansion loop over the out-lists of heap/input.hpp, generic over how
// a walk's value grows by an edge, with the frontier keys of heap/keys.hpp.
// The frontier is a radix heap (heap/radix_heap.hpp) when every key pushed
// is larger than the key just taken (always for the bottleneck, for sums
// without a negative weight), else a four-way heap (heap/quad_heap.hpp);
// both hand out the same entries in the same order. Cost: every state is
// expanded at most once per lowering of its entry and each expansion pushes
// at most one key per list entry; a heap step is logarithmic in the
// frontier, a radix heap step a few appends per key over its stay. Memory
// is the (k + 1) x n table, the lists and the frontier. Pinned by
// tests/heap_sweep/frontier_test.cpp (against a binary heap, entry by
// entry), property_test.cpp and e2e_test.cpp (entries on a tied ladder).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "hop/memory.hpp"
#include "hop/problem.hpp"
#include "solvers/heap/input.hpp"
#include "solvers/heap/keys.hpp"
#include "solvers/heap/quad_heap.hpp"
#include "solvers/heap/radix_heap.hpp"

namespace hop::solvers::heap {

// How costs combine: the walk's value after one more edge, and the marker of
// a state no walk has reached.
struct Bottleneck {
  using Value = std::int32_t;
  static constexpr Value kNone = INF;
  static Value extend(Value d, std::int32_t w) { return d >= w ? d : w; }
};

struct Total {
  using Value = std::int64_t;
  static constexpr Value kNone = INF64;
  static Value extend(Value c, std::int32_t w) { return c + w; }
};

struct NoWatch {
  template <class Value>
  void operator()(Value /*d*/, std::size_t /*h*/, std::int32_t /*v*/) const {}
};

// Whether every key pushed while expanding an entry is larger than that
// entry's key, so a monotone frontier can hold the keys: a bottleneck never
// falls, a sum does only through a negative weight (and when the value stays
// equal, the hop count grows).
template <class Cost>
bool keys_only_grow(const HeapInput& p) {
  if constexpr (std::is_same_v<Cost, Bottleneck>) {
    return true;
  } else {
    return std::all_of(p.out.items.begin(), p.out.items.end(), [](const Arc& a) { return a.weight >= 0; });
  }
}

// The expansion loop over a four-way heap, with the keys about to leave it
// fetched ahead (see QuadHeap::runner_up).
template <class Cost, class Keys, class Watch>
std::size_t expand_from_heap(const HeapInput& p, std::span<typename Cost::Value> table, const Keys& keys,
                             Watch& watch) {
  using Value = typename Cost::Value;
  const auto k = static_cast<std::size_t>(p.header.k);
  const auto cols = static_cast<std::size_t>(p.header.n);
  const std::uint32_t* const first = p.out.first.data();
  const Arc* const items = p.out.items.data();
  QuadHeap<typename Keys::Key, typename Keys::Less> frontier{typename Keys::Less{}};
  frontier.push(keys.make(0, 0, 0));
  std::size_t peak = 1;
  while (!frontier.empty()) {
    {
      // The top is the next key out. Its table entry and list were fetched
      // after the last pop; when it will be expanded, ask for the entries of
      // the next row it relaxes now, so they arrive while the heap is
      // reordered.
      const auto& t = frontier.top();
      const std::size_t h = keys.h(t);
      const auto u = static_cast<std::size_t>(keys.v(t));
      if (h < k && !(table[h * cols + u] < keys.value(t))) {
        const Value* const next = table.data() + (h + 1) * cols;
        for (const Arc* a = items + first[u], *end = items + first[u + 1]; a != end; ++a) {
          __builtin_prefetch(next + a->to, 1);
        }
      }
    }
    const auto top = frontier.pop();
    if (!frontier.empty()) {
      // The next key out is most likely the new top: fetch its entry and the
      // start of its list while this one is expanded. Its list offsets were
      // fetched one pop earlier, when it was the runner-up; those of the
      // new runner-up are fetched now, with its entry.
      const auto& after = frontier.top();
      const std::size_t u = static_cast<std::size_t>(keys.v(after));
      __builtin_prefetch(&table[keys.h(after) * cols + u]);
      __builtin_prefetch(items + first[u]);
      const auto& later = frontier.runner_up();
      const std::size_t w = static_cast<std::size_t>(keys.v(later));
      __builtin_prefetch(&table[keys.h(later) * cols + w]);
      __builtin_prefetch(first + w);
    }
    const Value d = keys.value(top);
    const std::size_t h = keys.h(top);
    const auto v = static_cast<std::size_t>(keys.v(top));
    watch(d, h, static_cast<std::int32_t>(v));
    if (table[h * cols + v] < d) continue;  // outdated
    if (h == k) continue;
    Value* const next = table.data() + (h + 1) * cols;
    const Arc* const end = items + first[v + 1];
    for (const Arc* a = items + first[v]; a != end; ++a) {
      const Value c = Cost::extend(d, a->weight);
      if (!(c < next[a->to])) continue;  // only a strictly smaller value lowers an entry
      next[a->to] = c;
      frontier.push(keys.make(c, h + 1, a->to));
    }
    peak = frontier.size() > peak ? frontier.size() : peak;
  }
  return peak;
}

// The same loop over a radix heap, for packed keys that only grow. Its
// next keys are most often the next ones out: three pops ahead their table
// entry and list offsets are fetched, one pop later the start of their
// list, and for the next key, when it will be expanded, the entries of the
// next row it relaxes.
template <class Cost, class Watch>
std::size_t expand_from_radix(const HeapInput& p, std::span<typename Cost::Value> table,
                              const PackedKeys<typename Cost::Value>& packed, Watch& watch) {
  using Value = typename Cost::Value;
  const PackedKeys<Value> keys = packed;  // a local copy stays in registers across the pushes
  const auto k = static_cast<std::size_t>(p.header.k);
  const auto cols = static_cast<std::size_t>(p.header.n);
  const std::uint32_t* const first = p.out.first.data();
  const Arc* const items = p.out.items.data();
  Value* const rows = table.data();
  RadixHeap frontier;
  frontier.push(keys.make(0, 0, 0));
  std::size_t peak = 1;
  while (!frontier.empty()) {
    const auto top = frontier.pop();
    {
      const std::span<const RadixHeap::Key> ahead = frontier.next_keys();
      if (ahead.size() > 3) {
        const auto u = static_cast<std::size_t>(keys.v(ahead[3]));
        __builtin_prefetch(rows + keys.h(ahead[3]) * cols + u);
        __builtin_prefetch(first + u);
      }
      if (ahead.size() > 1) __builtin_prefetch(items + first[keys.v(ahead[1])]);
      if (!ahead.empty()) {
        const std::size_t h = keys.h(ahead[0]);
        const auto u = static_cast<std::size_t>(keys.v(ahead[0]));
        if (h < k && !(rows[h * cols + u] < keys.value(ahead[0]))) {
          const Value* const next = rows + (h + 1) * cols;
          for (const Arc* a = items + first[u], *end = items + first[u + 1]; a != end; ++a) {
            __builtin_prefetch(next + a->to, 1);
          }
        }
      }
    }
    const Value d = keys.value(top);
    const std::size_t h = keys.h(top);
    const auto v = static_cast<std::size_t>(keys.v(top));
    watch(d, h, static_cast<std::int32_t>(v));
    if (rows[h * cols + v] < d) continue;  // outdated
    if (h == k) continue;
    Value* const next = rows + (h + 1) * cols;
    const Arc* const end = items + first[v + 1];
    for (const Arc* a = items + first[v]; a != end; ++a) {
      const Value c = Cost::extend(d, a->weight);
      if (!(c < next[a->to])) continue;  // only a strictly smaller value lowers an entry
      next[a->to] = c;
      frontier.push(keys.make(c, h + 1, a->to));
    }
    peak = frontier.size() > peak ? frontier.size() : peak;
  }
  return peak;
}

// Runs the search over a table of (k + 1) rows of n entries, filled with
// Cost::kNone but for entry (0, 0) = 0, until the frontier is empty. Returns
// the most entries the frontier held at once. `watch(d, h, v)` sees every
// entry taken out of the frontier, in order (for tests). Packed keys that
// only grow go through a radix heap, all others through a four-way heap;
// both take the same entries out in the same order.
template <class Cost, class Keys, class Watch = NoWatch>
std::size_t expand_all(const HeapInput& p, std::span<typename Cost::Value> table, const Keys& keys,
                       Watch&& watch = {}) {
  if constexpr (std::is_same_v<Keys, PackedKeys<typename Cost::Value>>) {
    if (keys_only_grow<Cost>(p)) return expand_from_radix<Cost>(p, table, keys, watch);
  }
  return expand_from_heap<Cost>(p, table, keys, watch);
}

template <class Cost>
struct SearchResult {
  typename Cost::Value best;   // smallest entry of row k; Cost::kNone when none
  std::size_t frontier_peak;   // entries
  std::size_t entry_bytes;     // bytes of one frontier entry
};

// The search after the hop-count guard has passed (k < n). `watch` as for
// expand_all.
template <class Cost, class Watch = NoWatch>
SearchResult<Cost> search(const HeapInput& p, Watch&& watch = {}) {
  using Value = typename Cost::Value;
  const std::int32_t n = p.header.n, k = p.header.k;
  // k = -1 passes the guard but leaves the table without a row for hop 0.
  if (k == -1) throw Failure("k = -1 leaves the table without a row for hop count 0");
  Array<Value> table(table_entries(std::int64_t{k} + 1, n, sizeof(Value)), Cost::kNone);
  table[0] = 0;
  // Every value in the frontier lies between the smallest and the largest
  // value a walk of at most k hops can have.
  Value low = 0, high = INF - 1;
  if constexpr (!std::is_same_v<Cost, Bottleneck>) {
    std::int32_t wmin = 0, wmax = 0;
    for (const Arc& a : p.out.items) {
      wmin = std::min(wmin, a.weight);
      wmax = std::max(wmax, a.weight);
    }
    low = Value{wmin} * k;
    high = Value{wmax} * k;
  }
  SearchResult<Cost> r{};
  if (PackedKeys<Value>::fits(low, high, k, n)) {
    r.frontier_peak = expand_all<Cost>(p, table, PackedKeys<Value>(low, k, n), watch);
    r.entry_bytes = sizeof(typename PackedKeys<Value>::Key);
  } else {
    r.frontier_peak = expand_all<Cost>(p, table, WideKeys<Value>{}, watch);
    r.entry_bytes = sizeof(typename WideKeys<Value>::Key);
  }
  const Value* last = table.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
  r.best = *std::min_element(last, last + n);
  return r;
}

}  // namespace hop::solvers::heap
