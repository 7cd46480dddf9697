// The hop-state search shared by hopheap, hopheap-bare and hopheap-total:
// out-lists, frontier keys, the frontier and one expansion loop, generic
// over how a walk's value grows by an edge. The frontier is a radix heap
// when every key pushed is larger than the key just taken (always for the
// bottleneck, for sums without a negative weight), else a four-way heap;
// both hand out the same entries in the same order. Cost: every state is
// expanded at most once per lowering of its entry and each expansion pushes
// at most one key per list entry; a heap step is logarithmic in the
// frontier, a radix heap step a few appends per key over its stay. Memory
// is the (k + 1) x n table, the lists and the frontier. Pinned by
// tests/heap_sweep/frontier_test.cpp (against a binary heap, entry by
// entry), property_test.cpp and e2e_test.cpp (entries on a tied ladder).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "hop/adjacency.hpp"
#include "hop/memory.hpp"
#include "hop/problem.hpp"
#include "hop/reader.hpp"

namespace hop::solvers::heap {

struct Arc {
  std::int32_t to;
  std::int32_t weight;
};

struct HeapInput {
  Header header;
  Adjacency<Arc> out;
};

// Reads the problem into per-vertex out-lists of (to, weight), input order.
inline HeapInput read_heap_input(Reader& in) {
  const Header header = read_header(in);
  return {header, read_lists<Arc>(in, header, [](const Edge& e) { return Arc{e.to, e.weight}; })};
}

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

// A min-heap with four children per node: half the depth of a binary heap.
// The root sits at index 3, so the children of a node (four 8-byte keys)
// always share one cache line. Keys are unique (a key is pushed only when it
// lowers its state's entry, and entries only fall), so it yields them in
// exactly the order of any other priority queue.
template <class Key, class Less>
class QuadHeap {
 public:
  explicit QuadHeap(Less less) : a_(kRoot), less_(less) {}
  bool empty() const { return a_.size() == kRoot; }
  std::size_t size() const { return a_.size() - kRoot; }
  const Key& top() const { return a_[kRoot]; }
  // The key that becomes the top when the top is popped and nothing smaller
  // arrives: the smallest child of the root. The top itself if it is alone.
  const Key& runner_up() const {
    const std::size_t size = a_.size();
    const std::size_t child = kRoot + 1;
    if (child >= size) return a_[kRoot];
    std::size_t best = child;
    for (std::size_t j = child + 1; j < size && j < child + 4; ++j) best = less_(a_[j], a_[best]) ? j : best;
    return a_[best];
  }

  void push(const Key& key) {
    std::size_t i = a_.size();
    a_.push_back(key);
    while (i > kRoot) {
      const std::size_t parent = i / 4 + 2;
      if (!less_(key, a_[parent])) break;
      a_[i] = a_[parent];
      i = parent;
    }
    a_[i] = key;
  }

  Key pop() {
    const Key top = a_[kRoot];
    const Key last = a_.back();
    a_.pop_back();
    const std::size_t size = a_.size();
    std::size_t i = kRoot;
    for (;;) {
      const std::size_t child = 4 * i - 8;  // children of i: 4i - 8 .. 4i - 5
      if (child >= size) break;
      // The next level down is one of the sixteen grandchildren, two cache
      // lines side by side: ask for both while these four are compared.
      const std::size_t grandchild = 4 * child - 8;
      if (grandchild < size) {
        __builtin_prefetch(a_.data() + grandchild);
        __builtin_prefetch(a_.data() + grandchild + 8);
      }
      std::size_t best = child;
      if (child + 4 <= size) {
        const std::size_t b1 = less_(a_[child + 1], a_[child]) ? child + 1 : child;
        const std::size_t b2 = less_(a_[child + 3], a_[child + 2]) ? child + 3 : child + 2;
        best = less_(a_[b2], a_[b1]) ? b2 : b1;
      } else {
        for (std::size_t j = child + 1; j < size; ++j) best = less_(a_[j], a_[best]) ? j : best;
      }
      if (!less_(a_[best], last)) break;
      a_[i] = a_[best];
      i = best;
    }
    if (size > kRoot) a_[i] = last;
    return top;
  }

 private:
  static constexpr std::size_t kRoot = 3;
  Array<Key> a_;  // grows as keys arrive, never shrunk; a_[0..2] unused
  Less less_;
};

// A priority queue for 64-bit keys that never go below the last key taken
// out (a radix heap): a key sits in the bucket of the highest bit where it
// differs from a base that no key is below, and every key of a lower bucket
// is smaller than every key of a higher one. The smallest keys wait apart in
// a short sorted run, so the next few keys out are known ahead (the search
// fetches their data early): when the run is empty, the lowest buckets that
// fit are moved into it and sorted; a lowest bucket too large for it is
// split first, its smallest key becoming the base and the rest moving down
// to lower buckets. Each key moves a few times in all, by appends and
// sequential scans. With unique keys it yields them in exactly the order of
// any other priority queue (equal keys are kept too). Buckets are chains of
// 4 KiB chunks from one pool, so its memory follows the keys it holds,
// never a bucket's former size.
class RadixHeap {
 public:
  using Key = std::uint64_t;

