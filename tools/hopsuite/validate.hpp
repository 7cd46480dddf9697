// Validation of an input against the data model of the programs: counts,
// 32-bit numbers, n >= 1, m >= 0, k >= 0, vertex numbers 1 to n, an acyclic
// graph, weights within bounds, and nothing but whitespace after the last
// triple. Every violation carries the line and column where it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hop/contract.hpp"
#include "problem.hpp"

namespace hopsuite {

struct Position {
  std::uint64_t line = 1;    // 1-based
  std::uint64_t column = 1;  // 1-based, in bytes
};

struct Violation {
  Position at;
  std::string message;
};

struct WeightBounds {
  std::int64_t min = INT32_MIN;
  std::int64_t max = hop::INF - 1;  // every weight below INF
};

struct Checked {
  std::vector<Violation> violations;  // the first `keep` of them in file order
  std::uint64_t total = 0;            // all violations found
  // Header values that parsed as 32-bit numbers.
  std::optional<std::int32_t> n, m, k;
  // Set when the header and all m triples parsed as 32-bit numbers (m >= 0),
  // whatever their values; lets other commands use an invalid input.
  std::optional<Problem> problem;

  bool valid() const { return total == 0; }
};

Checked check_input(std::string_view text, const WeightBounds& bounds = {},
                    std::size_t keep = 1000);

}  // namespace hopsuite
