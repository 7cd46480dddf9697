// Shrinking a failing input while it still shows what it showed: fewer edges,
// fewer vertices, smaller k, smaller and fewer distinct weights.
#pragma once

#include <cstdint>
#include <functional>

#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"

namespace hopsuite::stress {

// `keeps` must hold for `p`; the result is a problem for which it still
// holds and from which no single step below makes it smaller. Every step
// keeps an acyclic graph acyclic, n, m and k from growing, and stays within
// min_n, min_k and the bounds' weights.
input::Problem shrink(input::Problem p, const std::function<bool(const input::Problem&)>& keeps,
               const input::SmallBounds& bounds);

}  // namespace hopsuite::stress
