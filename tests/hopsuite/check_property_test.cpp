// `check` refuses an input exactly when its graph has a directed cycle,
// on generated graphs with and without cycles.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>

#include "support/graphs.hpp"
#include "support/order_paths.hpp"
#include "hopsuite/input/validate.hpp"

namespace hop::test {
namespace {

bool refused_as_cyclic(const TestGraph& g) {
  const auto checked = hopsuite::input::check_input(to_input(g));
  return std::any_of(checked.violations.begin(), checked.violations.end(), [](const auto& v) {
    return v.message.find("the graph must be acyclic") != std::string::npos;
  });
}

RC_GTEST_PROP(CheckProperty, RefusesAGraphExactlyWhenItHasADirectedCycle, ()) {
  const TestGraph g = *gen_graph({.max_n = 8, .max_m = 14, .min_k = 0, .max_k = 8});
  RC_ASSERT(refused_as_cyclic(g) == has_cycle(g));
}

// A cycle planted through random vertices (a self-loop when it has one),
// hidden among other edges in any order.
RC_GTEST_PROP(CheckProperty, EveryPlantedCycleIsRefused, ()) {
  TestGraph g = *gen_graph({.max_n = 8, .max_m = 10, .min_k = 0, .max_k = 8});
  const int length = *rc::gen::inRange(1, g.n + 1);
  std::vector<std::int32_t> vertices(static_cast<std::size_t>(g.n));
  for (std::int32_t v = 0; v < g.n; ++v) vertices[static_cast<std::size_t>(v)] = v + 1;
  for (std::size_t i = vertices.size(); i > 1; --i) {
    std::swap(vertices[i - 1], vertices[*rc::gen::inRange<std::size_t>(0, i)]);
  }
  for (int i = 0; i < length; ++i) {
    g.edges.push_back({vertices[static_cast<std::size_t>(i)],
                       vertices[static_cast<std::size_t>((i + 1) % length)], *rc::gen::inRange(-5, 21)});
  }
  g.edges = reordered(g.edges);
  RC_ASSERT(refused_as_cyclic(g));
  RC_ASSERT(!hopsuite::input::check_input(to_input(g)).valid());
}

}  // namespace
}  // namespace hop::test
