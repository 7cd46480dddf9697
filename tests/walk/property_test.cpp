// cheapfirst against the exact answer, against the walk that takes every
// one of its k steps, and under reordered input, on generated graphs.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The walk as stated: all k steps, one at a time, from the cheapest
// (weight, head) out of each vertex, found by looking at every edge.
std::string full_walk(const TestGraph& g) {
  if (g.k <= 0) return "0";
  std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cheapest(static_cast<std::size_t>(g.n));
  for (const Triple& e : g.edges) {
    auto& c = cheapest[static_cast<std::size_t>(e.u - 1)];
    if (!c || std::make_pair(e.w, e.v) < *c) c = std::make_pair(e.w, e.v);
  }
  std::int32_t at = 1;
  std::int32_t top = 0;
  for (std::int32_t step = 0; step < g.k; ++step) {
    const auto& c = cheapest[static_cast<std::size_t>(at - 1)];
    if (!c) return "-1";
    top = std::max(top, c->first);
    at = c->second;
  }
  return std::to_string(top);
}

// Random graphs with cycles, and walks shaped like the letter rho: a path
// through distinct vertices from vertex 1, closed by an edge back into it or
// ending at a dead end, so the largest weight or the dead end can come at
// the last step before the walk repeats. k runs to a few times n, so the
// program stops early on most of them.
RC_GTEST_PROP(CheapFirst, StoppingEarlyAnswersAsTheFullWalk, ()) {
  GraphShape s;
  s.max_n = 10;
  s.max_m = 30;
  s.max_k = 0;
  s.min_w = -3;
  s.max_w = *rc::gen::element(3, 40);
  TestGraph g = *gen_graph(s);
  if (*rc::gen::arbitrary<bool>()) {
    // Vertex 1 first, then the others in random order; often all of them,
    // so the walk repeats only at step n.
    std::vector<std::int32_t> order(static_cast<std::size_t>(g.n));
    for (std::int32_t v = 0; v < g.n; ++v) order[static_cast<std::size_t>(v)] = v + 1;
    for (std::size_t i = order.size(); i > 2; --i) {
      std::swap(order[i - 1], order[*rc::gen::inRange<std::size_t>(1, i)]);
    }
    if (*rc::gen::arbitrary<bool>()) order.resize(*rc::gen::inRange<std::size_t>(1, order.size() + 1));
    const auto weight = [&] { return *rc::gen::inRange(-3, s.max_w + 1); };
    std::vector<Triple> path;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) path.push_back({order[i], order[i + 1], weight()});
    const bool closed = *rc::gen::inRange(0, 3) != 0;
    if (closed) {
      // Often the heaviest edge of all, met last.
      const std::int32_t back = order[*rc::gen::inRange<std::size_t>(0, order.size())];
      path.push_back({order.back(), back, *rc::gen::arbitrary<bool>() ? s.max_w : weight()});
    }
    // The other edges are heavier, so the path is the walk; an open path ends
    // at a vertex without out-edges.
    std::vector<Triple> edges;
    for (Triple e : g.edges) {
      if (!closed && e.u == order.back()) continue;
      e.w += s.max_w + 4;
      edges.push_back(e);
    }
    edges.insert(edges.end(), path.begin(), path.end());
    g.edges = reordered(edges);
  }
  g.k = *rc::gen::arbitrary<bool>() ? *rc::gen::inRange(0, g.n + 2) : *rc::gen::inRange(g.n, 4 * g.n + 3);
  const std::string input = to_input(g);
  const std::string want = full_walk(g);
  RC_ASSERT(run_entry(cheapfirst, input) == want);
  RC_TAG(g.k > g.n ? "k > n" : "k <= n");
  RC_TAG(want == "-1" ? "dead end" : "answer");
}

}  // namespace
}  // namespace hop::test
