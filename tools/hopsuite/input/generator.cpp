// Random inputs from the options and the seed alone, drawn with the
// project's own fixed arithmetic so every machine writes the same bytes.
#include "hopsuite/input/generator.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "hopsuite/input/rng.hpp"

namespace hopsuite::input {

namespace {

// Keeps the vertex order and the edge list well inside memory.
constexpr std::int32_t kLargest = 100'000'000;

std::uint64_t key(std::int32_t u, std::int32_t v) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(u)) << 32) |
         static_cast<std::uint32_t>(v);
}

class Builder {
 public:
  explicit Builder(const GenOptions& o) : o_(o), rng_(o.seed) {}

  Problem build() {
    validate();
    const auto n = static_cast<std::size_t>(o_.n);
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::int32_t>(i) + 1;
    rng_.shuffle(order_);
    if (o_.plant) plant();
    const std::uint64_t room = pair_count();
    const auto m = static_cast<std::uint64_t>(o_.m);
    if (!o_.parallel && m * 2 > room) {
      fill_from_all_pairs();
    } else {
      while (edges_.size() < m) add_edge(random_pair());
    }
    rng_.shuffle(edges_);
    for (Triple& e : edges_) {
      e.w = o_.weights.draw(rng_);
    }
    return {o_.n, o_.k, std::move(edges_)};
  }

 private:
  // Number of distinct (tail, head) pairs the options allow.
  std::uint64_t pair_count() const {
    const auto n = static_cast<std::uint64_t>(o_.n);
    std::uint64_t pairs = o_.cycles ? n * (n - 1) : n * (n - 1) / 2;
    if (o_.self_loops) pairs += n;
    return pairs;
  }

  void validate() const {
    if (o_.n < 1) throw GenError("n must be at least 1");
    if (o_.m < 0) throw GenError("m must be at least 0");
    if (o_.n > kLargest || o_.m > kLargest) {
      throw GenError("n and m above " + std::to_string(kLargest) + " are not supported");
    }
    if (o_.k < 0) throw GenError("k must be at least 0");
    if (o_.weights.min > o_.weights.max) throw GenError("--min-weight is above --max-weight");
    const std::uint64_t room = pair_count();
    if (room == 0 && o_.m > 0) {
      throw GenError("a single vertex has no room for an edge; allow --self-loops");
    }
    if (!o_.parallel && static_cast<std::uint64_t>(o_.m) > room) {
      throw GenError("m = " + std::to_string(o_.m) + " edges do not fit: at most " +
                     std::to_string(room) + " distinct pairs" +
                     (o_.cycles ? "" : " in an acyclic graph") +
                     " with n = " + std::to_string(o_.n) + "; allow --parallel or lower m");
    }
    if (o_.plant) {
      if (!o_.cycles && o_.k >= o_.n) {
        throw GenError("cannot plant a path of k = " + std::to_string(o_.k) +
                       " hops in an acyclic graph with n = " + std::to_string(o_.n) +
                       " vertices: k must be below n (or allow --cycles)");
      }
      if (o_.k > 0 && o_.n == 1 && !o_.self_loops) {
        throw GenError("cannot plant a walk on a single vertex without --self-loops");
      }
      if (o_.k > o_.m) {
        throw GenError("cannot plant k = " + std::to_string(o_.k) + " hops with only m = " +
                       std::to_string(o_.m) + " edges");
      }
    }
  }

  bool add_edge(std::pair<std::int32_t, std::int32_t> uv) {
    if (!o_.parallel && !used_.insert(key(uv.first, uv.second)).second) return false;
    edges_.push_back({uv.first, uv.second, 0});
    return true;
  }

  // A pair the options allow; acyclic pairs follow the hidden order.
  std::pair<std::int32_t, std::int32_t> random_pair() {
    const auto n = static_cast<std::uint64_t>(o_.n);
    for (;;) {
      auto i = static_cast<std::size_t>(rng_.below(n));
      auto j = static_cast<std::size_t>(rng_.below(n));
      if (i == j && !o_.self_loops) continue;
      if (!o_.cycles && i > j) std::swap(i, j);
      return {order_[i], order_[j]};
    }
  }

  // When most pairs are wanted, draw them from the list of all pairs.
  void fill_from_all_pairs() {
    std::vector<std::pair<std::int32_t, std::int32_t>> all;
    const std::size_t n = order_.size();
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = o_.cycles ? 0 : i; j < n; ++j) {
        if (i == j && !o_.self_loops) continue;
        all.push_back({order_[i], order_[j]});
      }
    }
    rng_.shuffle(all);
    for (const auto& uv : all) {
      if (edges_.size() == static_cast<std::size_t>(o_.m)) break;
      add_edge(uv);
    }
  }

  // A path of k hops from vertex 1 along the hidden order, or with cycles a
  // walk of k hops.
  void plant() {
    if (o_.k == 0) return;
    const std::size_t n = order_.size();
    const auto k = static_cast<std::size_t>(o_.k);
    if (!o_.cycles) {
      // Vertex 1 goes to a position with at least k positions after it.
      const auto start = static_cast<std::size_t>(rng_.below(n - k));
      std::swap(*std::find(order_.begin(), order_.end(), 1), order_[start]);
      std::vector<std::size_t> later;
      for (std::size_t p = start + 1; p < n; ++p) later.push_back(p);
      rng_.shuffle(later);
      later.resize(k);
      std::sort(later.begin(), later.end());
      std::int32_t at = 1;
      for (const std::size_t p : later) {
        add_edge({at, order_[p]});
        at = order_[p];
      }
      return;
    }
    std::int32_t at = 1;
    for (std::size_t hop = 0; hop < k; ++hop) {
      std::int32_t next;
      do {
        next = static_cast<std::int32_t>(rng_.below(n)) + 1;
      } while (next == at && !o_.self_loops);
      add_edge({at, next});  // a pair walked twice is one edge
      at = next;
    }
  }

  const GenOptions& o_;
  Rng rng_;
  std::vector<std::int32_t> order_;  // order_[position] = vertex
  std::vector<Triple> edges_;
  std::unordered_set<std::uint64_t> used_;
};

}  // namespace

Problem generate(const GenOptions& options) { return Builder(options).build(); }

}  // namespace hopsuite::input
