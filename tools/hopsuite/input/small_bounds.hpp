// The ranges small random problems are drawn from and shrunk within (hunt,
// killset, audit --fix), and the weights of generated inputs (gen). Not the
// validator's Bounds: those say what an input may hold, up to the whole data
// model; these keep a problem small enough for every program to solve it in
// memory thousands of times a second.
#pragma once

#include <climits>
#include <cstdint>

#include "hopsuite/input/rng.hpp"

namespace hopsuite::input {

// Weights uniform in [min, max], or every weight 1 without a draw (so a unit
// problem uses fewer random numbers and differs from one drawn in [1, 1]).
struct Weights {
  std::int32_t min = 1;
  std::int32_t max = 9;
  bool unit = false;

  std::int32_t lowest() const { return unit ? 1 : min; }
  std::int32_t highest() const { return unit ? 1 : max; }
  std::int32_t draw(Rng& rng) const { return unit ? 1 : static_cast<std::int32_t>(rng.between(min, max)); }
};

struct SmallBounds {
  std::int32_t min_n = 1;
  std::int32_t max_n = 8;
  std::int32_t max_m = 16;
  std::int32_t min_k = 0;
  std::int32_t max_k = INT32_MAX;  // k never exceeds n either
  Weights weights;
};

}  // namespace hopsuite::input
