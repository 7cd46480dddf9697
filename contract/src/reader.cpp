// The reader: a fast path over a sentinel-padded buffer, and a slow path
// that names every malformed or missing number.
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "hop/reader.hpp"

namespace hop {

namespace {

// Small enough to stay in cache, large enough that syscalls do not matter.
constexpr std::size_t kChunk = 1 << 16;

std::string describe(const char* what, std::int64_t triple, std::uint64_t number) {
  std::string s = "number " + std::to_string(number) + " (";
  s += what;
  if (triple >= 0) s += " of triple " + std::to_string(triple + 1);
  s += ")";
  return s;
}

}  // namespace

// Memory input is copied in chunks too, so the sentinel is always ours to
// write; small inputs get a small buffer.
Reader::Reader(std::string_view bytes)
    : buf_(new char[std::min(bytes.size(), kChunk) + kPadding]()),
      capacity_(std::min(bytes.size(), kChunk)),
      rest_(bytes) {
  buf_[0] = '\0';
  cur_ = end_ = buf_;
}

Reader::Reader(int fd) : buf_(new char[kChunk + kPadding]()), capacity_(kChunk), fd_(fd) {
  buf_[0] = '\0';
  cur_ = end_ = buf_;
}

Reader::Reader(FormattedStdin) : formatted_(true) {
  std::ios_base::sync_with_stdio(false);
  std::cin.tie(nullptr);
}

Reader::~Reader() { delete[] buf_; }

// Replaces the buffer's contents with the next chunk; cur_ must be at end_.
bool Reader::refill() {
  std::size_t got = 0;
  if (fd_ < 0) {
    got = std::min(rest_.size(), capacity_);
    std::memcpy(buf_, rest_.data(), got);
    rest_.remove_prefix(got);
  } else {
    for (;;) {
      const ssize_t r = ::read(fd_, buf_, capacity_);
      if (r >= 0) {
        got = static_cast<std::size_t>(r);
        break;
      }
      if (errno == EINTR) continue;
      throw Failure(std::string("cannot read standard input: ") + std::strerror(errno));
    }
  }
  if (got == 0) return false;
  base_ += static_cast<std::uint64_t>(end_ - buf_);
  cur_ = buf_;
  end_ = buf_ + got;
  std::memset(buf_ + got, 0, kPadding);
  return true;
}

void Reader::fail_token(const char* problem, const char* what, std::int64_t triple,
                        std::uint64_t offset) const {
  throw Failure(describe(what, triple, count_ + 1) + " at byte " + std::to_string(offset) + " " +
                problem);
}

// Handles whatever the fast path cannot: whitespace or a token that runs to
// the end of the buffer, the end of input, and every malformed token.
std::int32_t Reader::next_slow(const char* what, std::int64_t triple) {
  for (;;) {
    if (cur_ == end_ && !refill()) {
      throw Failure("input ends early: " + describe(what, triple, count_ + 1) + " is missing");
    }
    if (!is_space(*cur_)) break;
    ++cur_;
  }
  const std::uint64_t offset = base_ + static_cast<std::uint64_t>(cur_ - buf_);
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
  Header header{};
  header.n = in.next("n");
  header.m = in.next("m");
  header.k = in.next("k");
  return header;
}

void fail_vertex(const Edge& e, std::int32_t index, std::int32_t n) {
  const bool tail_bad = !is_vertex(e.from, n);
  const std::int32_t number = to_number(tail_bad ? e.from : e.to);
  throw Failure("triple " + std::to_string(static_cast<std::int64_t>(index) + 1) + ": " +
                (tail_bad ? "tail " : "head ") + std::to_string(number) +
                " is not a vertex number from 1 to n = " + std::to_string(n));
}

}  // namespace hop
