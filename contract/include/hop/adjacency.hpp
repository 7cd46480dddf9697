// Per-vertex lists stored contiguously: items are collected in input order
// while the triples are read and grouped by vertex once all are in, keeping
// input order within each vertex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hop/contract.hpp"

namespace hop {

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
  std::vector<std::uint32_t> first;  // n + 1 offsets into items
  std::vector<T> items;

  std::span<const T> of(std::int32_t u) const {
    const auto i = static_cast<std::size_t>(u);
    return {items.data() + first[i], items.data() + first[i + 1]};
  }

  // For topological_order: fetches the offsets of `far` and the list of
  // `near` ahead of their turn.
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
    // Reserving only claims address space; pages are touched as triples
    // arrive. The cap keeps a huge m on a short input from failing as an
    // allocation before the input is found to end early.
    const auto cap = static_cast<std::size_t>(m < 0 ? 0 : (m < (1 << 26) ? m : (1 << 26)));
    tails_.reserve(cap);
    items_.reserve(cap);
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
      std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
      for (std::size_t i = 0; i < total; ++i) {
        if (i + kAhead < total) __builtin_prefetch(&next[static_cast<std::size_t>(tails[i + kAhead])], 1);
        if (i + kAhead / 2 < total) {
          __builtin_prefetch(adj.items.data() + next[static_cast<std::size_t>(tails[i + kAhead / 2])], 1);
        }
        adj.items[next[static_cast<std::size_t>(tails[i])]++] = items_[i];
      }
    }
    adj.first = std::move(first_);
    std::vector<std::int32_t>().swap(tails_);
    std::vector<T>().swap(items_);
    return adj;
  }

 private:
  std::vector<std::uint32_t> first_;
  std::vector<std::int32_t> tails_;
  std::vector<T> items_;
};

// rows x cols entries; a product beyond what memory can hold is an allocation
// failure, never a length error or an overflow.
inline std::size_t table_entries(std::int64_t rows, std::int64_t cols, std::size_t entry_bytes) {
  const std::size_t r = size_from(rows);
  const std::size_t c = size_from(cols);
  const std::size_t limit = static_cast<std::size_t>(PTRDIFF_MAX) / entry_bytes;
  if (c != 0 && r > limit / c) throw std::bad_alloc();
  return r * c;
}

}  // namespace hop
