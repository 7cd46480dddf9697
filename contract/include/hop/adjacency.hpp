// Per-vertex lists stored contiguously: items are collected in input order
// while the triples are read and grouped by vertex once all are in, keeping
// input order within each vertex.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <utility>

#include "hop/memory.hpp"
#include "hop/problem.hpp"
#include "hop/reader.hpp"

namespace hop {

// Room reserved for the m items of an array filled while the triples are
// read. Reserving only claims address space; pages are touched as triples
// arrive. The cap keeps a huge m on a short input from failing as an
// allocation before the input is found to end early; beyond it the array
// grows with the input.
inline std::size_t reserve_for(std::int32_t m) {
  constexpr std::int32_t kCap = std::int32_t{1} << 26;
  return static_cast<std::size_t>(m < 0 ? 0 : (m < kCap ? m : kCap));
}

namespace detail {

// Adds one to counts[key(item)] for every item. The counters are hit in no
// order, so the ones a few items ahead are fetched early.
template <class Count, class T, class Key>
void tally(Count* counts, std::span<const T> items, Key key) {
  constexpr std::size_t kAhead = 16;
  const std::size_t total = items.size();
  for (std::size_t i = 0; i < total; ++i) {
    if (i + kAhead < total) __builtin_prefetch(counts + static_cast<std::size_t>(key(items[i + kAhead])), 1);
    ++counts[static_cast<std::size_t>(key(items[i]))];
  }
}

}  // namespace detail

template <class T>
struct Adjacency {
  Array<std::uint32_t> first;  // n + 1 offsets into items
  Array<T> items;

  std::span<const T> of(std::int32_t u) const {
    const auto i = static_cast<std::size_t>(u);
    return {items.data() + first[i], items.data() + first[i + 1]};
  }

  // For topological_order and scans along it: fetches the offsets of `far`
  // and the list of `near` ahead of their turn.
  auto lookahead() const {
    return [this](std::int32_t far, std::int32_t near) {
      __builtin_prefetch(&first[static_cast<std::size_t>(far)]);
      __builtin_prefetch(items.data() + first[static_cast<std::size_t>(near)]);
    };
  }
};

// Adds one to the count of the head of every list entry. Counting after the
// lists are built lets the scattered increments be fetched ahead.
template <class T, class HeadOf>
void count_heads(std::span<std::int32_t> counts, const Adjacency<T>& lists, HeadOf head_of) {
  detail::tally(counts.data(), std::span<const T>(lists.items), head_of);
}

template <class T>
class AdjacencyBuilder {
 public:
  // Sized by n before any triple is read: a negative n fails here.
  explicit AdjacencyBuilder(std::int32_t n) : first_(size_from(n) + 1, 0) {}

  void reserve(std::int32_t m) {
    tails_.reserve(reserve_for(m));
    items_.reserve(reserve_for(m));
  }

  // `from` must already be a valid vertex index.
  void add(std::int32_t from, const T& item) {
    tails_.push_back(from);
    items_.push_back(item);
  }

  // Groups the items by vertex with one stable scatter, so each list keeps
  // input order. Both passes jump around the per-vertex arrays, so the
  // entries a few items ahead are fetched early.
  Adjacency<T> build() && {
    Adjacency<T> adj;
    const std::size_t total = items_.size();
    const std::int32_t* const tails = tails_.data();
    constexpr std::size_t kAhead = 16;
    detail::tally(first_.data() + 1, std::span<const std::int32_t>(tails_), [](std::int32_t t) { return t; });
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    adj.items.resize(total);
    {
      Array<std::uint32_t> next(first_.begin(), first_.end() - 1);
      for (std::size_t i = 0; i < total; ++i) {
        if (i + kAhead < total) __builtin_prefetch(&next[static_cast<std::size_t>(tails[i + kAhead])], 1);
        if (i + kAhead / 2 < total) {
          __builtin_prefetch(adj.items.data() + next[static_cast<std::size_t>(tails[i + kAhead / 2])], 1);
        }
        adj.items[next[static_cast<std::size_t>(tails[i])]++] = items_[i];
      }
    }
    adj.first = std::move(first_);
    Array<std::int32_t>().swap(tails_);
    Array<T>().swap(items_);
    return adj;
  }

