// The hop-state search's frontier keys: packed into one 64-bit integer when
// the value range, hop counts and vertices fit, else records. Pinned by
// tests/heap_sweep/packed_keys_test.cpp (every split of the 64 bits) and
// frontier_test.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hop::solvers::heap {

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

}  // namespace hop::solvers::heap
