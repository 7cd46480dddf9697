// Every relation of the table of programs holds on generated graphs of the
// shapes that make it apply: all programs cross-checked through the harness.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>

#include "support/graphs.hpp"
#include "fuzz/harness.hpp"

namespace hop::test {
namespace {

// Shapes under which each relation applies: any graph, acyclic ones, unit
// weights, and edges that climb in vertex number with weights from 0.
rc::Gen<TestGraph> related_graph() {
  return rc::gen::exec([] {
    GraphShape shape{.max_n = 7, .max_m = 12, .min_k = 0, .max_k = 7};
    switch (*rc::gen::inRange(0, 4)) {
      case 0: break;
      case 1: shape.acyclic = true; break;
      case 2: shape.acyclic = true; shape.unit_weights = true; break;
      default: shape.min_w = 0; break;
    }
    TestGraph g = *gen_graph(shape);
    if (shape.min_w == 0) {
      for (Triple& e : g.edges) {
        if (e.u > e.v) std::swap(e.u, e.v);
      }
    }
    return g;
  });
}

RC_GTEST_PROP(TableRelations, HoldOnGeneratedGraphs, ()) {
  const std::string input = to_input(*related_graph());
  for (const solvers::Program& p : solvers::all_programs()) {
    RC_ASSERT(fuzz::check(p, input) == "");
  }
}

}  // namespace
}  // namespace hop::test
