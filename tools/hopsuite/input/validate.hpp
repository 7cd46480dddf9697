// Validation of an input against the data model of the programs: counts,
// 32-bit numbers, n >= 1, m >= 0, k >= 0, vertex numbers 1 to n, an acyclic
// graph, weights below INF, and nothing but whitespace after the last
// triple; a problem's own narrower bounds and its canonical layout on
// request. Every violation carries the line and column where it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hop/contract.hpp"
#include "hopsuite/input/problem.hpp"

namespace hopsuite::input {

struct Position {
  std::uint64_t line = 1;    // 1-based
  std::uint64_t column = 1;  // 1-based, in bytes
};

struct Violation {
  Position at;
  std::string message;
};

// What an input may hold. The defaults are the data model itself; a problem
// package narrows them. check and audit fill it from the same options.
struct Bounds {
  std::int32_t max_n = INT32_MAX;  // n >= 1 always
  std::int32_t max_m = INT32_MAX;  // m >= 0 always
  std::int32_t min_k = 0;
  std::int32_t max_k = INT32_MAX;
  std::int32_t min_weight = INT32_MIN;
  std::int32_t max_weight = hop::INF - 1;  // every weight below INF
  bool allow_cycles = false;               // directed cycles and self-loops
  // The canonical layout: "n m k" on the first line, one "u v w" per line,
  // single spaces, numbers as the programs' writer prints them (no plus sign,
  // no leading zeros, no "-0"), and a line end after the last triple.
  bool strict = false;
};

struct Checked {
  std::vector<Violation> violations;  // the first `keep` of them in file order
  std::uint64_t total = 0;            // all violations found
  // Header values that parsed as 32-bit numbers.
  std::optional<std::int32_t> n, m, k;
  // Set when the header and all m triples parsed as 32-bit numbers (m >= 0),
  // whatever their values; lets other commands use an invalid input.
  // Set only when the caller asks for it (see check_input).
  std::optional<Problem> problem;
  // Every weight is 1 (also with no edges); known when all triples parsed.
  bool unit_weights = false;
  // The smallest and the largest weight, whatever the bounds; set when all
  // triples parsed and there is at least one.
  std::optional<std::int32_t> min_weight, max_weight;

  bool valid() const { return total == 0; }
};

// Where the byte after `text` shows: for an input cut short at a cap.
Position position_after(std::string_view text);

// `with_problem` false: a valid input's edges are not kept (the audit needs
// only the facts, and a million edges cost more to keep than to check).
Checked check_input(std::string_view text, const Bounds& bounds = {}, std::size_t keep = 1000,
                    bool with_problem = true);

// check_input's first try, at the speed of reading: the same result for a
// valid input in the usual forms, nothing when the input is invalid or
// unusual (a plus sign, leading zeros beyond ten digits, a huge n with few
// edges). Exposed so tests can hold it to the detailed checker.
std::optional<Checked> check_valid_fast(std::string_view text, const Bounds& bounds = {},
                                        bool with_problem = true);

// The checker that finds every violation and where it shows; check_input
// calls it when the fast path gives up. Always keeps the problem.
Checked check_in_detail(std::string_view text, const Bounds& bounds = {}, std::size_t keep = 1000);

}  // namespace hopsuite::input
