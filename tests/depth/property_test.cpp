// depthcheck against the sweep and against the longest-path model on generated graphs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <limits>
#include <string>

#include "support/graphs.hpp"
#include "support/order_paths.hpp"
#include "solvers/solvers.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers;

constexpr int kGraphsPerCase = 3;

// Every size equally likely; by default small sizes come first.
rc::Gen<TestGraph> uniform(GraphShape shape) { return rc::gen::resize(100, gen_graph(shape)); }

RC_GTEST_PROP(Depthcheck, AgreesWithHopsweepOnAcyclicUnitWeightGraphs, ()) {
  GraphShape shape;
  shape.max_n = 8;
  shape.max_m = 16;
  shape.min_k = 1;
  shape.max_k = 9;
  shape.acyclic = true;
  shape.unit_weights = true;
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const std::string input = to_input(*uniform(shape));
    RC_ASSERT((run_entry(depthcheck, input) == "1\n") == (run_entry(hopsweep, input) == "1\n"));
  }
}

// On any graph: 1 exactly when k is at most the longest path from vertex 1
// whose vertices are in the order, save perhaps the last (0 when vertex 1 is
// not in the order). Weights play no part.
RC_GTEST_PROP(Depthcheck, ComparesKWithTheLongestPathThroughTheOrder, ()) {
  GraphShape shape;
  shape.max_n = 7;
  shape.max_m = 14;
  shape.min_k = -2;
  shape.max_k = 8;
  shape.min_w = std::numeric_limits<std::int32_t>::min();
  shape.max_w = std::numeric_limits<std::int32_t>::max() - 1;  // the generator adds 1 to the bound
  for (int i = 0; i < kGraphsPerCase; ++i) {
    const TestGraph g = *uniform(shape);
    const auto in_order = in_topological_order(g);
    const std::int64_t deepest = in_order[0] ? longest_from(g, in_order, 0, kEveryEdge) : 0;
    RC_ASSERT(run_entry(depthcheck, to_input(g)) == (g.k <= deepest ? "1\n" : "-1\n"));
  }
}

}  // namespace
}  // namespace hop::test
