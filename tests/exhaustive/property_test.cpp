// subsettable and lexorders against each other and the sweep on generated graphs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/graphs.hpp"
#include "solvers/solvers.hpp"

namespace hop::test {
namespace {

using namespace hop::solvers;

// Weights below INF: mostly small (so ties and parallel edges matter), now and
// then spread over the whole range down to the smallest int32.
GraphShape shape_below_inf(bool acyclic) {
  GraphShape s;
  s.max_n = 8;
  s.max_m = 18;
  s.max_k = 9;
  s.min_w = -5;
  s.max_w = 20;
  s.acyclic = acyclic;
  if (*rc::gen::inRange(0, 4) == 0) {
    s.min_w = -2147483647 - 1;
    s.max_w = INF - 1;
  }
  return s;
}

RC_GTEST_PROP(Exhaustive, SubsetTableAndOrderingsAgreeBelowInf, ()) {
  TestGraph g = *gen_graph(shape_below_inf(*rc::gen::arbitrary<bool>()));
  g.k = *rc::gen::inRange(0, g.n);  // 0 <= k < n
  const std::string input = to_input(g);
  const std::string subset = run_entry(subsettable, input);
  RC_ASSERT(subset == run_entry(lexorders, input));
  RC_TAG(subset == "-1\n" ? "none" : "found");
}

RC_GTEST_PROP(Exhaustive, OnAcyclicGraphsBothMatchTheSweep, ()) {
  const TestGraph g = *gen_graph(shape_below_inf(true));
  const std::string input = to_input(g);
  const std::string sweep = run_entry(hopsweep, input);
  RC_ASSERT(run_entry(subsettable, input) == sweep);
  RC_ASSERT(run_entry(lexorders, input) == sweep);
}

// Parallel edges keep their smallest weight in either input order, and no
// other order of the triples matters either.
RC_GTEST_PROP(Exhaustive, InputOrderOfTheTriplesDoesNotMatter, ()) {
  GraphShape s;
  s.max_n = 5;
  s.max_m = 14;
  s.max_k = 4;
  s.min_w = 0;
  s.max_w = 4;
  TestGraph g = *gen_graph(s);
  const std::string input = to_input(g);
  g.edges = reordered(g.edges);
  const std::string shuffled = to_input(g);
  RC_ASSERT(run_entry(subsettable, input) == run_entry(subsettable, shuffled));
  RC_ASSERT(run_entry(lexorders, input) == run_entry(lexorders, shuffled));
}

}  // namespace
}  // namespace hop::test
