// The problem's constants and types: sentinels, header and edge records, the
// clean failure, and the checks that turn sizes and vertex numbers outside
// the data model into failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace hop {

inline constexpr std::int32_t INF = 0x3fffffff;
inline constexpr std::int64_t INF64 = 1000000000000000000LL;

struct Header {
  std::int32_t n;
  std::int32_t m;
  std::int32_t k;
};

// `from` and `to` are 0-based: the input number minus 1, taken modulo 2^32 so
// that -2147483648 converts without overflow (it becomes 2147483647, which is
// never a valid index because valid indices are below n <= 2147483647).
struct Edge {
  std::int32_t from;
  std::int32_t to;
  std::int32_t weight;
};

// A clean failure: the program prints "<program>: <what()>" and exits 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text the standard library gives a vector created with a negative size.
inline constexpr const char* kLengthError = "cannot create std::vector larger than max_size()";

// A header value used as a container size: negative values fail exactly as a
// std::vector of that size would.
inline std::size_t size_from(std::int64_t count) {
  if (count < 0) throw std::length_error(kLengthError);
  return static_cast<std::size_t>(count);
}

// rows x cols entries; a product beyond what memory can hold is an allocation
// failure, never a length error or an overflow.
inline std::size_t table_entries(std::int64_t rows, std::int64_t cols, std::size_t entry_bytes) {
  const std::size_t r = size_from(rows);
  const std::size_t c = size_from(cols);
  const std::size_t limit = static_cast<std::size_t>(PTRDIFF_MAX) / entry_bytes;
  if (c != 0 && r > limit / c) throw std::bad_alloc();
  return r * c;
}

inline std::int32_t to_index(std::int32_t number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1u);
}
inline std::int32_t to_number(std::int32_t index) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + 1u);
}

inline bool is_vertex(std::int32_t index, std::int32_t n) {
  return index >= 0 && index < n;
}

// Fails unless both ends of edge `index` name vertices 1 to n.
[[noreturn]] void fail_vertex(const Edge& e, std::int32_t index, std::int32_t n);
inline void check_vertices(const Edge& e, std::int32_t index, std::int32_t n) {
  if (!is_vertex(e.from, n) || !is_vertex(e.to, n)) [[unlikely]] fail_vertex(e, index, n);
}

}  // namespace hop
