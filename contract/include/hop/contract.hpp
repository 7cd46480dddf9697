// The problem contract shared by every solver: input reader, answer writer,
// sentinels, and the helpers that turn open cases into clean failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Reads whitespace-separated decimal integers from a file descriptor (in
// chunks, never past what it needs to finish the current token) or from a
// memory buffer. Every token must be an optionally signed run of decimal
// digits within the 32-bit signed range; anything else is a Failure naming
// the token and its byte offset.
class Reader {
 public:
  explicit Reader(std::string_view bytes);
  explicit Reader(int fd);
  // Standard input through formatted stream extraction with synchronisation
  // off: the plain way, kept only as the baseline the benchmarks compare with.
  struct FormattedStdin {};
  explicit Reader(FormattedStdin);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Reads the next number; `what` names it in error messages.
  std::int32_t next(const char* what, std::int64_t triple = -1);

  // Numbers read so far.
  std::uint64_t count() const { return count_; }

 private:
  std::int32_t next_slow(const char* what, std::int64_t triple);
  std::int32_t next_formatted(const char* what, std::int64_t triple);
  bool refill();
  [[noreturn]] void fail_token(const char* problem, const char* what, std::int64_t triple,
                               std::uint64_t offset) const;

  const char* cur_;
  const char* end_;
  char* buf_ = nullptr;
  int fd_ = -1;
  std::uint64_t base_ = 0;  // byte offset of buf_[0] (or of the memory buffer start)
  const char* start_;       // start of the current buffer
  std::uint64_t count_ = 0;  // numbers read so far
  bool formatted_ = false;
};

Header read_header(Reader& in);

inline std::int32_t to_index(std::int32_t number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1u);
}
inline std::int32_t to_number(std::int32_t index) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + 1u);
}

// Delivers the m triples in input order as (Edge, edge index); none when m <= 0.
template <class Store>
void read_edges(Reader& in, const Header& h, Store&& store) {
  for (std::int32_t i = 0; i < h.m; ++i) {
    const std::int32_t u = in.next("tail", i);
    const std::int32_t v = in.next("head", i);
    const std::int32_t w = in.next("weight", i);
    store(Edge{to_index(u), to_index(v), w}, i);
  }
}

inline bool is_vertex(std::int32_t index, std::int32_t n) {
  return index >= 0 && index < n;
}

// Fails unless both ends of edge `index` name vertices 1 to n.
void fail_vertex(const Edge& e, std::int32_t index, std::int32_t n);
inline void check_vertices(const Edge& e, std::int32_t index, std::int32_t n) {
  if (!is_vertex(e.from, n) || !is_vertex(e.to, n)) fail_vertex(e, index, n);
}

enum class LineEnd : bool { no = false, yes = true };

// Collects the one answer of a run; the program's main writes it out.
class Writer {
 public:
  void write_answer(std::int32_t value, LineEnd line_end);
  void write_answer(std::int64_t value, LineEnd line_end);
  const std::string& text() const { return text_; }
  bool written() const { return written_; }

 private:
  std::string text_;
  bool written_ = false;
};

inline void write_answer(Writer& out, std::int32_t value, LineEnd line_end) {
  out.write_answer(value, line_end);
}
inline void write_answer(Writer& out, std::int64_t value, LineEnd line_end) {
  out.write_answer(value, line_end);
}

}  // namespace hop
