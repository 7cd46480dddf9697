// The radix heap the hop-state search uses for packed keys that only grow.
// Cost: a few appends and sequential scans per key over its stay; memory
// follows the keys held. Pinned by tests/heap_sweep/frontier_test.cpp
// (against a multiset, and in the search against a binary heap, entry by
// entry).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hop/memory.hpp"

namespace hop::solvers::heap {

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

}  // namespace hop::solvers::heap
