// Which bounds the tests reach: for each end of n, m, k and the weights, the
// first test whose value equals it. A bound that no test reaches is a limit
// the setter never tried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/input/validate.hpp"

namespace hopsuite::input {

// What one test shows; a fact it does not have (a header number that did
// not parse, the weights of a test without edges) reaches nothing.
struct TestReach {
  std::string name;
  std::optional<std::int32_t> n, m, k, min_weight, max_weight;
};

// The facts of a checked input, under `name`.
TestReach reach_of(std::string name, const Checked& checked);

// One end of one range: n 1..max_n, m 0..max_m, k min_k..max_k, weight
// min_weight..max_weight.
struct BoundReach {
  std::string_view what;  // "n", "m", "k" or "weight"
  bool upper = false;
  std::int64_t value = 0;
  std::optional<std::string> reached_by;  // the first test whose value equals it
  // False for the data model's own limit (max-n 2147483647, ...): nobody
  // set it, and a report does not list it as never reached.
  bool set = true;

  // "min-n", "max-weight", ...
  std::string label() const;
};

// The eight ends in the order min-n, max-n, min-m, max-m, min-k, max-k,
// min-weight, max-weight, each with the first test in `tests` that reaches it.
std::vector<BoundReach> bounds_reached(const Bounds& bounds, const std::vector<TestReach>& tests);

// One line per end: "max-n 100 reached by secret/g2/07", "max-weight 5 never reached".
std::string reach_lines(const std::vector<BoundReach>& reach);

}  // namespace hopsuite::input