  RadixHeap() = default;
  RadixHeap(const RadixHeap&) = delete;
  RadixHeap& operator=(const RadixHeap&) = delete;
  ~RadixHeap() {
    for (const Slab& s : slabs_) LargeAllocator<Chunk>().deallocate(s.chunks, s.count);
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // `key` must not be smaller than any key taken out so far.
  void push(Key key) {
    ++size_;
    if (key == base_) {
      ++at_base_;
    } else if (run_begin_ != run_end_ && key < run_[run_end_ - 1]) {
      to_run(key);
    } else {
      put(key);
    }
  }

  // The smallest key held, without taking it out (not when empty).
  Key peek() const {
    if (at_base_ != 0) return base_;
    return run_begin_ != run_end_ ? run_[run_begin_] : least(std::countr_zero(nonempty_));
  }

  Key pop() {
    --size_;
    if (at_base_ == 0 && run_begin_ == run_end_) refill(true);
    if (at_base_ != 0) {
      --at_base_;
      return base_;
    }
    const Key key = run_[run_begin_++];
    // Keep keys in view for the next pops; the base may not move now, as
    // keys smaller than the next ones may still come.
    if (run_begin_ == run_end_ && size_ != 0) refill(false);
    return key;
  }

  // Some of the smallest keys after peek(), in order: most likely the next
  // ones out, unless smaller keys are pushed first.
  std::span<const Key> next_keys() const { return {run_ + run_begin_, run_ + run_end_}; }

 private:
  static constexpr std::size_t kChunkKeys = 510;  // with the link and padding: 4 KiB
  static constexpr std::size_t kRun = 32;
  struct Chunk {
    Chunk* next;
    Key unused;
    Key keys[kChunkKeys];
  };
  struct Bucket {
    Key* end = nullptr;    // next free place in the head chunk
    Key* limit = nullptr;  // end of the head chunk
    Chunk* head = nullptr;
    std::size_t full = 0;  // chunks after the head, all full
    std::size_t count() const {
      return head == nullptr ? 0 : full * kChunkKeys + kChunkKeys - static_cast<std::size_t>(limit - end);
    }
  };
  struct Slab {
    Chunk* chunks;
    std::size_t count;
  };

  void put(Key key) {
    const int b = static_cast<int>(std::bit_width(key ^ base_)) - 1;  // 0..63
    Bucket& bucket = buckets_[b];
    if (bucket.end == bucket.limit) [[unlikely]] grow(bucket);
    *bucket.end++ = key;
    nonempty_ |= std::uint64_t{1} << b;
  }

  // Inserts a key smaller than the run's largest; a full run hands its
  // largest to the buckets, where it is still below every other key.
  void to_run(Key key) {
    if (run_end_ - run_begin_ == kRun) put(run_[--run_end_]);
    if (run_end_ == std::size(run_)) {
      std::copy(run_ + run_begin_, run_ + run_end_, run_);
      run_end_ -= run_begin_;
      run_begin_ = 0;
    }
    std::size_t i = run_end_++;
    for (; i > run_begin_ && run_[i - 1] > key; --i) run_[i] = run_[i - 1];
    run_[i] = key;
  }

  // The run is empty: moves the lowest buckets that fit into it, in order.
  // With `split`, a lowest bucket too large for the run is split first.
  void refill(bool split) {
    run_begin_ = run_end_ = 0;
    if (nonempty_ == 0) return;
    const int lowest = std::countr_zero(nonempty_);
    if (split && buckets_[lowest].count() > kRun) {
      base_ = least(lowest);
      empty_bucket(lowest, [this](Key key) {
        if (key == base_) {
          ++at_base_;
        } else {
          put(key);
        }
      });
    }
    while (nonempty_ != 0) {
      const int b = std::countr_zero(nonempty_);
      if (buckets_[b].count() > kRun - run_end_) break;
      const std::size_t from = run_end_;
      empty_bucket(b, [this](Key key) { run_[run_end_++] = key; });
      std::sort(run_ + from, run_ + run_end_);
    }
  }

  Key least(int b) const {
    Key found = ~Key{0};
    for (const Chunk* c = buckets_[b].head; c != nullptr; c = c->next) {
      const Key* const end = c == buckets_[b].head ? buckets_[b].end : c->keys + kChunkKeys;
      for (const Key* key = c->keys; key != end; ++key) found = *key < found ? *key : found;
    }
    return found;
  }

  // Hands every key of bucket b to `take` and returns its chunks to the pool.
  template <class Take>
  void empty_bucket(int b, Take take) {
    const Bucket taken = buckets_[b];
    buckets_[b] = Bucket{};
    nonempty_ &= ~(std::uint64_t{1} << b);
    for (Chunk* c = taken.head; c != nullptr;) {
      const Key* const end = c == taken.head ? taken.end : c->keys + kChunkKeys;
      for (const Key* key = c->keys; key != end; ++key) take(*key);
      Chunk* const next = c->next;
      c->next = free_;
      free_ = c;
      c = next;
    }
  }

  // A fresh head chunk for `bucket`: a freed one if any, else the next of
  // the newest slab; slabs double from 64 KiB up to 2 MiB.
  void grow(Bucket& bucket) {
    Chunk* c = free_;
    if (c != nullptr) {
      free_ = c->next;
    } else {
      if (slab_used_ == slab_size_) {
        const std::size_t size = slabs_.empty() ? kFirstSlab : std::min(2 * slab_size_, kLastSlab);
        slabs_.reserve(slabs_.size() + 1);  // so a slab is recorded once it exists
        slabs_.push_back({LargeAllocator<Chunk>().allocate(size), size});
        slab_size_ = size;
        slab_used_ = 0;
      }
      c = slabs_.back().chunks + slab_used_++;
    }
    c->next = bucket.head;
    bucket.full += bucket.head != nullptr;
    bucket.head = c;
    bucket.end = c->keys;
    bucket.limit = c->keys + kChunkKeys;
  }

  static constexpr std::size_t kFirstSlab = 16, kLastSlab = 512;
  Key base_ = 0;              // no key held is below it
  std::size_t at_base_ = 0;   // keys equal to the base, held outside the run and the buckets
  Key run_[2 * kRun];         // run_[run_begin_, run_end_): the smallest keys but those at the base, sorted
  std::size_t run_begin_ = 0, run_end_ = 0;
  std::size_t size_ = 0;
  std::uint64_t nonempty_ = 0;  // bit b: bucket b holds keys
  Bucket buckets_[64];
  Chunk* free_ = nullptr;
  std::vector<Slab> slabs_;
  std::size_t slab_size_ = 0, slab_used_ = 0;
};

// Frontier entries (value, hop count, vertex) as one 64-bit integer: the
// value's offset above the smallest possible value in the top bits, then the
// hop count, then the vertex, so integer order is the lexicographic order
// and decoding is shifts and masks.
template <class Value>
struct PackedKeys {
  using Key = std::uint64_t;
  struct Less {
    bool operator()(Key a, Key b) const { return a < b; }
  };
  Value low;
  int vertex_bits;
  int state_bits;

