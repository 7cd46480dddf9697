// cheapfirst against the exact answer and under reordered input, on generated graphs.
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

std::int64_t value_of(const std::string& out) { return std::stoll(out); }

// On an acyclic graph a completed walk is a k-hop path, so the greedy answer
// is -1 or never below the exact one.
RC_GTEST_PROP(CheapFirst, OnAcyclicGraphsNeverBelowTheExactAnswer, ()) {
  GraphShape s;
  s.max_n = 8;
  s.max_m = 24;
  s.max_k = 9;
  s.min_w = -5;
  s.max_w = 20;
  s.acyclic = true;
  if (*rc::gen::inRange(0, 4) == 0) {
    s.min_w = -2147483647 - 1;
    s.max_w = INF - 1;
  }
  TestGraph g = *gen_graph(s);
  if (*rc::gen::arbitrary<bool>()) g.k = *rc::gen::inRange(0, g.n);  // mostly paths that can exist
  const std::string input = to_input(g);
  const std::string greedy = run_entry(cheapfirst, input);
  const std::string exact = run_entry(hopsweep, input);
  RC_ASSERT(greedy.find('\n') == std::string::npos);
  const std::int64_t got = value_of(greedy);
  if (got == -1) {
    RC_TAG("dead end");
    return;
  }
  RC_ASSERT(value_of(exact) != -1);
  RC_ASSERT(got >= value_of(exact));
  RC_TAG(got == value_of(exact) ? "optimal" : "worse");
}

// Ties go to the smallest head, so the input order of the triples never
// changes the walk.
RC_GTEST_PROP(CheapFirst, InputOrderOfTheTriplesDoesNotMatter, ()) {
  GraphShape s;
  s.max_n = 6;
  s.max_m = 16;
  s.max_k = 12;
  s.min_w = 0;
  s.max_w = 2;
  TestGraph g = *gen_graph(s);
  const std::string input = to_input(g);
  g.edges = reordered(g.edges);
  RC_ASSERT(run_entry(cheapfirst, input) == run_entry(cheapfirst, to_input(g)));
}

}  // namespace
}  // namespace hop::test
