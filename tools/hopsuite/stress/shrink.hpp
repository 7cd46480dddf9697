// Shrinking a failing input while it still shows what it showed: fewer edges,
// fewer vertices, smaller k, smaller and fewer distinct weights.
#pragma once

#include <cstdint>
#include <functional>

#include "hopsuite/input/problem.hpp"

namespace hopsuite {

struct ShrinkBounds {
  std::int32_t min_weight = 1;
  std::int32_t max_weight = 9;
  std::int32_t min_k = 0;
  std::int32_t min_n = 1;
};

// `keeps` must hold for `p`; the result is a problem for which it still
// holds and from which no single step below makes it smaller. Every step
// keeps an acyclic graph acyclic and stays within the bounds.
Problem shrink(Problem p, const std::function<bool(const Problem&)>& keeps,
               const ShrinkBounds& bounds);

}  // namespace hopsuite