  // Keys for values in [low, high], hop counts 0..k and vertices 0..n-1, when
  // they fit in 64 bits.
  static bool fits(Value low, Value high, std::int32_t k, std::int32_t n) {
    // At least one bit, so no shift below reaches 64.
    const int value_bits =
        std::max(1, static_cast<int>(std::bit_width(static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low))));
    return value_bits + bits(k) + bits(n - 1) <= 64;
  }
  PackedKeys(Value lowest, std::int32_t k, std::int32_t n)
      : low(lowest), vertex_bits(bits(n - 1)), state_bits(bits(k) + bits(n - 1)) {}

  Key make(Value d, std::size_t h, std::int32_t v) const {
    const std::uint64_t offset = static_cast<std::uint64_t>(d) - static_cast<std::uint64_t>(low);
    return (offset << state_bits) | (static_cast<std::uint64_t>(h) << vertex_bits) | static_cast<std::uint32_t>(v);
  }
  Value value(Key e) const {
    return static_cast<Value>((e >> state_bits) + static_cast<std::uint64_t>(low));
  }
  std::size_t h(Key e) const { return (e & ((std::uint64_t{1} << state_bits) - 1)) >> vertex_bits; }
  std::int32_t v(Key e) const { return static_cast<std::int32_t>(e & ((std::uint64_t{1} << vertex_bits) - 1)); }

  static int bits(std::int32_t x) { return std::bit_width(static_cast<std::uint32_t>(x)); }
};

// The same entries as records, for ranges that do not fit one integer.
template <class Value>
struct WideKeys {
  struct Key {
    Value d;
    std::int32_t h;
    std::int32_t v;
  };
  struct Less {
    bool operator()(const Key& a, const Key& b) const {
      if (a.d != b.d) return a.d < b.d;
      if (a.h != b.h) return a.h < b.h;
      return a.v < b.v;
    }
  };
  Key make(Value d, std::size_t h, std::int32_t v) const { return {d, static_cast<std::int32_t>(h), v}; }
  Value value(const Key& e) const { return e.d; }
  std::size_t h(const Key& e) const { return static_cast<std::size_t>(e.h); }
  std::int32_t v(const Key& e) const { return e.v; }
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
