// Exit statuses and the one error that ends a command with a message.
#pragma once

#include <stdexcept>

namespace hopsuite {

// 0: done (check: valid; hunt: found a difference). 1: the negative outcome
// (check: invalid; run: references disagree; hunt: nothing found; killset:
// a variant survives). 2: usage or environment trouble.
inline constexpr int kDone = 0;
inline constexpr int kNegative = 1;
inline constexpr int kTrouble = 2;

// Trouble that ends a command with a one-line message and status 2.
class Trouble : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The process's own standard streams could not be written: named without a
// subcommand, as it concerns hopsuite itself.
class StreamTrouble : public Trouble {
 public:
  using Trouble::Trouble;
};

// Standard output whose reader went away (hopsuite gen | head): the command
// ends quietly with status 2.
class ReaderGone : public Trouble {
 public:
  ReaderGone() : Trouble("the reader of standard output went away") {}
};

}  // namespace hopsuite
