// An optimal walk of exactly k hops from vertex 1, with its edges, by a
// table over (hop count, vertex) that remembers the edge of each entry.
#pragma once

#include <cstdint>
#include <vector>

#include "hopsuite/input/problem.hpp"

namespace hopsuite::render {

struct BestWalk {
  std::int32_t bottleneck = -1;    // -1 when there is no such walk
  std::vector<std::size_t> edges;  // indices into input::Problem::edges, in hop order
};

// Same values as hopheap: a walk's value is the largest of 0 and its
// weights, values of INF or more count as absent, and k >= n answers -1.
// Every vertex number must lie in 1 to n. Throws std::length_error when the
// table of (k + 1) x n entries would exceed `max_entries`.
BestWalk best_walk(const input::Problem& p, std::size_t max_entries = std::size_t{1} << 27);

}  // namespace hopsuite::render
