// Random inputs, fully determined by the options and the seed.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "hopsuite/input/problem.hpp"
#include "hopsuite/input/small_bounds.hpp"

namespace hopsuite::input {

struct GenOptions {
  std::int32_t n = 6;
  std::int32_t m = 8;
  std::int32_t k = 3;
  Weights weights{1, 100};
  bool cycles = false;      // edges in any direction, so directed cycles may occur
  bool self_loops = false;  // edges from a vertex to itself may occur
  bool parallel = false;    // several edges between the same two vertices may occur
  bool plant = false;       // a walk of exactly k hops from vertex 1 is built in
  std::uint64_t seed = 1;
};

// Options that cannot be met (for example more edges than distinct pairs).
class GenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Without `cycles` every edge follows a hidden random order of the vertices,
// so the graph is acyclic but the vertex numbers say nothing about the order.
// The edges come out in random order, the planted ones among them.
Problem generate(const GenOptions& options);

}  // namespace hopsuite::input
