// A group's validator arguments in hopsuite's own bound options
// ("--max-n 100 --min-weight 1 --max-weight 1"): what they narrow, and the
// words hopsuite does not know, reported and never guessed at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hopsuite/input/validate.hpp"

namespace hopsuite::input {

struct BoundArgs {
  std::optional<std::int32_t> max_n, max_m, min_k, max_k, min_weight, max_weight;
  bool allow_cycles = false;
  bool strict = false;
  std::vector<std::string> unknown;  // words that are no bound option of hopsuite's
  std::vector<std::string> errors;   // a known option with a missing or malformed value
};

BoundArgs parse_bound_args(std::string_view text);

// `base` narrowed by `args`: the larger minimum and the smaller maximum.
Bounds narrowed(const Bounds& base, const BoundArgs& args);

}  // namespace hopsuite::input