  // Groups the items by vertex in place, so no second copy of the items
  // exists: a most-significant-digit pass over the tails, eleven bits at a
  // time, where each item is moved straight into its bucket, taking the
  // displaced one on to its own. Each pass writes to at most 2048 places at
  // once, whose cursors stay in cache. The order within a list is not kept: only
  // for callers that sort every list.
  Adjacency<T> build_any_order() && {
    Adjacency<T> adj;
    detail::tally(first_.data() + 1, std::span<const std::int32_t>(tails_), [](std::int32_t t) { return t; });
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    const auto n = static_cast<std::uint32_t>(first_.size() - 1);
    const int top = n > 1 ? static_cast<int>(std::bit_width(n - 1)) : 0;
    group(0, static_cast<std::uint32_t>(items_.size()), top);
    adj.first = std::move(first_);
    adj.items = std::move(items_);
    Array<std::int32_t>().swap(tails_);
    return adj;
  }

 private:
  // Puts the items [lo, hi), whose tails agree above bit `bits`, in order of
  // their tails' lower `bits` bits.
  void group(std::uint32_t lo, std::uint32_t hi, int bits) {
    std::int32_t* const tails = tails_.data();
    T* const items = items_.data();
    if (bits <= 0 || hi - lo < 2) return;
    if (hi - lo <= 32) {  // few items: insertion by tail
      for (std::uint32_t i = lo + 1; i < hi; ++i) {
        const std::int32_t t = tails[i];
        const T item = items[i];
        std::uint32_t j = i;
        for (; j > lo && tails[j - 1] > t; --j) {
          tails[j] = tails[j - 1];
          items[j] = items[j - 1];
        }
        tails[j] = t;
        items[j] = item;
      }
      return;
    }
    constexpr int kDigit = 11;
    const int digit_bits = bits < kDigit ? bits : kDigit;
    const int shift = bits - digit_bits;
    const std::uint32_t mask = (1u << digit_bits) - 1;
    const auto digit = [&](std::int32_t t) { return (static_cast<std::uint32_t>(t) >> shift) & mask; };
    std::uint32_t start[(1u << kDigit) + 1] = {};
    for (std::uint32_t i = lo; i < hi; ++i) ++start[digit(tails[i]) + 1];
    start[0] = lo;
    for (std::uint32_t d = 1; d <= mask + 1; ++d) start[d] += start[d - 1];
    std::uint32_t next[1u << kDigit];
    for (std::uint32_t d = 0; d <= mask; ++d) next[d] = start[d];
    for (std::uint32_t d = 0; d <= mask; ++d) {
      while (next[d] < start[d + 1]) {
        const std::uint32_t i = next[d];
        std::int32_t t = tails[i];
        T item = items[i];
        for (std::uint32_t to = digit(t); to != d; to = digit(t)) {
          const std::uint32_t j = next[to]++;
          std::swap(t, tails[j]);
          std::swap(item, items[j]);
        }
        tails[i] = t;
        items[i] = item;
        ++next[d];
      }
    }
    for (std::uint32_t d = 0; d <= mask; ++d) group(start[d], start[d + 1], shift);
  }

  Array<std::uint32_t> first_;
  Array<std::int32_t> tails_;
  Array<T> items_;
};

// Whether a list must keep its entries in input order.
enum class ListOrder { input, any };

struct SizeNothing {
  void operator()() const {}
};

// The sequence every list-building program runs: `size_before` creates the
// caller's containers that come before the lists, the n lists are sized,
// `size_after` creates those that come after them (all before the first
// triple, in the caller's order, which decides which failure a bad header
// shows), then every triple is checked as it is read and stored as
// `item(edge)` in its tail's list, and the lists are grouped.
template <class T, ListOrder order = ListOrder::input, class Item, class SizeBefore = SizeNothing,
          class SizeAfter = SizeNothing>
Adjacency<T> read_lists(Reader& in, const Header& header, Item item, SizeBefore size_before = {},
                        SizeAfter size_after = {}) {
  size_before();
  AdjacencyBuilder<T> lists(header.n);
  size_after();
  lists.reserve(header.m);
  read_edges(in, header, [&](const Edge& e, std::int32_t i) {
    check_vertices(e, i, header.n);
    lists.add(e.from, item(e));
  });
  if constexpr (order == ListOrder::any) return std::move(lists).build_any_order();
  return std::move(lists).build();
}

}  // namespace hop
