// Per-vertex lists stored contiguously: items are collected in input order
// while the triples are read and grouped by vertex once all are in, keeping
// input order within each vertex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hop/contract.hpp"

namespace hop {

template <class T>
struct Adjacency {
  std::vector<std::uint32_t> first;  // n + 1 offsets into items
  std::vector<T> items;

  std::span<const T> of(std::int32_t u) const {
    const auto i = static_cast<std::size_t>(u);
    return {items.data() + first[i], items.data() + first[i + 1]};
  }
};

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
    ++first_[static_cast<std::size_t>(from) + 1];
  }

  // Groups the items by vertex with one stable scatter, so each list keeps
  // input order.
  Adjacency<T> build() && {
    Adjacency<T> adj;
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    adj.items.resize(items_.size());
    {
      std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
      for (std::size_t i = 0; i < items_.size(); ++i) {
        adj.items[next[static_cast<std::size_t>(tails_[i])]++] = items_[i];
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
