// The input reader: the header and the triples, read in chunks with read(2)
// (or from memory) through a fast path for ordinary tokens.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "hop/problem.hpp"

namespace hop {

// Reads whitespace-separated decimal integers from a file descriptor (in
// chunks with read(2), so a pipe that stays open after the last number does
// not block the answer) or from a memory buffer. Every token must be an
// optionally signed run of decimal digits within the 32-bit signed range;
// anything else is a Failure naming the number and its byte offset. Nothing
// after the last number asked for is looked at.
class Reader {
 public:
  explicit Reader(std::string_view bytes);  // the bytes must outlive the reader
  explicit Reader(int fd);
  // Standard input through formatted stream extraction with synchronisation
  // off: the plain way, kept only as the baseline the benchmarks compare with.
  struct FormattedStdin {};
  explicit Reader(FormattedStdin);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Reads the next number; `what` (and the triple's 0-based index, if any)
  // name it in error messages.
  std::int32_t next(const char* what, std::int64_t triple = -1) {
    if (formatted_) [[unlikely]] return next_formatted(what, triple);
    // The buffer always ends with a NUL sentinel, which is neither space nor
    // digit, so both loops stop at the end without a bounds test.
    const char* p = cur_;
    while (is_space(*p)) ++p;
    cur_ = p;
    const bool negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    const char* const digits = p;
    // Up to eight digits at once: the buffer has padding past the sentinel.
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    chunk -= 0x3030303030303030ULL;
    const std::uint64_t non_digit = (chunk | (chunk + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    const int run = non_digit ? std::countr_zero(non_digit) / 8 : 8;
    std::uint64_t value = 0;
    if (run > 0) {
      chunk <<= 8 * (8 - run);  // drop what follows the run, pad with leading zeros
      chunk = chunk * 10 + (chunk >> 8);
      value = (((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
               (((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
              32;
      p += run;
    }
    if (run == 8) {
      for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p) {
        value = value * 10 + d;
      }
    }
    // The common case: a token of up to ten digits, ended by whitespace
    // inside the buffer. Everything else (buffer end, bad characters, long
    // or out-of-range numbers) is settled by the careful path.
    if (p != end_ && is_space(*p) && p != digits && p - digits <= 10 &&
        value <= (1ULL << 31) - (negative ? 0 : 1)) [[likely]] {
      cur_ = p;
      ++count_;
      return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                      : static_cast<std::int32_t>(value);
    }
    return next_slow(what, triple);
  }

  // Numbers read so far.
  std::uint64_t count() const { return count_; }

 private:
  // The characters formatted extraction skips in the "C" locale.
  static bool is_space(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
  }

  std::int32_t next_slow(const char* what, std::int64_t triple);
  std::int32_t next_formatted(const char* what, std::int64_t triple);
  bool refill();
  [[noreturn]] void fail_token(const char* problem, const char* what, std::int64_t triple,
                               std::uint64_t offset) const;

  // Chunk buffer; past its contents come the sentinel and kPadding - 1 more
  // zero bytes, so eight-byte loads near the end stay inside it.
  static constexpr std::size_t kPadding = 16;
  char* buf_ = nullptr;
  std::size_t capacity_ = 0;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;  // points at the sentinel
  int fd_ = -1;
  std::string_view rest_;     // memory source: bytes not yet copied in
  std::uint64_t base_ = 0;    // byte offset of buf_[0] in the input
  std::uint64_t count_ = 0;   // numbers read so far
  bool formatted_ = false;
};

Header read_header(Reader& in);

// Delivers the m triples in input order as (Edge, edge index); none when m <= 0.
template <class Store>
void read_edges(Reader& in, const Header& header, Store&& store) {
  for (std::int32_t i = 0; i < header.m; ++i) {
    const std::int32_t u = in.next("tail", i);
    const std::int32_t v = in.next("head", i);
    const std::int32_t w = in.next("weight", i);
    store(Edge{to_index(u), to_index(v), w}, i);
  }
}

}  // namespace hop
