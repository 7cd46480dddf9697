#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "hop/contract.hpp"

namespace hop {

namespace {

// Small enough to stay in cache, large enough that syscalls do not matter.
constexpr std::size_t kChunk = 1 << 16;

// The characters formatted extraction skips in the "C" locale.
inline bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string describe(const char* what, std::int64_t triple, std::uint64_t number) {
  std::string s = "number " + std::to_string(number) + " (";
  s += what;
  if (triple >= 0) s += " of triple " + std::to_string(triple + 1);
  s += ")";
  return s;
}

}  // namespace

Reader::Reader(std::string_view bytes)
    : cur_(bytes.data()), end_(bytes.data() + bytes.size()), start_(bytes.data()) {}

Reader::Reader(int fd) : buf_(new char[kChunk]), fd_(fd) {
  cur_ = end_ = start_ = buf_;
}

Reader::Reader(FormattedStdin) : formatted_(true) {
  cur_ = end_ = start_ = nullptr;
  std::ios_base::sync_with_stdio(false);
  std::cin.tie(nullptr);
}

Reader::~Reader() { delete[] buf_; }

bool Reader::refill() {
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buf_, kChunk);
    if (got > 0) {
      base_ += static_cast<std::uint64_t>(end_ - start_);
      start_ = cur_ = buf_;
      end_ = buf_ + got;
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    throw Failure(std::string("cannot read standard input: ") + std::strerror(errno));
  }
}

void Reader::fail_token(const char* problem, const char* what, std::int64_t triple,
                        std::uint64_t offset) const {
  throw Failure(describe(what, triple, count_ + 1) + " at byte " + std::to_string(offset) + " " +
                problem);
}

std::int32_t Reader::next(const char* what, std::int64_t triple) {
  if (formatted_) [[unlikely]] return next_formatted(what, triple);
  for (;;) {
    if (cur_ == end_ && !refill()) {
      throw Failure("input ends early: " + describe(what, triple, count_ + 1) + " is missing");
    }
    if (!is_space(*cur_)) break;
    ++cur_;
  }
  // Fast path: a token of at most ten digits that ends inside the buffer.
  const char* p = cur_;
  const bool negative = *p == '-';
  p += (*p == '-' || *p == '+') ? 1 : 0;
  const char* const digits = p;
  std::uint64_t value = 0;
  for (; p != end_ && p - digits <= 10; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (d >= 10) break;
    value = value * 10 + d;
  }
  if (p != end_ && p != digits && p - digits <= 10 && is_space(*p) &&
      value <= (1ULL << 31) - (negative ? 0 : 1)) {
    cur_ = p;
    ++count_;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
  }
  return next_slow(what, triple);
}

std::int32_t Reader::next_slow(const char* what, std::int64_t triple) {
  const std::uint64_t offset = base_ + static_cast<std::uint64_t>(cur_ - start_);
  bool negative = false;
  if (*cur_ == '-' || *cur_ == '+') {
    negative = *cur_ == '-';
    ++cur_;
  }
  // The token runs to the next whitespace or the end of input; it is checked
  // as a whole so that "12x" is not taken for 12.
  std::uint64_t value = 0;
  bool digits = false;
  bool bad = false;
  for (;;) {
    if (cur_ == end_ && !refill()) break;
    const char c = *cur_;
    const unsigned d = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (d < 10) {
      digits = true;
      // Saturate well above the range so long runs of digits cannot wrap.
      if (value <= (1ULL << 32)) value = value * 10 + d;
    } else if (is_space(c)) {
      break;
    } else {
      bad = true;
    }
    ++cur_;
  }
  if (bad || !digits) fail_token("is not a decimal integer", what, triple, offset);
  const std::uint64_t limit = negative ? (1ULL << 31) : (1ULL << 31) - 1;
  if (value > limit) fail_token("is outside the 32-bit signed range", what, triple, offset);
  ++count_;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                  : static_cast<std::int32_t>(value);
}

std::int32_t Reader::next_formatted(const char* what, std::int64_t triple) {
  int value = 0;
  if (!(std::cin >> value)) {
    throw Failure(describe(what, triple, count_ + 1) + " cannot be read as an integer");
  }
  ++count_;
  return value;
}

Header read_header(Reader& in) {
  Header h{};
  h.n = in.next("n");
  h.m = in.next("m");
  h.k = in.next("k");
  return h;
}

void fail_vertex(const Edge& e, std::int32_t index, std::int32_t n) {
  const bool tail_bad = !is_vertex(e.from, n);
  const std::int32_t number = to_number(tail_bad ? e.from : e.to);
  throw Failure("triple " + std::to_string(static_cast<std::int64_t>(index) + 1) + ": " +
                (tail_bad ? "tail " : "head ") + std::to_string(number) +
                " is not a vertex number from 1 to n = " + std::to_string(n));
}

}  // namespace hop
